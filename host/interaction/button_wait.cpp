/*
 * Waits over the sprite-button list and the text buttons and turns whatever ends the wait into one
 * number. ButtonWait keeps the state of the run in a ButtonWaitRun, lets StartWait set the scene,
 * then calls RunPass about once a millisecond until a step yields a code; an empty optional means
 * that the wait goes on. A pass checks modes, skipping and time limits first, then handles one
 * window message and looks at pointer, keys, clicks and wheel. The hovered index links the steps:
 * FollowPointer changes it, and the click and mouse-over steps read it.
 */
#include <algorithm>

#include "host/core/dispatch/interpreter_state.h"
#include "host/core/state/history_log.h"
#include "host/core/state/input_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/surfaces/sprite_tables.h"
#include "host/graphics/text/text_buttons.h"
#include "host/graphics/text/text_drawing.h"
#include "host/graphics/text/text_line.h"
#include "host/graphics/transitions/transitions.h"
#include "host/interaction/button_table.h"
#include "host/interaction/button_wait_run.h"
#include "host/interaction/button_waits.h"
#include "host/interaction/text_button_look.h"
#include "host/interaction/waits.h"
#include "host/sound/sound_services.h"
#include "host/sound/volumes.h"
#include "platform/system/clock.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"

namespace zent {
namespace {

ButtonDefinitions& Defs() { return ButtonList().defs; }
ButtonWaitSwitches& Switches() { return ButtonList().switches; }

// A select wait outranks the text-wait flag: with both set, skip mode, auto mode and timed clicks
// cannot end the wait.
bool IsTextWait() { return ButtonList().textWait && !ButtonList().selectWait; }

void SwitchModesOff() {
    Input().autoMode = false;
    Interpreter().skipMode = false;
}

// Emptied at the start so that a button release or a typed character from before the wait is not
// taken as an answer to it.
void DropQueuedReleasesAndCharacters() {
    for (uint32_t id :
         {platform::msg::LButtonUp, platform::msg::RButtonUp, platform::msg::MButtonUp, platform::msg::Char})
        while (platform::RemoveMessage(id, id)) {
        }
}

// ---- looks ----

void ShowSpriteCellNow(int sprite, int32_t cell) {
    Sprites().surfaces[static_cast<size_t>(sprite)].cell = ExistingCell(sprite, cell);
    Sprites().visible[static_cast<size_t>(sprite)] = 1;
}

void RunDefaultExtendedSpec() { ExecButtonSpec(Defs().defaultExtendedSpec); }

// Puts back the normal look. How that is done depends on the kind: sprites return to cell 0,
// custom choices are redrawn in the second colour, and plain buttons are copied back from a
// picture.
void LeaveListButton(const ListButton& button) {
    const std::optional<int> sprite = SpriteOf(button);
    switch (KindOf(button)) {
    case ListButtonKind::Extended:
        ShowSpriteCellNow(*sprite, 0);
        RunDefaultExtendedSpec();
        InvalidateSprite(*sprite);
        // Shown only after the default spec has run, so the button and the sprites that the spec
        // touched change together.
        ShowDirtyArea();
        break;
    case ListButtonKind::Sprite:
        ShowSpriteCellNow(*sprite, 0);
        InvalidateSprite(*sprite);
        ShowDirtyArea();
        break;
    case ListButtonKind::CustomChoice:
        DrawTextLine(button.left, button.top, button.choiceText, Switches().selectColours.second);
        break;
    case ListButtonKind::Plain:
        // The area comes back from the new picture at the button's own place; the hovered look
        // came from the button image at sourceX and sourceY.
        SurfaceBltFrom(Screens().screen, button.left, button.top, button.width, button.height, Screens().newPicture,
                       button.left, button.top);
        ShowScreenSurface();
        break;
    }
}

void EnterListButton(const ListButton& button) {
    const std::optional<int> sprite = SpriteOf(button);
    switch (KindOf(button)) {
    case ListButtonKind::Extended:
        // A sprite with a single cell has no hover cell, so it is only made visible.
        if (Sprites().surfaces[static_cast<size_t>(*sprite)].cellCount > 1)
            ShowSpriteCellNow(*sprite, 1);
        else
            Sprites().visible[static_cast<size_t>(*sprite)] = 1;
        InvalidateSprite(*sprite);
        // The default spec goes first, so that the button's own spec has the last word where both
        // touch the same sprite.
        RunDefaultExtendedSpec();
        ExecButtonSpec(button.spec);
        ShowDirtyArea();
        break;
    case ListButtonKind::Sprite:
        ShowSpriteCellNow(*sprite, 1);
        InvalidateSprite(*sprite);
        ShowDirtyArea();
        break;
    case ListButtonKind::CustomChoice:
        DrawTextLine(button.left, button.top, button.choiceText, Switches().selectColours.first);
        break;
    case ListButtonKind::Plain:
        SurfaceBltFrom(Screens().screen, button.left, button.top, button.width, button.height, ButtonList().image,
                       button.sourceX, button.sourceY);
        ShowScreenSurface();
        break;
    }
}

// An index of -1 is fine here and in EnterButton: both lookups find nothing and no look changes.
void LeaveButton(const ButtonWaitRun& run, int32_t index) {
    if (const ListButton* button = SpriteEntryAt(index)) {
        LeaveListButton(*button);
        return;
    }
    const int32_t j = TextButtonAt(run, index);
    if (j < 0) return;
    DrawTextButton(j, false);
    // Only a run with an extended button or a text button with a spec needs the default state
    // restored.
    if (!run.anyExtended) return;
    RunDefaultExtendedSpec();
    ShowDirtyArea();
}

void EnterButton(const ButtonWaitRun& run, int32_t index) {
    if (const ListButton* button = SpriteEntryAt(index)) {
        EnterListButton(*button);
        return;
    }
    const int32_t j = TextButtonAt(run, index);
    if (j < 0) return;
    DrawTextButton(j, true);
    // A copy, so the text stays whole whatever the specs run below do to the text buttons.
    const std::string spec = TextButtons().entries[static_cast<size_t>(j)].spec;
    if (spec.empty()) return;
    RunDefaultExtendedSpec();
    ExecButtonSpec(spec);
    ShowDirtyArea();
}

// Every button in its normal look, whatever an earlier wait left hovered.
void ShowNormalLooks(ButtonWaitRun& run) {
    SpriteTable& sprites = Sprites();
    for (const ListButton& button : Defs().entries) {
        const std::optional<int> sprite = SpriteOf(button);
        if (!sprite) continue;
        // Noted before the skip below, because a button that already looks normal still counts.
        run.anyExtended |= KindOf(button) == ListButtonKind::Extended;
        const size_t n = static_cast<size_t>(*sprite);
        // Sprites already visible in cell 0 are not marked for redrawing.
        if (sprites.visible[n] && sprites.surfaces[n].cell == 0) continue;
        sprites.surfaces[n].cell = 0;
        sprites.visible[n] = 1;
        InvalidateSprite(*sprite);
    }
    for (int32_t j = 0; j < run.textCount; ++j) {
        DrawTextButton(j, false);
        run.anyExtended |= !TextButtons().entries[static_cast<size_t>(j)].spec.empty();
    }
    // Runs once, after all buttons have their normal look, so its effect is not overdrawn by them.
    if (run.anyExtended) RunDefaultExtendedSpec();
    ShowDirtyArea();
}

void DrawCustomChoices(ButtonWaitRun& run) {
    for (const ListButton& button : Defs().entries) {
        if (KindOf(button) != ListButtonKind::CustomChoice) continue;
        DrawTextLine(button.left, button.top, button.choiceText, Switches().selectColours.second);
        // Remembered so that the end of the wait knows there is choice text to clear.
        run.choicesPresent = true;
    }
}

// ---- hit test ----

bool Inside(int64_t low, int64_t value, int64_t high) { return low < value && value < high; }

// A button whose end lies left of its start runs on into the next line and is tested as two boxes,
// borders excluded. With textLeft 10, 20 characters of pitch 24, startX 400, endX 100, startY 50
// and yPitch 30, the line ends at 490: x 401 to 489 hits for y 51 to 79, and x 11 to 99 for y 81
// to 109.
bool TextButtonHit(const TextButton& button, int x, int y) {
    const TextWindow& window = TextWin();
    const int64_t pitch = window.yPitch;
    const int64_t lineY = button.startY;
    if (button.endX >= button.startX) return Inside(button.startX, x, button.endX) && Inside(lineY, y, lineY + pitch);
    const int64_t lineEnd = window.textLeft + int64_t{window.charsPerLine} * window.xPitch;
    return (Inside(button.startX, x, lineEnd) && Inside(lineY, y, lineY + pitch)) ||
           (Inside(window.textLeft, x, button.endX) && Inside(lineY + pitch, y, lineY + 2 * pitch));
}

bool ListButtonHit(const ListButton& button, int x, int y) {
    // Buttons numbered up to the mask value do not react to the pointer at all.
    if (button.number <= Defs().maskValue) return false;
    // The borders belong to the button here, unlike those of a text button.
    if (x < button.left || x > button.right || y < button.top || y > button.bottom) return false;
    const std::optional<int> sprite = SpriteOf(button);
    // With transparent buttons on, a sprite button is hit only where its picture is opaque;
    // buttons without a sprite keep their whole rectangle.
    if (!Switches().transparentButtons || !sprite) return true;
    return !SurfaceIsTransparentAt(Sprites().surfaces[static_cast<size_t>(*sprite)], x - button.left, y - button.top);
}

// The last hit wins; a text button wins over the sprite list.
int32_t HitTest(const ButtonWaitRun& run, int x, int y) {
    const std::vector<ListButton>& entries = Defs().entries;
    int32_t hit = -1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (ListButtonHit(entries[i], x, y)) hit = static_cast<int32_t>(i);
    const std::vector<TextButton>& texts = TextButtons().entries;
    // The count was fixed at the start of the wait, so the present size is checked too in case the
    // table has shrunk since.
    for (int32_t j = 0; j < run.textCount && static_cast<size_t>(j) < texts.size(); ++j) {
        const TextButton& button = texts[static_cast<size_t>(j)];
        // Text buttons are numbered behind the list: with 5 entries, text button 2 has the index
        // 7. TextButtonAt reverses this.
        if (button.id > Defs().maskValue && TextButtonHit(button, x, y)) hit = static_cast<int32_t>(entries.size()) + j;
    }
    return hit;
}

// ---- ends ----

void RecordTimeTaken(const ButtonWaitRun& run) {
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32 ms. A span too long for 31 bits turns negative and is recorded as 1.
    const int32_t taken = static_cast<int32_t>(platform::TickCount() - run.start);
    ButtonList().lastWaitMs = taken < 0 ? 1 : taken;
}

// A choice made on a custom-choice screen takes the text it was made on away.
void EndCustomChoiceText(const ButtonWaitRun& run) {
    if (!run.choicesPresent || ButtonList().selectWait) return;
    ClearTextWindow();
    FlushHistoryLine();
}

// The flag `any` tells a chosen button from none, which the number alone cannot do, since a button
// may carry the number 0.
struct Chosen {
    int32_t number = button_code::kNothing;
    int32_t textButton = kNoTextButtonChosen;
    bool any = false;
};

// Read before the text window is cleared: clearing it empties the text buttons.
Chosen HoveredButton(const ButtonWaitRun& run) {
    if (const ListButton* button = SpriteEntryAt(run.hovered)) return {button->number, kNoTextButtonChosen, true};
    const int32_t j = TextButtonAt(run, run.hovered);
    if (j < 0) return {};
    return {TextButtons().entries[static_cast<size_t>(j)].id, j, true};
}

int32_t ReportChosen(const Chosen& chosen) {
    // For other choices the field keeps the "none" that StartWait put there.
    if (chosen.textButton != kNoTextButtonChosen) ButtonList().chosenTextButton = chosen.textButton;
    return chosen.number;
}

// Skip mode gives way to a running timed click; a skip key held down ends the text wait in either
// case.
bool SkipEndsTextWait() {
    return IsTextWait() && ((Interpreter().skipMode && !ClickWait().timedClick) || IsSkipKeyDown());
}

// Compares the modes with those noted by StartWait, and only if the script asked for it. When both
// have changed, the skip change is the one reported.
std::optional<int32_t> ModeChange(const ButtonWaitRun& run) {
    if (!Defs().skipOffReport) return std::nullopt;
    if (Interpreter().skipMode != run.notedSkip) return button_code::kSkipChanged;
    if (Input().autoMode != run.notedAuto) return button_code::kAutoChanged;
    return std::nullopt;
}

std::optional<int32_t> TimeOut(const ButtonWaitRun& run, uint32_t now) {
    const ButtonDefinitions& defs = Defs();
    // The limit must be exceeded: with 2000 ms the wait still goes on at 2000 and ends from 2001.
    // Widening the unsigned difference keeps the comparison right across a counter wrap.
    if (defs.timeoutMs <= kNoWaitTimeout || int64_t{now - run.start} <= defs.timeoutMs) return std::nullopt;
    // A voice still playing holds the time-out back; later passes ask again, so the wait ends soon
    // after the voice does.
    if (defs.timeoutMode == kTimeoutAfterVoiceMode && ChannelStillPlaying(kVoiceChannel)) return std::nullopt;
    // Records the limit itself, not the slightly longer time that has really passed.
    ButtonList().lastWaitMs = defs.timeoutMs;
    PlayCompanionSound();
    // With the wheel in use, -2 already means wheel up, so the time-out needs a code of its own.
    return Switches().useWheel ? button_code::kTimeoutWithWheel : button_code::kTimeout;
}

// Ends a text wait without any input, by auto mode or by a timed click. The timed click is due as
// soon as its time is reached, not one millisecond later.
bool TextWaitEnds(const ButtonWaitRun& run, uint32_t now) {
    if (!IsTextWait()) return false;
    if (Input().autoMode && AutoModeMayEnd(run.start, now)) return true;
    const ClickWaitState& click = ClickWait();
    return click.timedClick && int64_t{now - run.start} >= click.timedClickMs;
}

// The sign of the line picks the side: 400 is left when y is below 400, -400 when y is above 400,
// and 0 turns the check off.
bool LeftArea(int y) {
    const int32_t line = Defs().areaLine;
    return (line > 0 && y < line) || (line < 0 && int64_t{y} > -int64_t{line});
}

std::optional<int32_t> FollowPointer(ButtonWaitRun& run) {
    const int x = Input().lastDetailX;
    const int y = Input().lastDetailY;
    if (LeftArea(y)) {
        if (!Switches().noWindowErase) RunTransition("", kEffectInstant, 0, nullptr);
        EndCustomChoiceText(run);
        RecordTimeTaken(run);
        PlayCompanionSound();
        return button_code::kLeftArea;
    }
    const int32_t hit = HitTest(run, x, y);
    // Looks are redrawn only when the hovered button changes, not on each move.
    if (hit == run.hovered) return std::nullopt;
    // The old button must be left first: its default spec would otherwise undo what the new
    // button's spec has just shown.
    LeaveButton(run, run.hovered);
    EnterButton(run, hit);
    run.hovered = hit;
    return std::nullopt;
}

bool HeldButtonClicks(const ButtonWaitRun& run) {
    const ButtonDefinitions& defs = Defs();
    if (defs.buttonDownMode == kButtonDownOff || !IsKeyDown(platform::vk::LButton)) return false;
    // A cut line replaces the hover rule: the held button then clicks wherever the pointer is
    // right of cutX.
    if (defs.cutX != kNoCutX) {
        int x, y;
        ClientPointer(x, y);
        return x > defs.cutX;
    }
    // In the "over nothing" mode a held button counts only while no button is hovered; the other
    // modes accept it anywhere.
    return defs.buttonDownMode != kButtonDownOverNothing || run.hovered < 0;
}

std::optional<int32_t> Click(const ButtonWaitRun& run) {
    if (!HeldButtonClicks(run) && !Clicks().leftClick) return std::nullopt;
    // Consumed here, or the same click would answer the next pass or wait as well.
    Clicks().leftClick = 0;
    const Chosen chosen = HoveredButton(run);
    EndCustomChoiceText(run);
    RecordTimeTaken(run);
    // The companion sound belongs to a click on no button; a hit leaves the sound to the script.
    if (!chosen.any) PlayCompanionSound();
    return ReportChosen(chosen);
}

std::optional<int32_t> Wheel(const ButtonWaitRun& run) {
    if (!Switches().useWheel || platform::LastMessage().id != platform::msg::MouseWheel) return std::nullopt;
    EndCustomChoiceText(run);
    RecordTimeTaken(run);
    PlayCompanionSound();
    // For a wheel message the detail field holds the wheel's movement, not a pointer position;
    // above zero is up.
    return Input().lastDetailX > 0 ? button_code::kWheelUp : button_code::kWheelDown;
}

std::optional<int32_t> RightClick(const ButtonWaitRun& run) {
    if (!Clicks().rightClick) return std::nullopt;
    Clicks().rightClick = 0;
    EndCustomChoiceText(run);
    RecordTimeTaken(run);
    return button_code::kRightClick;
}

// Ends the wait by hovering alone, without a click, when the button's number lies from
// mouseOverLow to mouseOverHigh, both included. A low bound of 0 or less turns this off.
std::optional<int32_t> MouseOver(const ButtonWaitRun& run) {
    const ButtonDefinitions& defs = Defs();
    if (defs.mouseOverLow <= 0) return std::nullopt;
    const Chosen chosen = HoveredButton(run);
    if (!chosen.any || chosen.number < defs.mouseOverLow || chosen.number > defs.mouseOverHigh) return std::nullopt;
    PlayCompanionSound();
    return ReportChosen(chosen);
}

// ---- start and passes ----

std::optional<int32_t> StartWait(ButtonWaitRun& run) {
    ButtonListState& list = ButtonList();
    // A count of 0 keeps text buttons from being drawn, hit or chosen when their mode is off.
    run.textCount =
        Defs().textButtonMode ? static_cast<int32_t>(std::min(TextButtons().entries.size(), kMaxTextButtons)) : 0;
    run.notedSkip = Interpreter().skipMode;
    run.notedAuto = Input().autoMode;
    if (!Switches().noWindowErase && !list.textWait && !list.selectWait) HideTextWindow();
    list.chosenTextButton = kNoTextButtonChosen;
    // Only a text wait lets skip mode carry on; a wait for a real choice must not be skipped past.
    if (!IsTextWait()) Interpreter().skipMode = false;
    if (list.selectWait) platform::RemoveMessage(platform::msg::Command, platform::msg::Command);
    if (IsTextWait()) {
        // A release already queued means the player clicked before the wait began, which stops
        // auto and skip mode. This has to come before the queue is emptied below.
        if (platform::RemoveMessage(platform::msg::LButtonUp, platform::msg::LButtonUp)) SwitchModesOff();
        if (platform::RemoveMessage(platform::msg::RButtonUp, platform::msg::RButtonUp)) SwitchModesOff();
    }
    DropQueuedReleasesAndCharacters();
    platform::ProcessOneMessage();
    // Cleared after the message above, since handling it can set a click flag.
    Clicks().leftClick = Clicks().rightClick = Clicks().middleClick = 0;
    ShowNormalLooks(run);
    // Checked before the custom choices are drawn, so an immediate end leaves no choice text to
    // clear.
    if (SkipEndsTextWait()) {
        PlayCompanionSound();
        return button_code::kNothing;
    }
    DrawCustomChoices(run);
    // The posted move makes the first passes run FollowPointer, so a button under a resting
    // pointer is hovered without the mouse being touched.
    if (!Switches().noSyntheticMove) {
        int x, y;
        platform::PointerPosition(x, y);
        platform::PostMessage(platform::msg::MouseMove, 0, platform::MakePointParam(x, y));
    }
    // Taken last, so the time spent drawing does not count against the time-out.
    run.start = platform::TickCount();
    return std::nullopt;
}

// The order of the checks is their priority: if several things happen in one pass, the first in
// this list decides the code. A reported key, for example, beats a click.
std::optional<int32_t> RunPass(ButtonWaitRun& run) {
    if (std::optional<int32_t> code = ModeChange(run)) return code;
    if (SkipEndsTextWait()) {
        PlayCompanionSound();
        return button_code::kNothing;
    }
    if (WaitInterrupted()) return button_code::kNothing;
    const uint32_t now = platform::TickCount();
    if (std::optional<int32_t> code = TimeOut(run, now)) return code;
    if (TextWaitEnds(run, now)) return button_code::kNothing;
    platform::ProcessOneMessage();
    if (platform::LastMessage().id == platform::msg::MouseMove)
        if (std::optional<int32_t> code = FollowPointer(run)) return code;
    // Only the pointer is moved here; the hovered button follows when a mouse move is handled in a
    // later pass.
    MoveByArrowKeys(run);
    if (std::optional<int32_t> code = ReportedKeyCode(run)) return code;
    if (std::optional<int32_t> code = Click(run)) return code;
    if (std::optional<int32_t> code = Wheel(run)) return code;
    if (std::optional<int32_t> code = RightClick(run)) return code;
    return MouseOver(run);
}

}  // namespace

// The pointer leads into the list itself, so it must not be kept across a change of the entries.
const ListButton* SpriteEntryAt(int32_t index) {
    const std::vector<ListButton>& entries = Defs().entries;
    return index >= 0 && static_cast<size_t>(index) < entries.size() ? &entries[static_cast<size_t>(index)] : nullptr;
}

// With 5 list entries and a textCount of 3, the indexes 5 to 7 give 0 to 2, while 4 and 8 give -1.
int32_t TextButtonAt(const ButtonWaitRun& run, int32_t index) {
    const int64_t j = int64_t{index} - static_cast<int64_t>(Defs().entries.size());
    const bool listed = j >= 0 && j < run.textCount && static_cast<size_t>(j) < TextButtons().entries.size();
    return listed ? static_cast<int32_t>(j) : -1;
}

void PlayCompanionSound() {
    const CompanionSound& sound = Switches().companion;
    // Without a companion file nothing happens, and a playing voice is left alone.
    if (sound.file.empty()) return;
    SoundChannelStop(kVoiceChannel);
    StopMp3Voice();
    DWavePlay(sound.channel, sound.file, true);
    SetChannelLevel(sound.channel, sound.volume);
}

int32_t ButtonWait() {
    ButtonWaitRun run;
    if (std::optional<int32_t> code = StartWait(run)) return *code;
    for (;;) {
        if (std::optional<int32_t> code = RunPass(run)) return *code;
        UpdateAnimation();
        // Yields the processor between passes; without it the loop would keep one core busy for
        // the whole wait.
        platform::SleepMs(1);
    }
}

}  // namespace zent
