#include "platform/widgets/gui.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "platform/gdi/installed_fonts.h"
#include "platform/system/clock.h"
#include "platform/system/codepage.h"
#include "platform/widgets/gui_parts.h"
#include "platform/window/window_hooks.h"

namespace platform::gui {
namespace {

// 9 points at the 96 dots per inch the dialogs were laid out for.
constexpr float kTextPixels = 12.0f;
constexpr const char* kFontFamilies[] = {"IPAPGothic", "IPAGothic"};
constexpr int kMostFramesAtOnce = 4;

struct GuiState {
    bool started = false;
    bool inFrame = false;
    ImFontAtlas* fonts = nullptr;  // built once, shared by every context the layer makes
    bool contextUsed = false;      // a frame has run since the context was made
    std::vector<Element*> elements;
    std::vector<std::function<void()>> deferred;
    ImVector<ImWchar> glyphRanges;
    uint32_t lastFrameTick = 0;
    uint64_t lastFingerprint = 0;
    int extraFrames = 0;
    bool captureMouse = false;
    bool captureKeyboard = false;
};

GuiState& Gui() {
    static GuiState state;
    return state;
}

void CollectCp932Glyphs(ImVector<ImWchar>& ranges) {
    ImFontGlyphRangesBuilder builder;
    for (char32_t c : Cp932CharacterSet())
        if (c <= 0xFFFF) builder.AddChar(static_cast<ImWchar>(c));
    builder.BuildRanges(&ranges);
}

void LoadFont(ImFontAtlas& fonts) {
    CollectCp932Glyphs(Gui().glyphRanges);
    for (const char* family : kFontFamilies) {
        std::optional<InstalledFont> font = FindInstalledFont(family, false, false);
        if (!font) continue;
        ImFontConfig config;
        config.FontNo = font->index;
        config.OversampleH = 1;
        config.PixelSnapH = true;
        if (fonts.AddFontFromFileTTF(font->file.c_str(), kTextPixels, &config, Gui().glyphRanges.Data)) break;
    }
    if (fonts.Fonts.empty()) fonts.AddFontDefault();
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    fonts.GetTexDataAsRGBA32(&pixels, &width, &height);
}

// Closer to the system's own dialogs than ImGui's dark default.
void ApplyStyle() {
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = 0.0f;
    style.FrameBorderSize = 1.0f;
    style.WindowBorderSize = 1.0f;
    style.PopupBorderSize = 1.0f;
    style.FramePadding = ImVec2(4.0f, 3.0f);
    style.ItemSpacing = ImVec2(6.0f, 4.0f);
    style.Colors[ImGuiCol_WindowBg] = ImVec4(0.94f, 0.94f, 0.94f, 1.0f);
    style.Colors[ImGuiCol_TitleBgActive] = ImVec4(0.80f, 0.86f, 0.96f, 1.0f);
    style.Colors[ImGuiCol_TitleBg] = ImVec4(0.88f, 0.88f, 0.88f, 1.0f);
    style.Colors[ImGuiCol_MenuBarBg] = ImVec4(0.96f, 0.96f, 0.96f, 1.0f);
}

bool FilterMessage(const Message& message);
Element* TopModal();

void DrawOverlay(SDL_Renderer* renderer) {
    if (!Gui().elements.empty()) DrawLastFrame(renderer);
}

// A context as the layer sets every one up; the font was built once before.
void CreateLayerContext() {
    ImGui::CreateContext(Gui().fonts);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of the layer's is written into the game folder
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NoMouseCursorChange;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    ConfigureInput(io);
    ApplyStyle();
}

void Start() {
    GuiState& g = Gui();
    if (g.started) return;
    g.started = true;
    // Like the context, it lives until the process ends: a widget closing on the way out
    // still builds a frame.
    g.fonts = IM_NEW(ImFontAtlas);
    LoadFont(*g.fonts);
    CreateLayerContext();
    g.lastFrameTick = TickCount();
    WindowHooks hooks;
    hooks.filterMessage = FilterMessage;
    hooks.drawOverlay = DrawOverlay;
    hooks.overlayBounds = [](SDL_Rect& bounds) { return !Gui().elements.empty() && LastFrameBounds(bounds); };
    hooks.rawEvent = HandleRawEvent;
    hooks.modalOpen = [] { return TopModal() != nullptr; };
    InstallWindowHooks(hooks);
}

Element* TopModal() {
    auto& elements = Gui().elements;
    auto found = std::find_if(elements.rbegin(), elements.rend(), [](Element* e) { return e->Modal(); });
    return found == elements.rend() ? nullptr : *found;
}

bool Registered(Element* element) {
    auto& elements = Gui().elements;
    return std::find(elements.begin(), elements.end(), element) != elements.end();
}

// The top-most element that wants the key gets it; under a modal element only that one,
// but a key coming up reaches everyone, so no element keeps a key it saw go down.
bool OfferKey(int virtualKey, bool down) {
    Element* modal = TopModal();
    if (modal && down) return modal->TakeKey(virtualKey, down);
    std::vector<Element*> elements = Gui().elements;
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
        if (Registered(*it) && (*it)->TakeKey(virtualKey, down)) return true;
    return false;
}

bool OfferScriptedSetting(int controlId, int value) {
    std::vector<Element*> elements = Gui().elements;
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
        if (Registered(*it) && (*it)->TakeScriptedSetting(controlId, value)) return true;
    return false;
}

// Under a modal dialog a press or move elsewhere is lost, as on a disabled window; releases
// and key-ups always reach ImGui so that nothing stays held in it.
bool BlockedByModal(const Element* modal, const Message& m) {
    const bool pressOrMove = m.id == msg::MouseMove || m.id == msg::LButtonDown || m.id == msg::RButtonDown ||
                             m.id == msg::MButtonDown;
    return modal && pressOrMove && !modal->AcceptsPointer(PointParamX(m.lParam), PointParamY(m.lParam));
}

bool FilterMessage(const Message& message) {
    GuiState& g = Gui();
    if (g.elements.empty()) {
        // ImGui goes on knowing which keys and buttons are held, so a key let go after its
        // dialog closed is not still down in the next one; typed text waits for no one.
        if (IsInputMessage(message.id) && message.id != msg::Char && message.id != msg::MouseWheel)
            FeedInput(message);
        return false;
    }
    if (message.id == kScriptedSettingMessage) {
        OfferScriptedSetting(static_cast<int>(message.wParam), static_cast<int>(message.lParam));
        RunFrame();
        return true;
    }
    if (!IsInputMessage(message.id)) return false;
    const bool keyDown = message.id == msg::KeyDown || message.id == msg::SysKeyDown;
    const bool taken = IsKeyMessage(message.id) && OfferKey(static_cast<int>(message.wParam & 0xFF), keyDown);
    Element* modal = TopModal();
    if (!(taken && keyDown) && !BlockedByModal(modal, message)) FeedInput(message);
    if (IsKeyMessage(message.id)) RequestFrames(2);
    RunFrame();
    if (taken || modal) return true;
    return IsMouseMessage(message.id) ? g.captureMouse : g.captureKeyboard;
}

// True when the frame drew something else than the one before; the window shows it at once.
bool ShowWhenChanged() {
    GuiState& g = Gui();
    const uint64_t fingerprint = LastFrameFingerprint();
    if (fingerprint == g.lastFingerprint) return false;
    g.lastFingerprint = fingerprint;
    if (MainSdlRenderer()) RepaintMainWindow();
    return true;
}

void RunDeferred() {
    std::vector<std::function<void()>> actions;
    actions.swap(Gui().deferred);
    for (std::function<void()>& action : actions) action();
}

void BuildElements();

// One frame without the deferred actions, safe wherever the layer's state changes.
bool BuildFrame() {
    GuiState& g = Gui();
    ImGuiIO& io = ImGui::GetIO();
    int width = 0;
    int height = 0;
    MainClientSize(width, height);
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height + PictureTop()));
    uint32_t now = TickCount();
    io.DeltaTime = std::max(1u, now - g.lastFrameTick) / 1000.0f;
    g.lastFrameTick = now;
    g.inFrame = true;
    g.contextUsed = true;
    ImGui::NewFrame();
    g.captureMouse = io.WantCaptureMouse;
    g.captureKeyboard = io.WantCaptureKeyboard;
    BuildElements();
    DrawComposition();
    ImGui::Render();
    g.inFrame = false;
    return ShowWhenChanged();
}

