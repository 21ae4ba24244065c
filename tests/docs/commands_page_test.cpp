// The authors' page of commands (docs/commands.md) has a row for every keyword of every command
// table, so a command added to a table without its line on the page fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "audio/command_language.h"
#include "fennick/command_entry.h"
#include "grillo/grillo_commands.h"
#include "host/core/dispatch/dispatcher.h"
#include "layer/effects/effect_keywords.h"
#include "layer/shell/message_command_pass.h"

namespace {

std::string ReadPage() {
    std::ifstream file(ZENT_COMMANDS_PAGE);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

size_t HeadingLevel(std::string_view line) {
    const size_t hashes = line.find_first_not_of('#');
    return hashes != std::string_view::npos && hashes > 0 && line[hashes] == ' ' ? hashes : 0;
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The lines under the heading, up to the next heading of the same or a higher level.
std::vector<std::string_view> Section(std::string_view page, std::string_view heading) {
    const std::vector<std::string_view> lines = Lines(page);
    std::vector<std::string_view> section;
    size_t level = 0;
    for (std::string_view line : lines) {
        const size_t lineLevel = HeadingLevel(line);
        if (level == 0) {
            if (line == heading) level = lineLevel;
        } else if (lineLevel != 0 && lineLevel <= level) {
            break;
        } else {
            section.push_back(line);
        }
    }
    return section;
}

struct Row {
    std::vector<std::string> names;  // the words in backticks of the first cell
    std::vector<std::string> cells;  // every cell, trimmed
};

std::string Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return "";
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// A table row's cells, split at each '|' that no backslash escapes.
std::vector<std::string> Cells(std::string_view line) {
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '|' && line[i - 1] != '\\') {
            cells.push_back(Trimmed(cell));
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    return cells;
}

std::vector<std::string> QuotedWords(std::string_view cell) {
    std::vector<std::string> words;
    for (size_t open = cell.find('`'); open != std::string_view::npos; open = cell.find('`', open)) {
        const size_t close = cell.find('`', open + 1);
        if (close == std::string_view::npos) break;
        words.emplace_back(cell.substr(open + 1, close - open - 1));
        open = close + 1;
    }
    return words;
}

// How the page writes a keyword in its first column: the empty command is "(empty)".
std::string_view Shown(std::string_view keyword) { return keyword.empty() ? "(empty)" : keyword; }

std::vector<Row> TableRows(const std::vector<std::string_view>& section) {
    std::vector<Row> rows;
    for (std::string_view line : section) {
        if (!line.starts_with('|')) continue;
        Row row{{}, Cells(line)};
        if (row.cells.empty()) continue;
        row.names = row.cells[0] == Shown("") ? std::vector<std::string>{""} : QuotedWords(row.cells[0]);
        rows.push_back(std::move(row));
    }
    return rows;
}

const Row* RowOf(const std::vector<Row>& rows, std::string_view keyword) {
    for (const Row& row : rows)
        for (const std::string& name : row.names)
            if (name == keyword) return &row;
    return nullptr;
}

// The engine's keywords, each in a row whose second column says where it works.
TEST(CommandsPage, ListsEveryEngineKeywordWhereItWorks) {
    zent::RegisterAllCommands();
    const std::string page = ReadPage();
    const std::vector<Row> rows = TableRows(Section(page, "## Engine commands"));
    ASSERT_FALSE(rows.empty()) << ZENT_COMMANDS_PAGE << " has no table under \"## Engine commands\"";
    const struct {
        zent::CommandGroup group;
        const char* where;
    } groups[] = {{zent::CommandGroup::Common, "both"}, {zent::CommandGroup::Define, "define"},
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
