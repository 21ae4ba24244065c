// The authors' page of commands (docs/commands.md) has a row for every keyword of every command
// table, so a command added to a table without its line on the page fails here.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "audio/command_language.h"
#include "fennick/command_entry.h"
#include "grillo/grillo_commands.h"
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

}  // namespace