void BuildElements() {
    Element* modal = TopModal();
    std::vector<Element*> elements = Gui().elements;
    for (Element* element : elements) {
        if (!Registered(element)) continue;
        const bool blocked = modal && element != modal;
        if (blocked) ImGui::BeginDisabled();
        element->Build();
        if (blocked) ImGui::EndDisabled();
    }
}

}  // namespace

void Register(Element* element) {
    Start();
    Gui().elements.push_back(element);
}

// Runs no deferred action: it is called while a dialog closes, even as the program unwinds.
void Unregister(Element* element) {
    GuiState& g = Gui();
    g.elements.erase(std::remove(g.elements.begin(), g.elements.end(), element), g.elements.end());
    if (g.inFrame) return;
    if (!g.elements.empty()) {
        BuildFrame();
    } else if (MainSdlRenderer()) {
        g.lastFingerprint = 0;
        RepaintMainWindow();
    }
}

// ImGui settles over frames: a window is measured in the frame it appears and drawn in the
// next, a keyboard move through a menu lands a frame or two after the key. Frames run only
// when input comes, so each run goes on while the picture changes or frames were asked for.
void RunFrame() {
    GuiState& g = Gui();
    for (int pass = 0; pass < kMostFramesAtOnce; ++pass) {
        if (g.inFrame || g.elements.empty()) return;
        const bool changed = BuildFrame();
        RunDeferred();
        if (g.extraFrames > 0) --g.extraFrames;
        else if (!changed) return;
    }
}

