// The authors' page of commands (docs/commands.md) has a row for every keyword of every command
// table and for every Lua function, so a command or a function added without its line on the
// page fails here, and so does a row left behind by one that went.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "audio/command_language.h"
#include "fennick/command_entry.h"
#include "grillo/grillo_commands.h"
#include "host/bridge/lua_api_support.h"
#include "host/core/dispatch/dispatcher.h"
#include "layer/effects/effect_keywords.h"
#include "layer/shell/message_command_pass.h"
#include "tests/support/commands_page.h"

namespace {

using commands_page::Row;
using commands_page::RowOf;
using commands_page::Section;
using commands_page::Shown;
using commands_page::TableRows;

std::string ReadPage() { return commands_page::ReadPage(ZENT_COMMANDS_PAGE); }

// The engine's keywords, each in a row whose second column says where it works.
TEST(CommandsPage, ListsEveryEngineKeywordWhereItWorks) {
    zent::RegisterAllCommands();
    const std::string page = ReadPage();
    const std::vector<Row> rows = TableRows(Section(page, "## Engine commands"));
    ASSERT_FALSE(rows.empty()) << ZENT_COMMANDS_PAGE << " has no table under \"## Engine commands\"";
    const struct {
        zent::CommandGroup group;
        const char* where;
    } groups[] = {{zent::CommandGroup::Common, "both"},
                  {zent::CommandGroup::Define, "define"},
                  {zent::CommandGroup::Game, "game"}};
    for (const auto& [group, where] : groups) {
        const std::vector<std::string> keywords = zent::RegisteredKeywords(group);
        EXPECT_FALSE(keywords.empty()) << where;
        for (const std::string& keyword : keywords) {
            const Row* row = RowOf(rows, keyword);
            if (!row) {
                ADD_FAILURE() << "`" << keyword << "` (" << where << ") has no row under \"## Engine commands\"";
                continue;
            }
            EXPECT_TRUE(row->cells.size() > 1 && row->cells[1] == where)
                << "`" << keyword << "` works in \"" << where << "\", its row says otherwise";
        }
    }
}

// Each plug-in table's keywords, each in a row of that table's section.
TEST(CommandsPage, ListsEveryPluginKeywordInItsSection) {
    const std::string page = ReadPage();
    const struct {
        const char* heading;
        std::vector<std::string_view> keywords;
    } tables[] = {
        {"### Sprite sub-commands", zent::morrow::SpriteSubCommands()},
        {"### Effect keywords", zent::morrow::EffectKeywords()},
        {"## Utility plug-in ZTFennick", fennick::CommandKeywords()},
        {"## Streaming audio plug-in ZentrelDS", zentrel::CommandKeywords()},
        {"## List-table plug-in Grillo", grillo::CommandKeywords()},
    };
    for (const auto& [heading, keywords] : tables) {
        SCOPED_TRACE(heading);
        const std::vector<Row> rows = TableRows(Section(page, heading));
        ASSERT_FALSE(rows.empty()) << ZENT_COMMANDS_PAGE << " has no table under \"" << heading << "\"";
        EXPECT_FALSE(keywords.empty());
        for (std::string_view keyword : keywords)
            EXPECT_TRUE(RowOf(rows, keyword)) << "`" << Shown(keyword) << "` has no row under \"" << heading << "\"";
    }
}

// The Lua functions named in the first column of every table of the section.
std::set<std::string> LuaRowNames(const std::string& page, std::string_view heading) {
    std::set<std::string> names;
    for (const Row& row : TableRows(Section(page, heading)))
        if (row.cells.size() == 4) names.insert(row.names.begin(), row.names.end());
    names.erase("function");
    return names;
}

std::set<std::string> HostLuaFunctions() {
    std::set<std::string> names;
    for (std::span<const zent::LuaFunctionRow> family : zent::LuaFunctionFamilies())
        for (const zent::LuaFunctionRow& row : family) names.insert(row.name);
    return names;
}

// The C functions a shared library exports: its dynamic symbol table's defined, visible functions
// with unmangled names.
std::set<std::string> ExportedFunctions(const char* path) {
    const std::string image = commands_page::ReadPage(path);
    std::set<std::string> names;
    if (image.size() < sizeof(Elf64_Ehdr) || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) return names;
    Elf64_Ehdr header;
    std::memcpy(&header, image.data(), sizeof header);
    auto section = [&](size_t index) {
        Elf64_Shdr entry;
        std::memcpy(&entry, image.data() + header.e_shoff + index * sizeof entry, sizeof entry);
        return entry;
    };
    for (size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr symbols = section(i);
        if (symbols.sh_type != SHT_DYNSYM) continue;
        const Elf64_Shdr strings = section(symbols.sh_link);
        for (size_t offset = 0; offset + sizeof(Elf64_Sym) <= symbols.sh_size; offset += sizeof(Elf64_Sym)) {
            Elf64_Sym symbol;
            std::memcpy(&symbol, image.data() + symbols.sh_offset + offset, sizeof symbol);
            const std::string name = image.data() + strings.sh_offset + symbol.st_name;
            if (ELF64_ST_TYPE(symbol.st_info) == STT_FUNC && symbol.st_shndx != SHN_UNDEF &&
                ELF64_ST_VISIBILITY(symbol.st_other) == STV_DEFAULT && !name.starts_with('_'))
                names.insert(name);
        }
    }
    return names;
}

// What a plug-in exports besides its Lua functions: the entries the host binds, and the effects
// plug-in's call for a program's own picture.
std::set<std::string> PluginLuaFunctions(const char* path) {
    static const std::set<std::string> notLua = {
        "Initialize", "Finalize", "Draw", "Message", "Timer", "ZentPlugInMain", "RecordEndSignal", "ZTZTmorrow_call"};
    std::set<std::string> names;
    for (const std::string& name : ExportedFunctions(path))
        if (!notLua.contains(name)) names.insert(name);
    return names;
}

// Each Lua function of the engine and of the plug-ins has its row, with its arguments, in its
// section, and each row of those sections names a function that is there.
TEST(CommandsPage, ListsEveryLuaFunctionInItsSection) {
    const std::string page = ReadPage();
    const struct {
        const char* heading;
        std::set<std::string> functions;
    } tables[] = {
        {"### Engine Lua functions", HostLuaFunctions()},
        {"### Lua functions of ZTMorrow", PluginLuaFunctions(ZENT_MORROW_LIBRARY)},
        {"### Lua functions of ZTFennick", PluginLuaFunctions(ZENT_FENNICK_LIBRARY)},
    };
    for (const auto& [heading, functions] : tables) {
        SCOPED_TRACE(heading);
        EXPECT_FALSE(functions.empty());
        const std::set<std::string> rows = LuaRowNames(page, heading);
        for (const std::string& function : functions)
            EXPECT_TRUE(rows.contains(function)) << "`" << function << "` has no row under \"" << heading << "\"";
        for (const std::string& row : rows)
            EXPECT_TRUE(functions.contains(row))
                << "`" << row << "` under \"" << heading << "\" is no Lua function there";
    }
}

}  // namespace
