/*
 * Runs a modal view that pages through the stored text history inside the text window.
 * LookbackView hides the text layer and enters a message loop; after each handled message
 * HandleInput turns a page, updates the hovered button or ends the view. A page turn goes through
 * TurnTo to DrawPage, which lays the entry out, shows the empty window, then draws letters and
 * buttons. ViewState carries the page, the hover and the saved pictures between these steps. When
 * the player leaves, LeaveView brings the normal window back.
 */
#include "host/interaction/lookback.h"
#include "host/interaction/button_input.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "host/core/engine/app_context.h"
#include "host/core/state/history_log.h"
#include "host/core/state/input_state.h"
#include "host/core/state/menu_state.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/composition/sprite_blit.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/graphics/surfaces/sprite_tables.h"
#include "host/graphics/text/glyph_raster.h"
#include "host/graphics/text/ruby.h"
#include "host/graphics/text/text_drawing.h"
#include "host/graphics/text/text_window.h"
#include "host/graphics/transitions/transitions.h"
#include "host/interaction/button_list.h"
#include "host/interaction/lookback_layout.h"
#include "host/interaction/waits.h"
#include "host/sound/sound_services.h"
#include "platform/system/clock.h"
#include "platform/window/messages.h"
#include "platform/window/window.h"

namespace zent {
namespace {

constexpr uint32_t kKeyRepeatMs = 125;
// The hover values double as page steps: a click adds the hover to the page, so 3 becomes 4 over
// the older button and 2 over the newer one.
constexpr int32_t kOlderHover = 1;
constexpr int32_t kNewerHover = -1;
constexpr int32_t kNoHover = 0;
constexpr int32_t kWindowMargin = 2;  // the window shows two pixels past its edges

enum class ViewEnd { Left, Ending };

// One run of the view. Page 1 is the newest stored entry, counting back.
struct ViewState {
    int32_t page = 1;
    int32_t hover = kNoHover;  // the page button under the pointer
    uint32_t lastKeyTime = 0;  // 0: no page turned by key since the keys were let go
    bool firstPage = true;
    ScreenRect clip;
    DIBSurface underOlderButton;  // the picture under the image buttons
    DIBSurface underNewerButton;
};

// While the view runs the composed window must show no letters: the text layer is hidden as
// `texthide` hides it, and the setting is given back when the view ends.
class TextLayerHidden {
public:
    TextLayerHidden() : saved_(TextWin().textHidden) { TextWin().textHidden = true; }
    ~TextLayerHidden() { TextWin().textHidden = saved_; }
    TextLayerHidden(const TextLayerHidden&) = delete;
    TextLayerHidden& operator=(const TextLayerHidden&) = delete;

private:
    bool saved_;
};

int32_t HistoryCount() { return static_cast<int32_t>(History().lines.size()); }
bool OlderPageExists(const ViewState& view) { return HistoryCount() >= view.page + 1; }
bool NewerPageExists(const ViewState& view) { return view.page > 1; }

// --- Page text ---

ScreenRect ClipRect(const TextWindow& w) {
    const int32_t right = Screen().width - 1;
    const int32_t bottom = Screen().height - 1;
    return {std::clamp(w.windowLeft, 0, right), std::clamp(w.windowTop, 0, bottom), std::clamp(w.windowRight, 0, right),
            std::clamp(w.windowBottom, 0, bottom)};
}

// A cell that lies wholly outside the window is left out; the page goes on after it.
bool CellInsideClip(const LookbackItem& cell, const TextWindow& w, const ScreenRect& clip) {
    // A cell that is partly outside stays. With a pitch of 24 and a left clip edge of 100, x = 76
    // is kept and 75 is dropped.
    const int64_t x = cell.x, y = cell.y;
    return x + w.xPitch >= clip.left && y + w.yPitch >= clip.top && x <= clip.right && y <= clip.bottom;
}

GlyphFont PageFont(const TextWindow& w) {
    return {std::string(CurrentFace(w)), w.fontWidth, w.fontHeight, w.bold, w.verticalNow, GlyphStyle::Smooth};
}

// The letters go into the screen surface only: the text layer keeps the window's own text.
void DrawPageText(const LookbackPage& page, const ScreenRect& clip) {
    const TextWindow& w = TextWin();
    const uint32_t colour = Lookback().colour;
    const GlyphFont font = PageFont(w);
    for (const LookbackItem& item : page.items) {
        if (item.reading) DrawTextGlyphs(item.bytes, {item.x, item.y, item.span, w.verticalNow}, false, colour);
        else if (CellInsideClip(item, w, clip))
            BlendCell(Screens().screen, RasteriseCell(font, item.bytes), item.x, item.y, colour, WindowShadow(w), false);
    }
    ShowScreenSurface();
}

// So that the first passes of the input loop already know which button is under the pointer.
void PostPointerMove() {
    if (ButtonList().switches.noSyntheticMove) return;
    int x = 0, y = 0;
    platform::PointerPosition(x, y);
    platform::PostMessage(platform::msg::MouseMove, 0, platform::MakePointParam(x, y));
}

// --- Page buttons ---

struct ButtonArea {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

const DIBSurface& ButtonImage(LookbackButtonImage which) { return Lookback().buttonImages[which]; }

bool ImageButtonsLoaded() { return SurfaceIsLoaded(ButtonImage(kOlderButtonHovered)); }

// Both areas take the size of the first image: the older button at the window's top right,
// the newer one at its bottom right.
ButtonArea ImageButtonArea(bool older) {
    const DIBSurface& look = ButtonImage(kOlderButtonHovered);
    const TextWindow& w = TextWin();
    const int32_t width = SurfaceCellWidth(look);
    const int32_t height = look.desc.height;
    // With a right edge of 600 and a bottom of 400, an image of 40 by 30 puts both buttons at x =
    // 560 and the newer one at y = 370.
    return {w.windowRight - width, older ? w.windowTop : w.windowBottom - height, width, height};
}

void SaveUnderButton(DIBSurface& copy, const ButtonArea& area) {
    if (SurfaceCreateBlank(copy, area.width, area.height))
        SurfaceBltFrom(copy, 0, 0, area.width, area.height, Screens().screen, area.x, area.y);
}

// Must run after the page's letters are drawn and before the buttons are, so that the copies hold
// the text but no button.
void SaveUnderImageButtons(ViewState& view) {
    if (Lookback().spriteButtons || !ImageButtonsLoaded()) return;
    SaveUnderButton(view.underOlderButton, ImageButtonArea(true));
    SaveUnderButton(view.underNewerButton, ImageButtonArea(false));
}

// Puts the saved picture back first, which removes the former look; a null look therefore leaves
// the place without a button.
void DrawImageButton(const DIBSurface& under, const ButtonArea& area, const DIBSurface* look) {
    DIBSurface& screen = Screens().screen;
    SurfaceBltFrom(screen, area.x, area.y, area.width, area.height, under, 0, 0);
    if (look) BlitSpriteCell(nullptr, *look, area.x, area.y, screen);
}

void DrawImageButtons(const ViewState& view) {
    if (!ImageButtonsLoaded()) return;
    const DIBSurface* older = nullptr;
    if (OlderPageExists(view))
        older = &ButtonImage(view.hover == kOlderHover ? kOlderButtonHovered : kOlderButtonNormal);
    const DIBSurface* newer = nullptr;
    if (NewerPageExists(view))
        newer = &ButtonImage(view.hover == kNewerHover ? kNewerButtonHovered : kNewerButtonNormal);
    DrawImageButton(view.underOlderButton, ImageButtonArea(true), older);
    DrawImageButton(view.underNewerButton, ImageButtonArea(false), newer);
    ShowScreenSurface();
}

// Marks the sprite's area dirty even when it is being hidden, because the picture behind it has to
// be composed again.
void ShowSpriteButton(int32_t sprite, bool shown, bool hovered) {
    if (!IsSpriteNumber(sprite)) return;
    SpriteTable& sprites = Sprites();
    DIBSurface& surface = sprites.surfaces[static_cast<size_t>(sprite)];
    sprites.visible[static_cast<size_t>(sprite)] = shown ? 1 : 0;
    // A sprite with a single cell has no hovered look: min(1, max(1 - 1, 0)) keeps it at cell 0.
    if (shown) surface.cell = std::min(hovered ? 1 : 0, std::max(surface.cellCount - 1, 0));
    const int32_t x = sprites.x[static_cast<size_t>(sprite)];
    const int32_t y = sprites.y[static_cast<size_t>(sprite)];
    AddDirtyRect(x, x + SurfaceCellWidth(surface) + 1, y, y + surface.desc.height + 1);
}

void DrawSpriteButtons(const ViewState& view) {
    const LookbackSettings& settings = Lookback();
    ShowSpriteButton(settings.olderSprite, OlderPageExists(view), view.hover == kOlderHover);
    ShowSpriteButton(settings.newerSprite, NewerPageExists(view), view.hover == kNewerHover);
    if (Dirty().IsEmpty()) return;
    CompositionState& composition = Composition();
    const bool windowShown = composition.textWindowShown;
    composition.textWindowShown = true;
    const ScreenRect area = Dirty().area;
    ComposeScreen(&area);
    RunTransition("", kEffectInstant, 0, &area);
    composition.textWindowShown = windowShown;
}

// A turn can take away the page the hovered button led to. Going from page 2 to page 1 with the
// newer button hovered resets the hover, so the next click there leaves the view.
void DrawPageButtons(ViewState& view) {
    if ((view.hover == kOlderHover && !OlderPageExists(view)) || (view.hover == kNewerHover && !NewerPageExists(view)))
        view.hover = kNoHover;
    if (Lookback().spriteButtons) DrawSpriteButtons(view);
    else DrawImageButtons(view);
}

bool InsideSprite(int32_t sprite, int32_t x, int32_t y) {
    if (!IsSpriteNumber(sprite)) return false;
    const SpriteTable& sprites = Sprites();
    const DIBSurface& surface = sprites.surfaces[static_cast<size_t>(sprite)];
    const int64_t left = sprites.x[static_cast<size_t>(sprite)];
    const int64_t top = sprites.y[static_cast<size_t>(sprite)];
    return left <= x && x <= left + SurfaceCellWidth(surface) && top <= y && y <= top + surface.desc.height;
}

// The image buttons are hit inside their areas' borders, measured by their normal looks.
bool InsideImageButton(bool older, int32_t x, int32_t y) {
    const TextWindow& w = TextWin();
    const DIBSurface& look = ButtonImage(older ? kOlderButtonNormal : kNewerButtonNormal);
    const int64_t top = older ? w.windowTop : int64_t{w.windowBottom} - look.desc.height;
    const int64_t bottom = older ? int64_t{w.windowTop} + look.desc.height : w.windowBottom;
    // With a right edge of 600 and a look 40 wide, x from 561 to 599 hits.
    return int64_t{w.windowRight} - SurfaceCellWidth(look) < x && x < w.windowRight && top < y && y < bottom;
}

// A button without a page behind it is never hit. The newer button is tested last, so it wins
// where the two overlap.
int32_t HoverAt(const ViewState& view, int32_t x, int32_t y) {
    const LookbackSettings& settings = Lookback();
    const bool sprites = settings.spriteButtons;
    int32_t hover = kNoHover;
    if (OlderPageExists(view) && (sprites ? InsideSprite(settings.olderSprite, x, y) : InsideImageButton(true, x, y)))
        hover = kOlderHover;
    if (NewerPageExists(view) && (sprites ? InsideSprite(settings.newerSprite, x, y) : InsideImageButton(false, x, y)))
        hover = kNewerHover;
    return hover;
}

void UpdateHover(ViewState& view) {
    const int32_t hover = HoverAt(view, Input().lastDetailX, Input().lastDetailY);
    if (hover == view.hover) return;
    view.hover = hover;
    DrawPageButtons(view);
}

// --- Pages ---

void ReleaseWorkSurfaces(ViewState& view) {
    // The copies belong to one page's letters, so TurnTo drops them before the next page and
    // LookbackView drops the last pair.
    SurfaceReleaseDIB(view.underOlderButton);
    SurfaceReleaseDIB(view.underNewerButton);
}

// The first page brings the empty window in with the window effect, later ones at once.
void ShowEmptyWindow(ViewState& view) {
    const TextWindow& w = TextWin();
    if (view.firstPage) HideTextWindow();
    Composition().textWindowShown = true;
    ComposeScreen(nullptr);
    const ScreenRect area{view.clip.left, view.clip.top, view.clip.right + kWindowMargin,
                          view.clip.bottom + kWindowMargin};
    if (view.firstPage) RunTransition(w.windowEffectImage, w.windowEffect, w.windowEffectTime, &area);
    else RunTransition("", kEffectInstant, 0, &area);
    view.firstPage = false;
}

// The order matters. The clip must be set before ShowEmptyWindow uses it, the letters go onto the
// screen surface after the empty window is shown, and the buttons come last over their saved
// backgrounds. Clicks and characters queued up by then are dropped at the end so that they do not
// act on the new page.
void DrawPage(ViewState& view) {
    const LookbackPage page = LayOutLookbackPage(GetHistoryLine(view.page), TextWin());
    view.clip = ClipRect(TextWin());
    ShowEmptyWindow(view);
    PostPointerMove();
    DrawPageText(page, view.clip);
    SaveUnderImageButtons(view);
    DrawPageButtons(view);
    DropQueuedClicksAndCharacters();
}

void TurnTo(ViewState& view, int32_t page) {
    // The inner max keeps the upper bound at 1 or more, because clamp needs its bounds in order.
    view.page = std::clamp(page, 1, std::max(HistoryCount(), 1));
    PlayMenuSound(Lookback().pageTurnSound);
    ReleaseWorkSurfaces(view);
    DrawPage(view);
}

// --- Input ---

bool TurnByWheel(ViewState& view) {
    // The field that holds the pointer's x after a move gives the direction after a wheel message:
    // 1 or more goes to the older page, 0 or less to the newer one. False means no such page, and
    // HandleInput goes on to the clicks.
    if (Input().lastDetailX < 1) {
        if (!NewerPageExists(view)) return false;
        TurnTo(view, view.page - 1);
        return true;
    }
    if (!OlderPageExists(view)) return false;
    TurnTo(view, view.page + 1);
    return true;
}

// A held key turns a page at most every kKeyRepeatMs; letting all the keys go lets the next
// press act at once.
bool KeyMayRepeat(const ViewState& view, uint32_t now) {
    // After a turn at tick 1000 the key acts again from tick 1126, since the difference must
    // exceed 125. A tick count below the stored time, after the counter has wrapped, also lets the
    // key act.
    return view.lastKeyTime == 0 || now - view.lastKeyTime > kKeyRepeatMs || now < view.lastKeyTime;
}

// Looks at the newer keys first; while one of them is held on the newest page, the older keys are
// not tried. A key that finds no page leaves lastKeyTime alone, so it does not start the repeat
// delay.
bool TurnByKeys(ViewState& view) {
    const bool newerKey = IsKeyDown(platform::vk::Next) || IsKeyDown(platform::vk::Down);
    const bool olderKey = IsKeyDown(platform::vk::Prior) || IsKeyDown(platform::vk::Up);
    if (!newerKey && !olderKey) view.lastKeyTime = 0;
    const uint32_t now = platform::TickCount();
    if (newerKey && KeyMayRepeat(view, now)) {
        if (!NewerPageExists(view)) return false;
        view.lastKeyTime = now;
        TurnTo(view, view.page - 1);
        return true;
    }
    if (olderKey && KeyMayRepeat(view, now) && OlderPageExists(view)) {
        view.lastKeyTime = now;
        TurnTo(view, view.page + 1);
        return true;
    }
    return false;
}

// One pass after a message was handled: a page turn, the end of the view, or nothing.
std::optional<ViewEnd> HandleInput(ViewState& view) {
    const uint32_t last = platform::LastMessage().id;
    if (last == platform::msg::MouseMove) UpdateHover(view);
    // Any message other than the wheel checks the keys as they stand at that moment, so a held key
    // goes on turning pages as long as messages come in.
    const bool turned = last == platform::msg::MouseWheel ? TurnByWheel(view) : TurnByKeys(view);
    if (turned) return std::nullopt;
    if (Clicks().leftClick) {
        // Cleared before the turn so that one click acts once. Outside the buttons it ends the
        // view, over one it turns by the hover's step.
        Clicks().leftClick = 0;
        if (view.hover == kNoHover) return ViewEnd::Left;
        TurnTo(view, view.page + view.hover);
        return std::nullopt;
    }
    if (Clicks().rightClick || (platform::IsMainWindowForeground() && IsKeyDown(platform::vk::Escape))) {
        // The wait keeps the Escape press that closed the view from being seen by the code that
        // runs next; the right click is cleared only after it.
        WaitForKeyRelease(platform::vk::Escape);
        Clicks().rightClick = 0;
        return ViewEnd::Left;
    }
    return std::nullopt;
}

ViewEnd RunView(ViewState& view) {
    DrawPage(view);
    for (;;) {
        // Tested on each pass, so that a program that is ending leaves the loop even when no more
        // messages come.
        if (Input().ending) return ViewEnd::Ending;
        if (!platform::ProcessOneMessage()) {
            platform::SleepMs(1);
            continue;
        }
        if (std::optional<ViewEnd> end = HandleInput(view)) return *end;
    }
}

// The window comes back with its own text, brought in with the window effect.
void LeaveView() {
    const TextWindow& w = TextWin();
    HideTextWindow();
    Composition().textWindowShown = true;
    const LookbackSettings& settings = Lookback();
    if (settings.spriteButtons) {
        // The page buttons must be switched off before the screen is composed, or they would stay
        // in the picture.
        for (int32_t sprite : {settings.olderSprite, settings.newerSprite})
            if (IsSpriteNumber(sprite)) Sprites().visible[static_cast<size_t>(sprite)] = 0;
    }
    ComposeScreen(nullptr);
    RunTransition(w.windowEffectImage, w.windowEffect, w.windowEffectTime, nullptr);
}

}  // namespace

LookbackSettings& Lookback() {
    static LookbackSettings settings;
    return settings;
}

void LoadDefaultLookbackButtons() {
    // In the order of LookbackButtonImage, since the index picks the slot: file 0 becomes the
    // older button's hovered look.
    static constexpr std::array<std::string_view, kLookbackButtonImageCount> kDefaultFiles{
        "uoncur.bmp", "uoffcur.bmp", "doncur.bmp", "doffcur.bmp"};
    std::array<DIBSurface, kLookbackButtonImageCount>& images = Lookback().buttonImages;
    const bool given = std::any_of(images.begin(), images.end(),
                                   [](const DIBSurface& image) { return !SurfaceName(image).empty(); });
    if (given) return;
    for (size_t i = 0; i < images.size(); ++i) LoadImageIfPresent(images[i], kDefaultFiles[i]);
}

int32_t LookbackView() {
    if (HistoryCount() == 0) {
        PlayMenuSound(SaveMenu().slotEmptySound);
        return 0;
    }
    ViewState view;
    ViewEnd end;
    {
        // The block ends before LeaveView, so the text layer has its old setting back when the
        // window is composed again. The setting also comes back when the program is ending and
        // LeaveView is skipped.
        const TextLayerHidden hidden;
        end = RunView(view);
        ReleaseWorkSurfaces(view);
    }
    if (end == ViewEnd::Ending) return 0;
    LeaveView();
    return 1;
}

}  // namespace zent
