/*
 * Checks the plugin's commands that reach the system: colour and file dialogs, locale, command
 * line and dropped files. ParseColourList is tested directly as text in, colours out, while the
 * commands go through Run. Commands that open a dialog use RunCancelled, which queues the cancel
 * before the command starts.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "fennick/colour_list.h"
#include "tests/fennick/fennick_fixture.h"
#include "tests/support/scripted_lines.h"

namespace fennick_test {
namespace {

using fennick::ParseColourList;
class SystemCommands : public FennickTest {
protected:
    // The player cancels the dialog the command opens.
    static Outcome RunCancelled(const std::string& command, const std::string& oldText = "old") {
        // The answer must be scheduled before Run, which does not come back until the dialog is
        // closed.
        zent_test::LimitRunTime(60000);
        zent_test::ScheduleLines({{10, "answer cancel"}});
        const Outcome out = Run(command, oldText);
        zent_test::EndRunTimeLimit();
        return out;
    }
};

TEST(ColourList, ColoursFollowEachOtherWithAtMostOneComma) {
    const fennick::ColourDialogColours none = ParseColourList("");
    EXPECT_EQ(none.initial, 0u);
    EXPECT_EQ(none.custom[1], 0xFF0000u);

    const fennick::ColourDialogColours two = ParseColourList("#FF8000,#0a80fF");
    EXPECT_EQ(two.initial, 0x0080FFu);  // red in the low byte
    EXPECT_EQ(two.custom[0], 0xFF800Au);
    EXPECT_EQ(two.custom[1], 0xFF0000u) << "the other custom colours keep their defaults";

    EXPECT_EQ(ParseColourList("#FF8000#00FF00").custom[0], 0x00FF00u) << "the comma is optional";
    EXPECT_EQ(ParseColourList(" #FF8000").initial, 0u);
    EXPECT_EQ(ParseColourList("#FF8000, #00FF00").custom[0], 0u) << "a blank ends the list";
    // Six hex digits are required: a G among them, or only four digits, leaves the initial colour
    // at 0.
    EXPECT_EQ(ParseColourList("#FF80G0").initial, 0u);
    EXPECT_EQ(ParseColourList("#FF80").initial, 0u);
}

TEST(ColourList, SeventeenColoursAtMost) {
    std::string text;  // colour i has red i
    for (int i = 0; i < 18; ++i) {
        // Eight characters, as in #010000 with its comma, plus the closing zero.
        char colour[9];
        std::snprintf(colour, sizeof colour, "#%02X0000,", i);
        text += colour;
    }
    const fennick::ColourDialogColours colours = ParseColourList(text);
    EXPECT_EQ(colours.initial, 0u);
    EXPECT_EQ(colours.custom[0], 1u);
    // Colour 0 is the initial one, so colours 1 to 16 fill custom[0] to custom[15], and colour 17
    // has no place left.
    EXPECT_EQ(colours.custom[15], 16u) << "the eighteenth colour is ignored";
}

TEST_F(SystemCommands, CancelledChoosecolorEndsOnTheInitialColourInLowerCase) {
    EXPECT_EQ(RunCancelled("choosecolor").text, "#000000");
    // Cancelling hands back the initial colour as text, so FF8000 returns as ff8000.
    EXPECT_EQ(RunCancelled("choosecolor,#FF8000").text, "#ff8000");
    EXPECT_EQ(RunCancelled("choosecolor, #FF8000").text, "#000000");
    EXPECT_EQ(RunCancelled("choosecolor,#0A80FF,#123456").value, -99) << "the number result is not touched";
}

TEST_F(SystemCommands, CancelledOpenfileAnswersOneAndKeepsTheName) {
    const Outcome out = RunCancelled("openfile", "start.txt");
    EXPECT_EQ(out.value, 1);
    EXPECT_EQ(out.text, "start.txt");
}

TEST_F(SystemCommands, SetlocaleAnswersOneWhetherTheLocaleExistsOrNot) {
    // Setting C first gives the unknown locale below a definite state to leave alone, since the
    // locale belongs to the whole process.
    EXPECT_EQ(Run("setlocale,C").value, 1);
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    EXPECT_EQ(Run("setlocale,Japanese_Japan.932").value, 1);
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C") << "an unknown locale changes nothing";
}

TEST_F(SystemCommands, GetcommandlineNamesThisProgram) {
    const std::string text = Run("getcommandline").text;
    EXPECT_NE(text.find("fennick_tests"), std::string::npos) << text;
}

TEST_F(SystemCommands, DropfileStoresTheFlagBeforeAnyWindow) {
    // No window is made in this test, so the flag has to be kept in State() and not in a window.
    Run("dropfile,1");
    EXPECT_EQ(fennick::State().acceptDroppedFiles, 1);
    Run("dropfile,0");
    EXPECT_EQ(fennick::State().acceptDroppedFiles, 0);
}

}  // namespace
}  // namespace fennick_test
