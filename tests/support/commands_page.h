#pragma once
// Reading the authors' page of commands (docs/commands.md): its sections, the rows of its tables
// and its examples, for the tests that hold the page to the engine.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace commands_page {

inline std::string ReadPage(const char* path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

inline size_t HeadingLevel(std::string_view line) {
    const size_t hashes = line.find_first_not_of('#');
    return hashes != std::string_view::npos && hashes > 0 && line[hashes] == ' ' ? hashes : 0;
}

// The lines under the heading, up to the next heading of the same or a higher level. Lines
// inside fenced blocks are never headings.
inline std::vector<std::string_view> Section(std::string_view page, std::string_view heading) {
    std::vector<std::string_view> section;
    size_t level = 0;
    bool fenced = false;
    for (std::string_view line : Lines(page)) {
        if (line.starts_with("```")) fenced = !fenced;
        const size_t lineLevel = fenced ? 0 : HeadingLevel(line);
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

inline std::string Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return "";
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// A table row's cells, split at each '|' that no backslash escapes.
inline std::vector<std::string> Cells(std::string_view line) {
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

// The texts in backticks, in order.
inline std::vector<std::string> QuotedWords(std::string_view text) {
    std::vector<std::string> words;
    for (size_t open = text.find('`'); open != std::string_view::npos; open = text.find('`', open)) {
        const size_t close = text.find('`', open + 1);
        if (close == std::string_view::npos) break;
        words.emplace_back(text.substr(open + 1, close - open - 1));
        open = close + 1;
    }
    return words;
}

// How the page writes a keyword in its first column: the empty command is "(empty)".
inline std::string_view Shown(std::string_view keyword) { return keyword.empty() ? "(empty)" : keyword; }

struct Row {
    std::vector<std::string> names;  // the words in backticks of the first cell
    std::vector<std::string> cells;  // every cell, trimmed
};

inline std::vector<Row> TableRows(const std::vector<std::string_view>& section) {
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

inline const Row* RowOf(const std::vector<Row>& rows, std::string_view name) {
    for (const Row& row : rows)
        if (std::find(row.names.begin(), row.names.end(), name) != row.names.end()) return &row;
    return nullptr;
}

// An example of the page: a fenced block whose info string is "zent" and the example's name.
// A block that holds a definition block is a whole game; any other block is a part that runs
// in the last whole game above it, in place of that game's line kExamplePlace. A block whose
// info string also names a file ("zent lua system.lua") is that file of the example whose
// script follows.
struct ExampleFile {
    std::string name;
    std::string text;
};

struct Example {
    std::string name;
    std::string script;  // the whole game that runs it
    std::vector<ExampleFile> files{};
};

inline constexpr std::string_view kExamplePlace = "; the example goes here";

inline std::string InGame(const std::string& game, const std::string& part) {
    const size_t place = game.find(std::string(kExamplePlace) + "\n");
    if (place == std::string::npos) return "";
    return game.substr(0, place) + part + game.substr(place + kExamplePlace.size() + 1);
}

inline std::vector<Example> Examples(std::string_view page) {
    std::vector<Example> examples;
    std::vector<ExampleFile> files;  // for the next example's script
    std::string game;
    std::string name, file;
    std::string block;
    bool inBlock = false;
    for (std::string_view line : Lines(page)) {
        if (!line.starts_with("```")) {
            if (inBlock) block += std::string(line) + "\n";
            continue;
        }
        if (inBlock) {
            inBlock = false;
            if (name.empty()) continue;
            if (!file.empty()) {
                files.push_back({file, block});
                continue;
            }
            const bool whole = block.find("*define\n") != std::string::npos;
            if (whole) game = block;
            examples.push_back({name, whole ? block : InGame(game, block), std::move(files)});
            files.clear();
            continue;
        }
        inBlock = true;
        block.clear();
        const std::string info = line.substr(3).starts_with("zent ") ? Trimmed(line.substr(8)) : "";
        const size_t blank = info.find(' ');
        name = info.substr(0, blank);
        file = blank == std::string::npos ? "" : Trimmed(std::string_view(info).substr(blank + 1));
    }
    return examples;
}

inline const Example* ExampleNamed(const std::vector<Example>& examples, std::string_view name) {
    for (const Example& example : examples)
        if (example.name == name) return &example;
    return nullptr;
}

}  // namespace commands_page
