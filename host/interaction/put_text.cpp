/*
 * Draws one line of script text into the screen bitmap by stepping through it until a step sets
 * `ended`. TextRun holds what belongs to a single call, while cursor, colours and speed live in
 * the text window and carry over to the next line. Each step takes one inline code or one glyph
 * cell; a glyph is drawn, paced, advanced past, then checked for a line break and an automatic
 * wait. The pen in pixels and the window's column and line run in parallel, so code that moves one
 * must move the other or call PlaceAtCursor. A wait runs in place or passes to a script
 * subroutine, which ends the run.
 */
#include "host/interaction/put_text.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "host/core/dispatch/interpreter_state.h"
#include "host/core/engine/app_context.h"
#include "host/core/engine/engine_state.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/call_stack.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/script_text.h"
#include "host/core/state/history_log.h"
#include "host/core/state/input_state.h"
#include "host/core/state/menu_state.h"
#include "host/graphics/animation_step.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/text/click_wait.h"
#include "host/graphics/text/glyph_raster.h"
#include "host/graphics/text/inline_assignments.h"
#include "host/graphics/text/kinsoku.h"
#include "host/graphics/text/line_breaks.h"
#include "host/graphics/text/ruby.h"
#include "host/graphics/text/text_buttons.h"
#include "host/graphics/text/text_cells.h"
#include "host/graphics/text/text_drawing.h"
#include "host/graphics/text/text_layout.h"
#include "host/graphics/text/text_window.h"
#include "host/graphics/transitions/transitions.h"
#include "host/interaction/waits.h"
#include "platform/system/ascii_text.h"
#include "platform/system/codepage.h"
#include "platform/system/sjis_text.h"

#include "platform/system/clock.h"
#include "platform/window/window.h"

namespace zent {
namespace {

constexpr size_t kColourDigits = 6;

enum class WaitKind { Click, Page };
enum class RubyStage { None, Base, Reading };

// The ruby group being typed. `start` is the pen before the base is shifted to the middle, so the
// reading is spread from there over `span`.
struct RubyGroupState {
    RubyStage stage = RubyStage::None;
    CellPoint start;
    int32_t surplus = 0;  // how much wider the reading is than its base
    int32_t span = 0;
    std::string reading;
};

// One PutText call: where it reads and draws, and what it has been asked to do.
struct TextRun {
    std::string_view text;
    size_t pos = 0;
    bool rubyOn = false;
    bool instant = false;     // the text appears at once and is shown at its end
    bool restAtOnce = false;  // the player cut the typing short up to the next wait
    // Set when the bitmap holds pixels not yet presented; ShowWhatWasDrawn clears it.
    bool unshownGlyphs = false;
    // Set by '_' and used up by the next glyph, so it cancels at most one automatic wait.
    bool suppressAutoWait = false;
    // Holds from a page clear to the next glyph and keeps EndOfText from adding a line feed to the
    // fresh page.
    bool pageCleared = false;
    bool ended = false;
    int32_t x = 0;
    int32_t y = 0;
    GlyphFont font;
    RubyGroupState ruby;
    std::optional<TextButton> openButton;
    // Meaningful only while `openButton` is set; CloseTextButton puts this colour back.
    uint32_t colourBeforeButton = 0;