void ForgetClosedWindows() {
    GuiState& g = Gui();
    if (!g.contextUsed || g.inFrame || !g.elements.empty()) return;
    ImGui::DestroyContext();
    CreateLayerContext();
    g.contextUsed = false;
}

void RequestFrames(int count) { Gui().extraFrames = std::max(Gui().extraFrames, count); }

void Defer(std::function<void()> action) { Gui().deferred.push_back(std::move(action)); }

float TextHeight() { return kTextPixels; }

TextExtent MeasureText(std::string_view utf8Text, float wrapWidth) {
    Start();  // the font is built with the layer
    ImFont* font = Gui().fonts->Fonts[0];
    const ImVec2 size =
        font->CalcTextSizeA(kTextPixels, FLT_MAX, wrapWidth, utf8Text.data(), utf8Text.data() + utf8Text.size());
    return {static_cast<int>(std::ceil(size.x)), static_cast<int>(std::ceil(size.y))};
}

float FontScaleFor(int pixelHeight) { return pixelHeight > 0 ? pixelHeight / kTextPixels : 1.0f; }

Element::Element() {
    static uint64_t serial = 0;
    name_ = "###element" + std::to_string(++serial);
}

// The two-byte codes are converted in one go: a code that does not convert only adds a '?'.
std::u32string Cp932CharacterSet() {
    std::string all;
    for (int c = 0x20; c < 0x7F; ++c) all += static_cast<char>(c);
    for (int c = 0xA1; c <= 0xDF; ++c) all += static_cast<char>(c);
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsSjisLeadByte(static_cast<unsigned char>(lead))) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (!IsSjisTrailByte(static_cast<unsigned char>(trail))) continue;
            all += static_cast<char>(lead);
            all += static_cast<char>(trail);
        }
    }
    return Cp932ToUtf32(all);
}

std::string WindowName(std::string_view cp932Title, const Element& element) {
    return Cp932ToUtf8(cp932Title) + element.ImGuiName();
}

}  // namespace platform::gui
