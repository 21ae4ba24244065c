/*
 * Works out where each cell of a history entry goes in the text window and returns the cells and
 * ruby readings as a list. LayOutLookbackPage sets the start position and calls Step until the
 * text ends. Step reads the byte at pos and hands it to the line end, ruby or glyph code, all of
 * which work on one Layout. Every path through Step has to move pos on, or the loop would not
 * finish.
 */
#include "host/interaction/lookback_layout.h"

#include <algorithm>

#include "host/core/script/command_arguments.h"
#include "host/graphics/text/kinsoku.h"
#include "host/graphics/text/ruby.h"
#include "host/graphics/text/text_layout.h"
#include "platform/system/codepage.h"

namespace zent {
namespace {

// Bytes an English word may be broken before without a hyphen.
constexpr std::string_view kWordBreaks = ".,!?\"'<>(){}/: ";
constexpr unsigned char kHeartSecondByte = 0x94;

enum class RubyStage { None, Base, Reading };

// The ruby group being laid out: where its base began and what its reading needs.
struct RubyGroup {
    RubyStage stage = RubyStage::None;
    size_t openAt = 0;  // offset of its '('
    int32_t startX = 0;
    int32_t startY = 0;
    int32_t surplus = 0;  // how much wider the reading is than the base
    int32_t baseWidth = 0;
    size_t readingFrom = 0;
};

// Keeps a reference to the window and a view of the text, so both must outlive it.
struct Layout {
    Layout(const TextWindow& window, std::string_view pageText)
        : w(window), text(pageText), vertical(window.verticalNow), rubySize(RubySizeOf(window)) {}

    const TextWindow& w;
    std::string_view text;
    bool vertical = false;
    RubySize rubySize;
    LookbackPage page;
    size_t pos = 0;
    int32_t x = 0;
    int32_t y = 0;
    bool autoWrapped = false;  // the last glyph wrapped the line: a line end right after it adds none
    RubyGroup ruby;

