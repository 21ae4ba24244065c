/*
 * Checks the slot list for saving and loading, the yes/no question and the slot labels. The labels
 * are compared directly, while the menus run on a headless window. A menu call does not return
 * until it is answered, so each test first queues its input with After, and the virtual clock
 * delivers it while the menu waits. Slot files live in a temporary folder that the fixture empties
 * before a test and removes after it. The table tests call SetUp and TearDown themselves for each
 * case, so no case sees another's files or leftover input.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "host/core/dispatch/dispatcher.h"
#include "host/core/dispatch/interpreter_state.h"
#include "host/core/engine/app_context.h"
#include "host/core/state/input_state.h"
#include "host/core/state/menu_commands.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/text/text_drawing.h"
#include "host/graphics/text/text_window.h"
#include "host/interaction/selection_menu.h"
#include "host/menus/save_load_menu.h"
#include "host/menus/system_menu.h"
#include "host/storage/save_folder.h"
#include "platform/system/clock.h"
#include "platform/system/codepage.h"
#include "platform/window/window.h"
#include "tests/interaction/menu_input.h"
#include "tests/support/virtual_clock.h"

namespace zent::test {
namespace {

// The literals here are UTF-8 while the menus work in CP932, so inputs pass through this and
// results are turned back before they are compared.
std::string Cp932(const char* utf8) { return platform::Utf8ToCp932(utf8); }

struct LabelCase {
    const char* name;
    // Counted from 1, as the player sees it, unlike the indexes SaveLoadMenu returns, which start
    // at 0.
    int32_t slot;
    int32_t count;
    std::optional<platform::CalendarTime> written;
    const char* utf8Label;
};

TEST(SlotLabelTest, FullWidthNumbersBlanksAndDashes) {
    const platform::CalendarTime earlyMorning{2024, 1, 3, 9, 5, 0};
    const platform::CalendarTime lateInTheYear{2024, 12, 25, 23, 59, 0};
    // The date part is twelve full-width characters: one-digit months, days and hours are padded
    // with a blank and minutes with a zero, so 9:05 on 3 January is as wide as the twelve dashes
    // of a slot without a file. The slot number is padded only when the count has two digits: slot
    // 9 of 10 gets a blank, slot 3 of 9 does not.
    const LabelCase cases[] = {
        {"a one-digit slot among more than nine gets a leading blank", 3, 12, earlyMorning,
         "しおり　３　　１月　３日　９時０５分"},
        {"with nine slots it has none", 3, 9, earlyMorning, "しおり３　　１月　３日　９時０５分"},
        {"a two-digit slot never has one", 12, 12, lateInTheYear, "しおり１２　１２月２５日２３時５９分"},
        {"a slot without a file shows dashes", 10, 20, std::nullopt, "しおり１０　－－－－－－－－－－－－"},
        {"ten slots: slot 9 is blank-padded", 9, 10, std::nullopt, "しおり　９　－－－－－－－－－－－－"},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::Cp932ToUtf8(SlotLabel(c.slot, c.count, Cp932("しおり"), c.written)), c.utf8Label);
    }
}

// --- The menus on the screen, answered by injected input under the virtual clock ---

constexpr uint32_t kGiveUpMs = 2000;

class SaveLoadMenuTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(platform::InitDisplay(true));
        zent_test::UseVirtualClock();
        OpenMenuTestScreen(MenuTestWindowProcedure);
    }

    // The window goes when a case closes it; the next test gets a new one.
    void SetUp() override {
        if (!platform::MainWindowExists()) OpenMenuTestScreen(MenuTestWindowProcedure);
        ResetMenuTestScreen();
        // The defaults go in first, as they would overwrite the count. Three slots give the row
        // positions the clicks below aim at.
        SaveMenu() = SaveMenuSettings{};
        SaveMenu().slotCount = 3;
        // The process id keeps test processes that run side by side out of each other's folder.
        folder_ = std::filesystem::temp_directory_path() / ("zent-slots-" + std::to_string(::getpid()));
        // A run cut short under the same id may have left files, and a stray one would make an
        // empty slot count as written.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        SaveFolder().folder = folder_.string();
    }

    void TearDown() override {
        zent_test::ForgetTimedActions();  // a case's give-up would end whatever runs next
        SaveFolder() = {};
        std::filesystem::remove_all(folder_);
    }

    // File names count slots from 1, so WriteSlot(2) makes save2.dat, which the menu reports as
    // index 1. A file of no bytes is enough for load mode to take the slot. A failed ASSERT leaves
    // only this helper, not the calling test.
    void WriteSlot(int slot) const {
        FILE* f = std::fopen((folder_ / ("save" + std::to_string(slot) + ".dat")).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }

    std::filesystem::path folder_;
};

// Three slots over the 640 x 480 screen with the default 26 x 28 pitches: the title at y 184,
// the slots at y 240, 268 and 296 from x 99 (34-byte labels, 442 pixels wide).
struct SlotCase {
    const char* name;
    bool saveMode;
    // Runs while the menu is already waiting; a second step is queued from inside it, so it
    // follows the first.
    std::function<void()> input;
    int32_t result;
};

TEST_F(SaveLoadMenuTest, SlotListAnswers) {
    // Rows are 28 pixels high: y 250 hits the first slot (240 to 267), 270 and 275 the second, 300
    // the third, and 230 lies above them. x 110 is just inside the left edge at 99.
    const SlotCase cases[] = {
        {"save mode takes an empty slot", true, [] { ClickAt(320, 250); }, 0},
        {"load mode takes a slot with a file", false, [] { ClickAt(110, 270); }, 1},
        {"load mode refuses an empty slot and waits on",
         false,
         [] {
             ClickAt(320, 250);
             After(50, [] { ClickAt(320, 275); });
         },
         1},
        {"a click between the title and the slots is no choice",
         true,
         [] {
             ClickAt(320, 230);
             After(50, [] { ClickAt(320, 300); });
         },
         2},
        {"DOWN from no slot goes to the first, RETURN takes it",
         true,
         [] {
             PressKey(platform::vk::Down);
             After(60, [] { platform::InjectInput({platform::msg::Char, '\r', 0}); });
         },
         0},
        {"UP from no slot goes round to the last",
         true,
         [] {
             PressKey(platform::vk::Up);
             After(60, [] { platform::InjectInput({platform::msg::Char, '\r', 0}); });
         },
         2},
        {"a right click backs out", true, RightClick, kNoSlotChosen},
        {"ESC backs out", false, [] { PressKey(platform::vk::Escape); }, kNoSlotChosen},
        {"closing the window backs out", true, [] { platform::PostMessage(platform::msg::Close); }, kNoSlotChosen},
    };
    for (const SlotCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // With only this slot written, load mode must refuse index 0 and accept index 1.
        WriteSlot(2);
        After(50, c.input);
        After(kGiveUpMs, [] { Input().ending = true; });  // a missed click fails instead of hanging
        std::string label;
        EXPECT_EQ(SaveLoadMenu(c.saveMode, label), c.result);
        static const char* const kLabels[] = {"しおり１", "しおり２", "しおり３"};
        // Relies on kNoSlotChosen being negative, which would otherwise index kLabels. The label
        // handed back is the name and number alone, without the date.
        if (c.result >= 0) {
            EXPECT_EQ(platform::Cp932ToUtf8(label), kLabels[c.result]);
        }
        // The framework's own TearDown still follows the last case; removing a folder that is
        // already gone is no error.
        TearDown();
    }
}

// The answers sit at y 268: "はい　" from x 216, "いいえ" from x 372, each 78 pixels wide.
TEST_F(SaveLoadMenuTest, YesNoAnswers) {
    // Yes covers x 216 to 293 and no x 372 to 449, so 449 is the last pixel of no and 320 falls in
    // the gap.
    const struct {
        const char* name;
        std::function<void()> input;
        int32_t result;
    } cases[] = {
        {"a click on yes", [] { ClickAt(220, 280); }, kAnswerYes},
        {"a click on no", [] { ClickAt(449, 290); }, kAnswerNo},
        {"a click between them is no answer",
         [] {
             ClickAt(320, 280);
             After(50, [] { ClickAt(400, 280); });
         },
         kAnswerNo},
        {"RIGHT from no answer goes to yes",
         [] {
             PressKey(platform::vk::Right);
             After(60, [] { platform::InjectInput({platform::msg::Char, '\r', 0}); });
         },
         kAnswerYes},
        {"a right click cancels", RightClick, kAnswerCancelled},
        {"a reset from the window menu cancels", [] { platform::PostMessage(platform::msg::Command, menu_command::Reset); }, kAnswerCancelled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        After(50, c.input);
        After(kGiveUpMs, [] { Input().ending = true; });
        EXPECT_EQ(YesNoMenu(Cp932("終了します。よろしいですか？")), c.result);
        TearDown();
    }
}

TEST_F(SaveLoadMenuTest, YesNoSwitchesSkipModeOff) {
    // Set first so that the check below can fail; the answer the click gives is ignored.
    Interpreter().skipMode = true;
    After(50, [] { ClickAt(220, 280); });
    YesNoMenu(Cp932("？"));
    EXPECT_FALSE(Interpreter().skipMode);
}

}  // namespace
}  // namespace zent::test