    // Reading past the end gives '\0', so looking ahead needs no bounds check and the end of the
    // text is handled like a code.
    char At(size_t i) const { return i < text.size() ? text[i] : '\0'; }
    char Current() const { return At(pos); }
    bool AtOnce() const { return instant || restAtOnce; }
};

[[noreturn]] void Fatal(const char* utf8Caption, const char* utf8Message) {
    FatalScriptError(SJ(utf8Caption), SJ(utf8Message));
}

int32_t HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Digits at the read position, held to the 32-bit range.
std::optional<int32_t> ReadNumber(TextRun& run) {
    if (!IsAsciiDigit(run.Current())) return std::nullopt;
    int64_t value = 0;
    while (IsAsciiDigit(run.Current())) {
        // Clamping at every digit keeps the 64-bit product small however long the number is.
        value = std::min<int64_t>(value * 10 + (run.Current() - '0'), INT32_MAX);
        ++run.pos;
    }
    return static_cast<int32_t>(value);
}

GlyphFont WindowFont(const TextWindow& w) {
    return {std::string(CurrentFace(w)), w.fontWidth, w.fontHeight, w.bold, w.verticalNow, GlyphStyle::Smooth};
}

// Derives the pen afresh from column and line, which drops pixel shifts such as half advances and
// ruby centring.
void PlaceAtCursor(TextRun& run) {
    const TextWindow& w = TextWin();
    const CellPoint p = CellPosition(w, w.column, w.line, w.verticalNow, run.rubyOn, w.textLeft, w.textTop);
    run.x = p.x;
    run.y = p.y;
}

int32_t& Along(TextRun& run) { return TextWin().verticalNow ? run.y : run.x; }

// Asked right after a wait; when true, the run ends before the history or the page is touched.
bool TextAborted() {
    return WaitInterrupted() || Engine().restart || TextWin().textAbort || ResetChosenFromMenu();
}

void ShowWhatWasDrawn(TextRun& run) {
    if (!run.unshownGlyphs) return;
    ShowTextArea();
    run.unshownGlyphs = false;
}

// A wrap that would pass the last line waits for the next glyph, so that a page wait right
// after a full last line does not overflow the window.
bool WrapPending() {
    const TextWindow& w = TextWin();
    return w.column >= CellsPerLine(w, w.verticalNow) && w.line + 1 >= LinesPerPage(w, w.verticalNow);
}

void WrapLine(TextRun& run) {
    TextLineBreak();
    TextIndentLine();
    PlaceAtCursor(run);
}

// --- Waits ---

bool PlayerCutsTypingShort(bool messageTaken) {
    // The last message counts only if this pass took one; otherwise a RETURN handled earlier could
    // be read again.
    const platform::Message& last = platform::LastMessage();
    const bool returnKey = messageTaken && last.id == platform::msg::Char && last.wParam == '\r';
    return Clicks().leftClick || IsSkipKeyDown() || returnKey;
}

// `start` is taken before the glyph is drawn, so drawing time is part of the pause: at 40 ms, a
// glyph that took 15 ms leaves 25 ms to wait.
void TypingPause(TextRun& run, uint32_t start) {
    TextWindow& w = TextWin();
    const auto ms = static_cast<uint32_t>(std::max(0, EffectiveSpeed(w)));
    while (!platform::ClockReached(platform::TickCount(), start + ms)) {
        if (Interpreter().skipMode || WaitInterrupted()) return;
        const bool messageTaken = platform::ProcessOneMessage() != 0;
        if (PlayerCutsTypingShort(messageTaken)) {
            // The click is spent here, so it does not also answer the next click wait.
            Clicks().leftClick = 0;
            run.restAtOnce = true;
            // With this setting the click also passes over the click waits up to the next page
            // wait.
            if (w.clickSkipPage) w.skipToPageEnd = true;
            return;
        }
        UpdateAnimation();
    }
}

// The script continues in the text subroutine; `texec` finishes the wait later.
void HandToTextSubroutine(TextRun& run, WaitKind kind, int32_t returnPosition) {
    CallStack& calls = Calls();
    TextSubroutine& sub = TextWin().textSubroutine;
    // Taken before the push below, so it is the depth without the return entry.
    calls.textSubroutineDepth = calls.depth;
    calls.inTextSubroutine = true;
    PushReturnPosition(returnPosition, "textgosub処理のせいでスタックが溢れました。");
    sub.waitKind = kind == WaitKind::Click ? 0 : 1;
    sub.lineEndFollows = Script().At(returnPosition) == '\n';
    sub.pending = true;
    JumpToLabel(sub.label);
    // The rest of this line is dropped here; the script reads on from the pushed position.
    run.ended = true;
}

void WaitForClick(TextRun& run, WaitKind kind) {
    TextWindow& w = TextWin();
    w.savedColumn = w.column;
    w.savedLine = w.line;
    const ClickCursorPlace& place = kind == WaitKind::Click ? w.lineCursor : w.pageCursor;
    ClickWaitState& wait = ClickWait();
    wait.cursorKind = kind == WaitKind::Click ? kLineEndCursor : kPageEndCursor;
    // A relative place is an offset from the pen: with the pen at 300 and an offset of 4 the
    // cursor stands at 304. Otherwise the place is used as it is.
    wait.cursorX = place.relative ? run.x + place.x : place.x;
    wait.cursorY = place.relative ? run.y + place.y : place.y;
    WaitClick();
    run.font = WindowFont(w);  // the menu of the wait may have chosen another face
}

void StartNewPage(TextRun& run) {
    ClearTextWindow();
    run.pageCleared = true;
    // The page wait may have switched the writing direction, which is part of the font.
    run.font = WindowFont(TextWin());
    PlaceAtCursor(run);
}

// A click or page wait; `returnPosition` is where the script goes on after a text subroutine,
// nothing when the wait cannot be handed to one.
void TextWait(TextRun& run, WaitKind kind, std::optional<int32_t> returnPosition) {
    TextWindow& w = TextWin();
    // This leaves before the history flush as well, so the history line keeps growing across
    // skipped click waits.
    if (kind == WaitKind::Click && w.skipToPageEnd) return;
    if (kind == WaitKind::Page) {
        w.skipToPageEnd = false;
        // A requested writing direction takes hold at a page end, so one page does not mix two
        // directions.
        w.verticalNow = w.verticalRequested;
    }
    // Text drawn at once has not been presented yet and must be visible before the player is asked
    // to click.
    if (run.AtOnce()) ShowWhatWasDrawn(run);
    // When this is false only the pause is left out; the history is still flushed and a page wait
    // still clears the window.
    const bool waits = w.textMode != 0 && !(kind == WaitKind::Click && w.clickPerPage);
    if (waits) {
        // Typing goes back to its normal pace after the wait, unless the speed itself is instant.
        run.restAtOnce = false;
        if (!w.textSubroutine.label.empty() && returnPosition) {
            HandToTextSubroutine(run, kind, *returnPosition);
            return;
        }
        WaitForClick(run, kind);
        if (TextAborted()) {
            run.ended = true;
            return;
        }
    }
    // An aborted wait, or one handed to a subroutine, has returned above with the history line
    // unflushed and the page uncleared.
    FlushHistoryLine();
    if (kind == WaitKind::Page) StartNewPage(run);
}

void TimedWait(TextRun& run, uint32_t ms, bool clickable) {
    if (run.AtOnce()) ShowWhatWasDrawn(run);
    WaitMilliseconds(ms, clickable);
    if (TextAborted()) run.ended = true;
}

// Where the script text holds the rest of the line after `textPos`, so that a text subroutine
// can return into the middle of it. Nothing when the line was not copied from the script as
// it stands (variables put into it).
std::optional<int32_t> ScriptPositionAfter(const TextRun& run, size_t textPos) {
    const std::string_view rest = run.text.substr(std::min(textPos, run.text.size()));
    const ScriptCursor& s = Script();
    const std::string_view script(s.Data(), static_cast<size_t>(s.length));
    // The reader may stand at the line end or one byte past it, so both are tried: with 6 bytes
    // left and position 120, starts 114 and 113. An empty rest matches at the position itself.
    for (int32_t end : {s.position, s.position - 1}) {
        const int64_t start = int64_t{end} - static_cast<int64_t>(rest.size());
        if (start < 0 || end > s.length) continue;
        if (script.substr(static_cast<size_t>(start), rest.size()) == rest) return static_cast<int32_t>(start);
    }
    return std::nullopt;
}

// --- Cells ---

struct Cell {
    std::string shown;
    // Bytes taken from the text, which can be fewer than those shown, as a lone letter is padded
    // with a space or a hyphen.
    size_t consumed = 0;
    bool halfAdvance = false;
};

// Places where an English word may be divided without a hyphen: the end of the text, a wait mark,
// or a character from the window's list.
bool BreaksWord(const TextWindow& w, char c) {
    return c == '\0' || c == '@' || c == '\\' || w.hyphenBreaks.find(c) != std::string::npos;
}

// Packs two letters into a cell. A single letter is padded when pairing it would swallow a code or
// the text's end: "a@" gives "a " and leaves the '@' to be read next.
Cell EnglishCell(const TextRun& run) {
    const TextWindow& w = TextWin();
    const char first = run.Current();
    const char next = run.At(run.pos + 1);
    if (next == '\0' || next == '@' || next == '\\') return {{first, ' '}, 1, false};
    if (w.heartMode && static_cast<unsigned char>(next) == 0x94) return {{first, ' '}, 1, true};
    // Start of the last cell but one. With a left edge of 10, a pitch of 20 and 25 cells this is
    // 470, so only the cell at 490 lies beyond it.
    const int64_t lastCellStart = int64_t{w.textLeft} + int64_t{w.xPitch} * (w.charsPerLine - 2);
    // In the last cell, a word with at least two more letters is divided: "wor" puts "w-" here and
    // leaves "or" for the next line. If the word ends with the next letter, both fit and no hyphen
    // is needed.
    if (run.x > lastCellStart && !BreaksWord(w, next) && !BreaksWord(w, run.At(run.pos + 2)))
        return {{first, BreaksWord(w, first) ? ' ' : '-'}, 1, false};
    return {{first, next}, 2, false};
}

Cell TakeCell(const TextRun& run) {
    if (TextWin().englishMode) return EnglishCell(run);
    const size_t bytes = platform::SjisCharWidth(run.text, run.pos);
    return {std::string(run.text.substr(run.pos, bytes)), bytes, false};
}

// Script settings decide these positions, so the sums are made in 64 bits. The far edges must lie
// strictly inside: a cell at 600 that is 40 wide fails against a right edge of 640.
void CheckCellInsideWindow(const TextRun& run) {
    const TextWindow& w = TextWin();
    const int64_t x = run.x, y = run.y, right = x + w.fontWidth, bottom = y + w.fontHeight;
    const bool onScreen = x >= 0 && y >= 0 && right < Screen().width && bottom < Screen().height;
    const bool inWindow = x >= w.windowLeft && y >= w.windowTop && right < w.windowRight && bottom < w.windowBottom;
    if (!onScreen || !inWindow) Fatal("エラー！", "文字がウィンドウからはみ出ました");
}

void BreakLineWhereDue(TextRun& run) {
    const TextWindow& w = TextWin();
    // With the prohibited-character rules off this stays 0 and adds no characters that must be
    // kept together.
    int32_t runBytes = 0;
    if (!w.kinsokuOff) {
        runBytes = ProhibitedRunBytes(LookAhead(run.text, run.pos, run.rubyOn), w.lineStartProhibited,
                                      w.lineEndProhibited);
    }
    const int64_t along = w.verticalNow ? int64_t{run.y} - w.textTop : int64_t{run.x} - w.textLeft;
    // Runs after the pen has moved, so it judges the room left for what comes next. A wrap off the
    // last line is left to the next PutGlyph.
    if (RunFitsOnLine(w, w.verticalNow, runBytes, along) || WrapPending()) return;
    WrapLine(run);
}

void InsertAutomaticWait(TextRun& run, const Cell& cell) {
    const bool suppressed = run.suppressAutoWait;
    // Cleared even if this glyph would have caused no wait, so '_' does not reach any further
    // glyph.
    run.suppressAutoWait = false;
    const TextWindow& w = TextWin();
    if (suppressed || !InCharacterList(w.autoWaitChars, cell.shown)) return;
    const std::string ahead = LookAhead(run.text, run.pos, run.rubyOn);
    // An explicit mark is about to wait here, and an automatic one before it would ask for two
    // clicks.
    if (!ahead.empty() && (ahead[0] == '@' || ahead[0] == '\\')) return;
    // In a row of listed characters only the last one waits.
    if (InCharacterList(w.autoWaitChars, ahead)) return;
    const WaitKind kind =
        w.line < LinesPerPage(w, w.verticalNow) - w.autoWaitLines ? WaitKind::Click : WaitKind::Page;
    // A text subroutine returns into the rest of this line; a line the script does not hold as
    // it stands cannot be resumed, so its wait stays an ordinary one.
    TextWait(run, kind, ScriptPositionAfter(run, run.pos));
}

void CollectReadingByte(TextRun& run) {
    const size_t bytes = platform::SjisCharWidth(run.text, run.pos);
    const std::string_view character = run.text.substr(run.pos, bytes);
    // A character that would pass the limit is left out whole, so a two-byte one is not cut in
    // half; it is still logged and consumed.
    if (run.ruby.reading.size() + bytes <= kMaxRubyReadingBytes) run.ruby.reading.append(character);
    if (HistoryIsOn())
        for (char b : character) AppendHistoryChar(b);
    run.pos += bytes;
}

void PutGlyph(TextRun& run) {
    TextWindow& w = TextWin();
    if (w.textMode == 0) Fatal("エラー", "textmodeが非表示設定なのに文字を書こうとしました。");
    // Done before the position check, because the pen still stands past the end of the full last
    // line.
    if (WrapPending()) WrapLine(run);
    CheckCellInsideWindow(run);
    const Cell cell = TakeCell(run);
    // The read position moves on before any automatic wait, so a text subroutine returns behind
    // this glyph and not onto it.
    run.pos += cell.consumed;
    for (char b : cell.shown) AppendHistoryChar(b);
    const uint32_t start = platform::TickCount();
    BlendCell(Screens().screen, RasteriseCell(run.font, cell.shown), run.x, run.y, TextColour(w), WindowShadow(w),
              true);
    run.unshownGlyphs = true;
    run.pageCleared = false;
    if (!run.AtOnce()) {
        ShowWhatWasDrawn(run);
        // Skipping to the page end drops the pause but still presents each glyph, unless the text
        // also appears at once.
        if (!w.skipToPageEnd) TypingPause(run, start);
    }
    w.lastGlyphColumn = w.column;
    w.lastGlyphLine = w.line;
    Along(run) += cell.halfAdvance ? w.xPitch / 2 : PitchAlong(w, w.verticalNow);
    ++w.column;
    // The break comes before the wait, so the wait is chosen by the line the next glyph will stand
    // on.
    BreakLineWhereDue(run);
    InsertAutomaticWait(run, cell);
}

// --- Inline codes ---

void SetSpeed(TextRun& run, int32_t speed) {
    TextWin().speed = speed;
    const bool instant = EffectiveSpeed(TextWin()) == 0;
    // Leaving instant mode: glyphs drawn so far must be presented now, since the coming ones are
    // shown one by one.
    if (run.instant && !instant) ShowWhatWasDrawn(run);
    run.instant = instant;
}

// "!d", "!w", "!s" and "!sd"; a '!' that starts none of them is a glyph.
void ExclamationCode(TextRun& run) {
    const char code = run.At(run.pos + 1);
    const size_t start = run.pos;
    run.pos += 2;
    // Tested before the number is read, because 'd' is no digit and "!sd" would otherwise fall
    // through to being a glyph.
    if (code == 's' && run.Current() == 'd') {
        ++run.pos;
        SetSpeed(run, TextWin().scriptDefaultSpeed);
        return;
    }
    const std::optional<int32_t> n = (code == 'd' || code == 'w' || code == 's') ? ReadNumber(run) : std::nullopt;
    if (!n) {
        // Back to the '!' itself, so it is drawn alone and the letters behind it are read as
        // ordinary text.
        run.pos = start;
        PutGlyph(run);
        return;
    }
    if (code == 's') SetSpeed(run, *n);
    else TimedWait(run, static_cast<uint32_t>(*n), code == 'd');
}

// Reads "#FF8000" as 0xFF8000, four bits to a digit. The position moves only after all digits
// pass, so a failed code draws just the '#' and the rest is read normally.
void ColourCode(TextRun& run) {
    uint32_t colour = 0;
    for (size_t i = 1; i <= kColourDigits; ++i) {
        const int32_t digit = HexValue(run.At(run.pos + i));
        if (digit < 0) {
            PutGlyph(run);  // not a colour: the '#' is text
            return;
        }
        colour = colour << 4 | static_cast<uint32_t>(digit);
    }
    run.pos += kColourDigits + 1;
    SetTextColour(TextWin(), colour);
}

void NumberedColourCode(TextRun& run) {
    ++run.pos;
    const std::optional<int32_t> n = ReadNumber(run);
    // ReadNumber holds huge numbers at the 32-bit maximum, so they fail here and do not wrap into
    // the table's range.
    if (!n || *n >= static_cast<int32_t>(kColourTableSize)) Fatal("エラー", "表示文中の&の色番号は0-255です。");
    SetTextColour(TextWin(), TextWin().colourTable[static_cast<size_t>(*n)]);
}

// Inside a ruby base the slash starts the reading. Anywhere else it must be the last byte, and it
// ends the run without the line feed EndOfText would add.
void SlashCode(TextRun& run) {
    if (run.ruby.stage == RubyStage::Base) {
        run.ruby.stage = RubyStage::Reading;
        if (HistoryIsOn()) AppendHistoryChar('/');
        ++run.pos;
        return;
    }
    if (run.pos + 1 < run.text.size()) Fatal("エラー", "表示文中の、/の次は改行文字でなければなりません。");
    run.ended = true;  // the next text line goes on where this one stops
}

struct RubyGroupText {
    int32_t baseCells = 0;
    int32_t readingCells = 0;
};

// Looks ahead for the '/' and a ')' behind it; without both, the '(' is ordinary text. Sizes are
// counted in cells, not bytes.
std::optional<RubyGroupText> MeasureRubyGroup(const TextRun& run) {
    const std::string_view rest = run.text.substr(run.pos + 1);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const size_t close = rest.find(')', slash + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return RubyGroupText{static_cast<int32_t>(SplitCells(rest.substr(0, slash), false).size()),
                         static_cast<int32_t>(SplitCells(rest.substr(slash + 1, close - slash - 1), false).size())};
}

// Makes room for a reading wider than its base and centres the base under it. With pitch and font
// 20, one base cell and six reading cells of 10, the spans are 20 and 60 and the surplus 40: the
// base starts 20 in, and CloseRuby adds the other 20, so the pen ends 60 further on.
void OpenRuby(TextRun& run) {
    const std::optional<RubyGroupText> group = MeasureRubyGroup(run);
    if (!group || run.ruby.stage != RubyStage::None) {
        PutGlyph(run);
        return;
    }
    const TextWindow& w = TextWin();
    const bool vertical = w.verticalNow;
    const RubySize size = RubySizeOf(w);
    const int64_t pitch = PitchAlong(w, vertical);
    const int64_t readingSpan = int64_t{group->readingCells} * (vertical ? size.height : size.width);
    const int64_t baseSpan = int64_t{group->baseCells} * pitch;
    const int64_t fontAlong = vertical ? w.fontHeight : w.fontWidth;
    const int64_t surplus = readingSpan > baseSpan ? readingSpan - int64_t{group->baseCells} * fontAlong : 0;
    const int64_t limit = pitch * CellsPerLine(w, vertical) + (vertical ? w.textTop : w.textLeft);
    // One pitch more than the group is asked for. With a limit of 200 and a pitch of 20, a
    // two-cell base with a short reading needs 60 and wraps from 140 on.
    const int64_t needed = surplus > 0 ? pitch + readingSpan : pitch * (int64_t{group->baseCells} + 1);
    // At column 0 the group stays, as a new line would give a too-wide group no more room. The
    // wrap must come before `start` is recorded below.
    if (needed + Along(run) >= limit && w.column != 0) WrapLine(run);
    run.ruby = {RubyStage::Base, {run.x, run.y}, static_cast<int32_t>(surplus),
                static_cast<int32_t>(std::max(baseSpan, readingSpan)), {}};
    Along(run) += static_cast<int32_t>(surplus / 2);
    if (HistoryIsOn()) AppendHistoryChar('(');
    ++run.pos;
}

void CloseRuby(TextRun& run) {
    TextWindow& w = TextWin();
    const RubyGroupState& ruby = run.ruby;
    DrawTextGlyphs(ruby.reading, {ruby.start.x, ruby.start.y, ruby.span, w.verticalNow}, true, TextColour(w));
    run.unshownGlyphs = true;
    if (!run.AtOnce()) ShowWhatWasDrawn(run);
    // The column takes up the extra width in whole cells: a surplus of 40 at pitch 20 adds 2. The
    // lower bound of 1 guards the division.
    w.column += ruby.surplus / std::max(1, PitchAlong(w, w.verticalNow));
    Along(run) += ruby.surplus / 2;
    if (HistoryIsOn()) AppendHistoryChar(')');
    // Comes last, because `ruby` above refers to this very state.
    run.ruby = {};
    ++run.pos;
}

std::string ButtonLabel(const TextRun& run) {
    std::string_view rest = run.text.substr(run.pos);
    // Without a '>' the label runs to the end of the text.
    rest = rest.substr(0, rest.find('>'));
    std::string label(kTextButtonLabelSize, '\0');
    label.resize(CopyTextBounded(label, rest));
    return label;
}

void OpenTextButton(TextRun& run) {
    if (run.openButton) {
        PutGlyph(run);
        return;
    }
    TextWindow& w = TextWin();
    ++run.pos;
    const std::optional<int32_t> number = ReadNumber(run);
    // A number in the text wins and also restarts the count: after "<5" the next unnumbered button
    // gets 6.
    const int32_t id = number ? *number
                              : (w.nextTextButtonId == kTakeTextButtonStart ? w.textButtonStart : w.nextTextButtonId);
    w.nextTextButtonId = id + 1;
    if (TextButtons().entries.size() >= kMaxTextButtons) Fatal("エラー", "テキストボタンが多すぎます。");
    // Kept in the run until '>' supplies the right end, so a button that is never closed is not
    // registered.
    run.openButton = TextButton{id, run.x, run.y, 0, ButtonLabel(run), {}};
    run.colourBeforeButton = TextColour(w);
    SetTextColour(w, w.linkColour);
}

void CloseTextButton(TextRun& run) {
    TextWindow& w = TextWin();
    TextButton button = std::move(*run.openButton);
    run.openButton.reset();
    button.endX = run.x - 1;
    // If the line wrapped right after the label, the pen is back at the left edge; the button then
    // ends at the line's right edge, such as 20 * 25 + 10 - 1 = 509.
    if (button.endX < w.textLeft) button.endX = w.xPitch * w.charsPerLine + w.textLeft - 1;
    TextButtons().entries.push_back(std::move(button));
    SetTextColour(w, run.colourBeforeButton);
    ++run.pos;
}

void Underscore(TextRun& run) {
    run.suppressAutoWait = true;
    ++run.pos;
    if (TextWin().englishMode) {
        // In English mode the underscore makes the next character plain text, even a wait mark.
        if (run.Current() != '\0') PutGlyph(run);
        return;
    }
    // Here a wait mark right behind the underscore is consumed without waiting.
    if (run.Current() == '@' || run.Current() == '\\') ++run.pos;
}

void EndOfText(TextRun& run) {
    // No line feed after a fresh page, at a line's start or with a wrap pending; each of these
    // would leave an unwanted blank line.
    if (!run.pageCleared && TextWin().column != 0 && !WrapPending()) TextLineFeed();
    run.ended = true;
}

void ClickMark(TextRun& run, WaitKind kind) {
    ++run.pos;
    TextWait(run, kind, Script().position);
}

// Only tabs, wait marks and the underscore are codes here; spaces, '!', '#' and brackets are
// drawn.
void EnglishStep(TextRun& run) {
    switch (run.Current()) {
        case '\0': EndOfText(run); return;
        case '\t': ++run.pos; return;
        case '@': ClickMark(run, WaitKind::Click); return;
        case '\\': ClickMark(run, WaitKind::Page); return;
        case '_': Underscore(run); return;
        default: PutGlyph(run); return;
    }
}

// Each path must move the read position or set `ended`, or the loop in PutTextLine would not
// finish.
void Step(TextRun& run) {
    if (TextWin().englishMode) {
        EnglishStep(run);
        return;
    }
    const bool reading = run.ruby.stage == RubyStage::Reading;
    // Inside a reading every other character is collected as it stands, so codes have no effect
    // there.
    if (reading && run.Current() != ')' && run.Current() != '\0') {
        CollectReadingByte(run);
        return;
    }
    switch (run.Current()) {
        case '\0': EndOfText(run); return;
        case '\t':
        case ' ': ++run.pos; return;
        case '!': ExclamationCode(run); return;
        case '#': ColourCode(run); return;
        case '&': NumberedColourCode(run); return;
        case '(':
            if (run.rubyOn && !reading) OpenRuby(run);
            else PutGlyph(run);
            return;
        case ')':
            if (reading) CloseRuby(run);
            else PutGlyph(run);
            return;
        case '/': SlashCode(run); return;
        case '<': OpenTextButton(run); return;
        case '>':
            if (run.openButton) CloseTextButton(run);
            else PutGlyph(run);
            return;
        case '@': ClickMark(run, WaitKind::Click); return;
        case '\\': ClickMark(run, WaitKind::Page); return;
        case '_': Underscore(run); return;
        case '{': run.pos += ApplyInlineAssignments(run.text.substr(run.pos)); return;
        default: PutGlyph(run); return;
    }
}

void ShowWindowWithEffect(const TextWindow& w) {
    // Set before composing, so that the new picture already contains the window the transition
    // brings on.
    Composition().textWindowShown = true;
    ComposeScreen(nullptr);
    const ScreenRect area = ShownWindowArea(w);
    RunTransition(w.windowEffectImage, w.windowEffect, w.windowEffectTime, &area);
}

// In debug mode the title follows the script, or reads "---" while text is skipped.
void ShowDebugTitle() {
    if (!Engine().debugFlag) return;
    if (Interpreter().skipMode || IsSkipKeyDown()) platform::SetMainWindowTitle("---");
    else ShowDebugPosition();
}

}  // namespace

void PutTextLine(std::string_view text) {
    TextWindow& w = TextWin();
    w.textAbort = false;
    // At the top of a page a requested direction can take hold at once; this must precede the font
    // and the pen, which depend on it.
    if (w.column == 0 && w.line == 0) w.verticalNow = w.verticalRequested;
    ShowDebugTitle();
    TextRun run;
    run.text = text;
    run.rubyOn = RubyIsOn(w, text);
    // Counts two bytes to a character, so 10 bytes make 5.
    ClickWait().messageCharacters = static_cast<int32_t>(text.size() / 2);
    ScreenRect clip;
    // With no visible part of the window the whole line is passed over, its codes and waits
    // included.
    if (!VisibleWindowRect(w, clip)) return;
    if (!Composition().textWindowShown) ShowWindowWithEffect(w);
    run.font = WindowFont(w);
    run.instant = EffectiveSpeed(w) == 0;
    PlaceAtCursor(run);
    while (!run.ended) Step(run);
    // Text that appeared at once and met no wait at its end is presented here.
    if (run.AtOnce()) ShowWhatWasDrawn(run);
}

}  // namespace zent