    // Past the end this gives a zero byte, so callers may look one or two bytes ahead without a
    // length check.
    char At(size_t i) const { return i < text.size() ? text[i] : '\0'; }
    int32_t& Along() { return vertical ? y : x; }
};

bool BreaksWord(char c) { return c == '\0' || c == '\n' || kWordBreaks.find(c) != std::string_view::npos; }

bool IsLineEnd(char c) { return c == '\n' || c == '\\'; }

// After a line that filled up, the first line end only clears autoWrapped and a second one moves
// on, so a full line is not followed by an unwanted empty one.
void EndLine(Layout& l) {
    if (l.autoWrapped) {
        l.autoWrapped = false;
        return;
    }
    if (l.vertical) {
        l.x -= l.w.xPitch;
        l.y = l.w.textTop;
    } else {
        l.y += l.w.yPitch;
        l.x = l.w.textLeft;
    }
}

void WrapLine(Layout& l) {
    if (l.vertical) {
        l.x -= l.w.xPitch;
        l.y = l.w.textTop;
    } else {
        l.y += l.w.yPitch + (l.page.rubyOn && l.w.rubyWhenParen ? l.rubySize.height : 0);
        l.x = l.w.textLeft;
    }
    l.autoWrapped = true;
}

// A ruby group only opens where the page has ruby, so the ruby height always applies here.
void BreakLineForRuby(Layout& l) {
    const TextWindow& w = l.w;
    l.x = w.textLeft;
    // With a pitch of 30, a letter height of 24 and a ruby height of 10 the step is 40, or 36
    // without rubyWhenParen.
    if (w.rubyWhenParen) l.y += w.yPitch + l.rubySize.height;
    else l.y += 2 * w.yPitch - w.fontHeight;
    // The group had noted its start before the break, so the start moves along with the line.
    l.ruby.startX = l.x;
    l.ruby.startY = l.y;
}

// A '(' opens a group only when its '/' and ')' follow on the same line; otherwise the text
// output drew it as a letter.
bool OpenRubyGroup(Layout& l) {
    const size_t lineEnd = std::min(l.text.find('\n', l.pos), l.text.size());
    const size_t slash = l.text.find('/', l.pos + 1);
    if (slash >= lineEnd) return false;
    const size_t close = l.text.find(')', slash + 1);
    if (close >= lineEnd) return false;
    const TextWindow& w = l.w;
    const int64_t baseCells = static_cast<int64_t>(slash - l.pos - 1) / 2;
    const int64_t readingCells = static_cast<int64_t>(close - slash - 1) / 2;
    // The start is noted before the base is shifted, so the reading begins at the edge of the
    // widened group.
    l.ruby = {RubyStage::Base, l.pos, l.x, l.y, 0, 0, 0};
    const int64_t lineLimit = int64_t{w.xPitch} * w.charsPerLine + w.textLeft;
    // Take a horizontal base of one cell and a reading of 5 cells, with ruby width 12, pitch 26
    // and letter width 24: 60 > 26, so the surplus is 60 - 24 = 36. Half of it, 18, goes before
    // the base and 18 after it in CloseReading.
    int64_t surplus = 0;
    if (l.vertical) {
        surplus = std::max<int64_t>(0, readingCells * l.rubySize.height - baseCells * w.fontHeight);
    } else if (readingCells * l.rubySize.width > baseCells * w.xPitch) {
        if (w.xPitch + readingCells * l.rubySize.width + l.x >= lineLimit) BreakLineForRuby(l);
        surplus = readingCells * l.rubySize.width - baseCells * w.fontWidth;
    } else if (l.x + w.xPitch * (baseCells + 1) >= lineLimit) {
        BreakLineForRuby(l);
    }
    l.ruby.surplus = static_cast<int32_t>(surplus);
    l.Along() += l.ruby.surplus / 2;
    ++l.pos;
    return true;
}

void StartReading(Layout& l) {
    RubyGroup& ruby = l.ruby;
    ruby.stage = RubyStage::Reading;
    // The byte count includes the '(', so a two-byte base at pitch 26 gives 3 * 26 / 2 = 39, plus
    // the surplus.
    const int64_t width = static_cast<int64_t>(l.pos - ruby.openAt) * l.w.xPitch / 2 + ruby.surplus;
    ruby.baseWidth = static_cast<int32_t>(width);
    ruby.readingFrom = ++l.pos;
}

void CloseReading(Layout& l) {
    RubyGroup& ruby = l.ruby;
    const std::string_view reading =
        l.text.substr(ruby.readingFrom, std::min(l.pos - ruby.readingFrom, kMaxRubyReadingBytes));
    l.page.items.push_back({std::string(reading), ruby.startX, ruby.startY, true, ruby.baseWidth});
    l.Along() += ruby.surplus / 2;
    ruby = {};
    ++l.pos;
}

struct CellText {
    std::string shown;
    size_t consumed = 0;
    bool halfAdvance = false;
};

CellText EnglishCell(const Layout& l) {
    const TextWindow& w = l.w;
    const char first = l.At(l.pos);
    const char next = l.At(l.pos + 1);
    if (next == '\0' || IsLineEnd(next)) return {{first, ' '}, 1, false};
    if (w.heartMode && static_cast<unsigned char>(next) == kHeartSecondByte) return {{first, ' '}, 1, !l.vertical};
    // With a left edge of 50, a pitch of 26 and 20 characters this is 518, so the last cell, at
    // 544, lies past it. There a word that goes on shows one letter and a hyphen, leaving its next
    // letter for the following cell.
    const int64_t lastCellStart = int64_t{w.textLeft} + int64_t{w.xPitch} * (w.charsPerLine - 2);
    if (l.x > lastCellStart && !BreaksWord(next) && !BreaksWord(l.At(l.pos + 2)))
        return {{first, BreaksWord(first) ? ' ' : '-'}, 1, false};
    return {{first, next}, 2, false};
}

CellText TakeCell(const Layout& l) {
    if (l.w.englishMode) return EnglishCell(l);
    const size_t bytes = platform::SjisCharWidth(l.text, l.pos);
    return {std::string(l.text.substr(l.pos, bytes)), bytes, false};
}

// The two-byte characters after the cell that decide where the line may break. Inside a ruby
// base each counts as a line-end prohibited character, so a base is never split; readings
// and single bytes take no room.
std::string LookAheadAfterCell(const Layout& l) {
    const std::string_view endList = l.w.lineEndProhibited;
    const bool baseStandIn = endList.size() >= 2 && platform::IsSjisLeadByte(static_cast<unsigned char>(endList[0]));
    std::string ahead;
    bool inBase = false;
    bool inReading = false;
    size_t i = l.pos;
    // Counts characters and ruby marks, not bytes: a two-byte character takes one step.
    for (size_t step = 0; step < kLookAheadBytes && l.At(i) != '\0'; ++step) {
        const char b = l.text[i];
        if (!l.w.englishMode && (b == '(' || b == '/' || b == ')')) {
            inBase = b == '(';
            inReading = b == '/';
            ++i;
            continue;
        }
        const size_t bytes = platform::SjisCharWidth(l.text, i);
        if (bytes == 2 && !inReading) ahead += inBase && baseStandIn ? endList.substr(0, 2) : l.text.substr(i, 2);
        i += bytes;
    }
    return ahead;
}

void PlaceGlyph(Layout& l) {
    const TextWindow& w = l.w;
    CellText cell = TakeCell(l);
    l.page.items.push_back({std::move(cell.shown), l.x, l.y, false, 0});
    l.pos += cell.consumed;
    const std::string ahead = LookAheadAfterCell(l);
    if (l.vertical) l.y += w.yPitch;
    else l.x += cell.halfAdvance ? w.xPitch / 2 : w.xPitch;
    const int32_t runBytes = w.kinsokuOff ? 0 : ProhibitedRunBytes(ahead, w.lineStartProhibited, w.lineEndProhibited);
    // The fit is tested after the move, so a full line wraps here at once and the next glyph
    // already starts on the new one.
    const int64_t along = l.vertical ? int64_t{l.y} - w.textTop : int64_t{l.x} - w.textLeft;
    if (RunFitsOnLine(w, l.vertical, runBytes, along)) l.autoWrapped = false;
    else WrapLine(l);
}

void Step(Layout& l) {
    const char c = l.At(l.pos);
    const RubyStage stage = l.ruby.stage;
    // Comes before the line end test so that a backslash inside a reading does not end the line;
    // CloseReading later takes the reading as a whole.
    if (stage == RubyStage::Reading && c != ')') {
        l.pos += platform::SjisCharWidth(l.text, l.pos);
        return;
    }
    if (IsLineEnd(c)) {
        EndLine(l);
        ++l.pos;
        return;
    }
    if (!l.w.englishMode) {
        if (c == '(' && stage == RubyStage::None && l.page.rubyOn && OpenRubyGroup(l)) return;
        if (c == '/' && stage == RubyStage::Base) {
            StartReading(l);
            return;
        }
        if (c == ')' && stage == RubyStage::Reading) {
            CloseReading(l);
            return;
        }
    }
    PlaceGlyph(l);
}

}  // namespace

bool LookbackRubyOn(const TextWindow& window, std::string_view text) {
    if (window.englishMode) return false;  // as in the text window, English text has no ruby
    // A single '(' anywhere turns ruby on for the whole page, even if no group opens there.
    if (window.rubyWhenParen) return text.find('(') != std::string_view::npos;
    return window.rubyAlways;
}

LookbackPage LayOutLookbackPage(std::string_view text, const TextWindow& window) {
    Layout l(window, text);
    // Has to be known before CellPosition is asked for the start.
    l.page.rubyOn = LookbackRubyOn(window, text);
    const CellPoint start = CellPosition(window, 0, 0, l.vertical, l.page.rubyOn, window.textLeft, window.textTop);
    l.x = start.x;
    l.y = start.y;
    while (l.At(l.pos) != '\0') Step(l);
    return std::move(l.page);
}

}  // namespace zent
