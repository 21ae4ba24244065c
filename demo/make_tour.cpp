// Reads the tour's marks in the demo script and its Lua file (UTF-8) and writes what the tour
// needs beside them: for each stop the lines that made it, in code page 932, which the game
// shows on a page after the stop; the timed player input that clicks through the tour headless
// and shoots each stop; and a web page that shows the shots in order with their captions and
// lines, and plays the sound the run recorded.
//
// The marks are comments, so the game ignores them:
//   ;@stop NAME CAPTION         a stop begins; its time is that of the click that led to it, and
//                               its script lines stay off its page until a ";@show"
//   ;@at MS INPUT               an input line at MS after the stop began ("shot SUFFIX CAPTION"
//                               shoots NN-NAME-SUFFIX; "window 2 shot ..." shoots the second window)
//   ;@show, ;@hide              the script lines that follow join or leave the stop's page
//   ;@end                       the stop's scene is over; its page of lines follows
//   ;@lines NAME ... ;@end      (outside the stops) lines that come first on stop NAME's page
//   --@lines NAME ... --@end    (Lua) lines that come last on stop NAME's page
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "platform/system/codepage.h"

namespace {

// The page of lines shows the caption and up to this many lines, each within the screen's width
// and clear of its right edge (9 pixels a column from x 20, ending 15 pixels short of 800).
constexpr size_t kMaxPageLines = 19;
constexpr size_t kMaxCaptionColumns = 76;
constexpr size_t kMaxColumns = 85;
// The page fades in after the stop's last input; the click that leaves it starts the next stop.
constexpr long kPageShotDelayMs = 1500;
constexpr long kPageClickDelayMs = 100;
constexpr const char* kPageClick = "click 790 590";
constexpr const char* kPageCaption = "この場面を作った行";
// The headless run records the whole tour's sound beside the shots under this name.
constexpr const char* kSoundFile = "demo-sound.wav";
// The page's lines travel in one file, split at the first byte by the script, and each
// line in three layers split at the second.
constexpr char kLineSeparator = '`';
constexpr char kLayerSeparator = '^';

struct Shot {
    std::string name;
    std::string caption;
};

struct Stop {
    std::string name;
    std::string caption;
    long start = 0;
    std::vector<std::pair<long, std::string>> inputs;  // times relative to the start
    std::vector<Shot> shots;
    std::vector<std::string> lines;
};

struct Tour {
    std::vector<Stop> stops;
    std::string error;
    // Lines kept elsewhere for a stop's page: the definition block's, and Lua's.
    std::vector<std::pair<std::string, std::string>> firstLines, lastLines;  // stop name, line
};

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The first word of `text` and the rest after the blanks behind it.
std::pair<std::string, std::string> SplitWord(const std::string& text) {
    const std::string trimmed = Trimmed(text);
    const size_t blank = trimmed.find_first_of(" \t");
    if (blank == std::string::npos) return {trimmed, {}};
    return {trimmed.substr(0, blank), Trimmed(trimmed.substr(blank))};
}

std::string TwoDigits(size_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// "shot SUFFIX CAPTION" (after an optional "window N") becomes a shot of this stop.
std::string ShotInput(Stop& stop, size_t number, const std::string& input) {
    std::string target;
    std::string rest = input;
    if (StartsWith(rest, "window ")) {
        const auto [word, afterWord] = SplitWord(rest);
        const auto [window, afterWindow] = SplitWord(afterWord);
        target = word + " " + window + " ";
        rest = afterWindow;
    }
    const auto [verb, afterVerb] = SplitWord(rest);
    if (verb != "shot") return input;
    const auto [suffix, caption] = SplitWord(afterVerb);
    const std::string name = TwoDigits(number) + "-" + stop.name + "-" + suffix;
    stop.shots.push_back({name, caption});
    return target + "shot " + name;
}

bool ReadScriptMark(Tour& tour, bool& showing, const std::string& mark) {
    const auto [word, rest] = SplitWord(mark);
    if (word == "stop") {
        Stop stop;
        std::tie(stop.name, stop.caption) = SplitWord(rest);
        tour.stops.push_back(stop);
        showing = false;
        return true;
    }
    if (tour.stops.empty()) return false;
    Stop& stop = tour.stops.back();
    if (word == "at") {
        const auto [time, input] = SplitWord(rest);
        char* end = nullptr;
        const long at = std::strtol(time.c_str(), &end, 10);
        if (time.empty() || *end != '\0') return false;
        stop.inputs.emplace_back(at, ShotInput(stop, tour.stops.size() - 1, input));
    } else if (word == "hide" || word == "end") {
        showing = false;
    } else if (word == "show") {
        showing = true;
    } else {
        return false;
    }
    return true;
}

// Moves the lines between `open` + NAME and `close` to `kept` under NAME; returns the others.
std::vector<std::string> KeepLines(const std::vector<std::string>& lines, const std::string& open,
                                   const std::string& close, std::vector<std::pair<std::string, std::string>>& kept) {
    std::vector<std::string> rest;
    std::string joining;
    for (const std::string& line : lines) {
        if (StartsWith(line, open)) joining = Trimmed(line.substr(open.size()));
        else if (!joining.empty() && StartsWith(line, close)) joining.clear();
        else if (!joining.empty() && !Trimmed(line).empty()) kept.emplace_back(joining, line);
        else if (joining.empty()) rest.push_back(line);
    }
    return rest;
}

void ReadScript(Tour& tour, const std::string& path) {
    bool showing = false;
    for (const std::string& line : KeepLines(ReadLines(path), ";@lines ", ";@end", tour.firstLines)) {
        if (StartsWith(line, ";@")) {
            if (!ReadScriptMark(tour, showing, line.substr(2))) tour.error = "a tour mark it cannot read: " + line;
        } else if (showing && !Trimmed(line).empty() && !tour.stops.empty()) {
            tour.stops.back().lines.push_back(line);
        }
    }
}

void ReadLua(Tour& tour, const std::string& path) { KeepLines(ReadLines(path), "--@lines ", "--@end", tour.lastLines); }

// Puts the lines kept elsewhere on their stops' pages.
void JoinLines(Tour& tour) {
    for (const auto* kept : {&tour.firstLines, &tour.lastLines})
        for (const auto& entry : *kept)
            if (std::none_of(tour.stops.begin(), tour.stops.end(), [&](const Stop& stop) { return stop.name == entry.first; }))
                tour.error = "lines for an unknown stop: " + entry.first;
    for (Stop& stop : tour.stops) {
        std::vector<std::string> page;
        for (const auto& [name, line] : tour.firstLines)
            if (name == stop.name) page.push_back(line);
        page.insert(page.end(), stop.lines.begin(), stop.lines.end());
        for (const auto& [name, line] : tour.lastLines)
            if (name == stop.name) page.push_back(line);
        stop.lines = page;
    }
}

// Each stop starts with the click that leaves the page of lines before it.
void Schedule(Tour& tour) {
    long start = 0;
    for (size_t i = 0; i < tour.stops.size(); ++i) {
        Stop& stop = tour.stops[i];
        stop.start = start;
        const long last = stop.inputs.empty() ? 0 : stop.inputs.back().first;
        const std::string page = TwoDigits(i) + "-" + stop.name + "-lines";
        stop.inputs.emplace_back(last + kPageShotDelayMs, "shot " + page);
        stop.shots.push_back({page, kPageCaption});
        stop.inputs.emplace_back(last + kPageShotDelayMs + kPageClickDelayMs, kPageClick);
        start += stop.inputs.back().first;
    }
}

std::string CheckPages(const Tour& tour) {
    for (const Stop& stop : tour.stops) {
        for (size_t i = 1; i < stop.inputs.size(); ++i)
            if (stop.inputs[i].first < stop.inputs[i - 1].first) return "the inputs of stop " + stop.name + " go back in time";
        if (stop.lines.size() > kMaxPageLines) return "stop " + stop.name + " shows too many lines";
        if (platform::Utf8ToCp932(stop.caption).size() > kMaxCaptionColumns) return "the caption of stop " + stop.name + " is too wide";
        for (const std::string& line : stop.lines) {
            const std::string bytes = platform::Utf8ToCp932(line);
            if (bytes.size() > kMaxColumns) return "a line of stop " + stop.name + " is too wide: " + line;
            if (line.find_first_of({kLineSeparator, kLayerSeparator}) != std::string::npos)
                return "a line holds a separator: " + line;
        }
    }
    return {};
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out.flush());
}

std::string WithoutTrailingBlanks(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// A string sprite sets two half-width bytes in one cell and a full-width character in a cell of
// its own, so a full-width character after an odd run of half-width ones would start half a
// cell late. A line is therefore drawn in three layers that each pair up: its half-width bytes
// (blanks for the rest), its full-width characters at even columns, and those at odd columns,
// which the script draws half a cell to the right.
std::string Layers(const std::string& utf8Line) {
    const std::string bytes = platform::Utf8ToCp932(utf8Line);
    std::string halfWidth, evenColumns, oddColumns;
    for (size_t column = 0; column < bytes.size();) {
        const size_t width = platform::IsSjisLeadByte(static_cast<unsigned char>(bytes[column])) ? 2 : 1;
        const std::string character = bytes.substr(column, width);
        const std::string blank(width, ' ');
        halfWidth += width == 1 ? character : blank;
        evenColumns += width == 2 && column % 2 == 0 ? character : blank;
        oddColumns += width == 2 && column % 2 == 1 ? character : blank;
        column += width;
    }
    const std::string odd = oddColumns.empty() ? oddColumns : oddColumns.substr(1);
    return WithoutTrailingBlanks(halfWidth) + kLayerSeparator + WithoutTrailingBlanks(evenColumns) + kLayerSeparator +
           WithoutTrailingBlanks(odd);
}

bool WritePages(const Tour& tour, const std::string& folder) {
    std::error_code ignored;
    std::filesystem::create_directories(folder + "/lines", ignored);
    for (const Stop& stop : tour.stops) {
        std::string page = Layers(stop.caption);
        for (const std::string& line : stop.lines) page += kLineSeparator + Layers(line);
        if (!WriteFile(folder + "/lines/" + stop.name + ".txt", page)) return false;
    }
    return true;
}

std::string InputLines(const Tour& tour) {
    std::ostringstream out;
    out << "# timed player input that clicks through the demo tour headless (made from the tour's marks)\n";
    for (size_t i = 0; i < tour.stops.size(); ++i) {
        const Stop& stop = tour.stops[i];
        out << "# stop " << TwoDigits(i) << " " << stop.name << " " << stop.start << "\n";
        for (const auto& [at, input] : stop.inputs) out << stop.start + at << " " << input << "\n";
    }
    return out.str();
}

std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

std::string ShotsPage(const Tour& tour) {
    std::ostringstream out;
    out << "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\"><title>zent demo tour</title>\n"
           "<style>body{font-family:sans-serif;background:#f4f4f8;margin:2em}figure{display:inline-block;"
           "margin:0 1em 1em 0}img{max-width:400px;border:1px solid #888}pre{background:#101828;color:#e0e0e0;"
           "padding:1em;overflow-x:auto}</style></head><body>\n<h1>zent demo tour</h1>\n"
           "<p>ツアーの間に鳴った音（" << kSoundFile << "）：<br><audio controls src=\"" << kSoundFile
        << "\"></audio></p>\n";
    for (size_t i = 0; i < tour.stops.size(); ++i) {
        const Stop& stop = tour.stops[i];
        out << "<section><h2>" << i << ". " << Escaped(stop.caption) << "</h2>\n";
        for (const Shot& shot : stop.shots)
            out << "<figure><a href=\"" << shot.name << ".png\"><img src=\"" << shot.name << ".png\" alt=\""
                << Escaped(shot.caption) << "\"></a><figcaption>" << Escaped(shot.caption) << "</figcaption></figure>\n";
        out << "<pre>";
        for (const std::string& line : stop.lines) out << Escaped(line) << "\n";
        out << "</pre></section>\n";
    }
    out << "</body></html>\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: make_tour SCRIPT LUA GAME_FOLDER INPUT_FILE SHOTS_PAGE\n");
        return 2;
    }
    Tour tour;
    ReadScript(tour, argv[1]);
    ReadLua(tour, argv[2]);
    JoinLines(tour);
    if (tour.error.empty() && tour.stops.empty()) tour.error = std::string("no stops in ") + argv[1];
    if (tour.error.empty()) tour.error = CheckPages(tour);
    if (!tour.error.empty()) {
        std::fprintf(stderr, "make_tour: %s\n", tour.error.c_str());
        return 1;
    }
    Schedule(tour);
    const bool written = WritePages(tour, argv[3]) && WriteFile(argv[4], InputLines(tour)) &&
                         WriteFile(argv[5], ShotsPage(tour));
    if (!written) std::fprintf(stderr, "make_tour: cannot write the tour's files\n");
    return written ? 0 : 1;
}
