#pragma once
// A headless window under the virtual clock with a small text window, a procedure that clicks
// every click wait and records it, and the helpers the text tests share.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/app/interpreter.h"
#include "host/app/startup.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/app_context.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/call_stack.h"
#include "host/core/script/script_text.h"
#include "host/core/state/history_log.h"
#include "host/core/state/input_state.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/composition/text_layer.h"
#include "host/graphics/text/text_buttons.h"
#include "host/graphics/text/text_drawing.h"
#include "host/graphics/text/text_window.h"
#include "host/interaction/put_text.h"
#include "host/interaction/waits.h"
#include "platform/system/clock.h"
#include "platform/system/codepage.h"
#include "platform/system/program_exit.h"
#include "platform/window/window.h"
#include "tests/support/small_text_window.h"

namespace zent::test::textwin {

// One click wait as the player met it: the character before it, where that character was
// drawn, and the cursor the wait showed.
struct WaitRecord {
    std::string cell;  // UTF-8
    int32_t column = 0;
    int32_t line = 0;
    int32_t kind = 0;  // kLineEndCursor or kPageEndCursor

    bool operator==(const WaitRecord&) const = default;
};

inline void PrintTo(const WaitRecord& r, std::ostream* os) {
    *os << "{" << r.cell << ", " << r.column << ", " << r.line << ", " << r.kind << "}";
}

struct TextTestState {
    std::vector<WaitRecord> waits;
    bool clickInFlight = false;  // a click for the current wait is on its way
    uint32_t clickSentAt = 0;
    bool autoClick = true;
    uint32_t clickAt = 0;  // 0: none; else the clock when one click comes
    std::string fatalCaption;  // UTF-8
    std::string fatalText;
};

inline TextTestState& TextTest() {
    static TextTestState state;
    return state;
}

constexpr uint32_t kPollTimer = 77;
constexpr uint32_t kPollMs = 2;

inline std::string LastCharacter(const std::string& cp932) {
    if (cp932.size() >= 2 && platform::IsSjisLeadByte(static_cast<unsigned char>(cp932[cp932.size() - 2])))
        return platform::Cp932ToUtf8(cp932.substr(cp932.size() - 2));
    return cp932.empty() ? "" : platform::Cp932ToUtf8(cp932.substr(cp932.size() - 1));
}

inline void Click() { platform::InjectInput({platform::msg::LButtonUp, 0, platform::MakePointParam(5, 5)}); }

inline void Poll() {
    TextTestState& state = TextTest();
    if (state.clickAt != 0 && platform::ClockReached(platform::TickCount(), state.clickAt)) {
        state.clickAt = 0;
        Click();
    }
    const ClickWaitState& wait = ClickWait();
    if (!state.autoClick || wait.cursorKind == kNoClickCursor) return;
    const uint32_t now = platform::TickCount();
    if (state.clickInFlight) {
        // The wait drops the clicks queued when it began: a click that never arrived goes again.
        if (now - state.clickSentAt > 5 * kPollMs) {
            state.clickSentAt = now;
            Click();
        }
        return;
    }
    const TextWindow& w = TextWin();
    state.waits.push_back({LastCharacter(CurrentHistoryLine()), w.lastGlyphColumn, w.lastGlyphLine, wait.cursorKind});
    state.clickInFlight = true;
    state.clickSentAt = now;
    Click();
}

inline intptr_t TextTestProcedure(const platform::Message& message) {
    if (message.id == platform::msg::Timer && message.wParam == kPollTimer) {
        Poll();
        return 0;
    }
    if (message.id == platform::msg::LButtonUp) TextTest().clickInFlight = false;
    if (message.id == platform::msg::Destroy) return 0;
    return MainWndProc(message);
}

inline void RecordFatal(std::string_view caption, std::string_view text) {
    TextTest().fatalCaption = platform::Cp932ToUtf8(caption);
    TextTest().fatalText = platform::Cp932ToUtf8(text);
}

inline std::string Sj(std::string_view utf8) { return platform::Utf8ToCp932(utf8); }

class TextWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(platform::InitDisplay(true));
        platform::UseVirtualClock(true);
    }

    void SetUp() override {
        Screen() = ScreenGeometry{};
        platform::CreateMainWindow(Screen().width, Screen().height, TextTestProcedure);
        platform::SetTimer(kPollTimer, kPollMs);
        while (platform::ProcessOneMessage()) {
        }
        RecreateScreenSurfaces();
        Composition() = CompositionState{};
        ResetTextWindow();
        InstallTextRenderers();
        TextButtons().entries.clear();
        FlushHistoryLine();
        Input() = PlayerInput{};
        Interpreter().skipMode = false;
        Dispatcher().resetRequested = false;
        Calls() = CallStack{};
        ClickWait().cursorKind = kNoClickCursor;
        TextTest() = TextTestState{};
        SetFatalErrorObserver(RecordFatal);
        InstallScriptText("*start\nend\n");
        BuildLabelTable();
        UseSmallWindow(10, 4);
    }

    void TearDown() override {
        SetFatalErrorObserver(nullptr);
        platform::KillTimer(kPollTimer);
        Composition() = CompositionState{};
        ResetHistoryLog();  // the lookback tests start from an empty history
    }

    // A white window (the picture under it stays) with 16-pixel letters on an 18 x 20 grid.
    static void UseSmallWindow(int32_t charsPerLine, int32_t lines) {
        TextWindow& w = TextWin();
        zent_test::UseSmallWhiteWindow(w, charsPerLine, lines, Screen().width, Screen().height);
        w.windowEffect = 1;
    }

    static void Put(std::string_view utf8) { PutTextLine(Sj(utf8)); }

    // Runs `action`, which must end in a fatal error; returns its text (UTF-8).
    template <typename Action>
    static std::string FatalTextOf(Action action) {
        try {
            action();
        } catch (const platform::ProgramExit&) {
            return TextTest().fatalText;
        }
        ADD_FAILURE() << "no fatal error";
        return {};
    }
};

}  // namespace zent::test::textwin
