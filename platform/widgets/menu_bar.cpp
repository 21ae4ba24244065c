#include "platform/widgets/menu_bar.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstddef>

#include "platform/system/codepage.h"
#include "platform/widgets/gui.h"
#include "platform/window/window_hooks.h"

namespace platform {

MenuItem* Menu::At(size_t position) { return position < items_.size() ? &items_[position] : nullptr; }

MenuItem& Menu::InsertItem(size_t position, std::string_view cp932Text, uint32_t command) {
    MenuItem item;
    item.text = std::string(cp932Text);
    item.command = command;
    auto at = items_.begin() + static_cast<std::ptrdiff_t>(std::min(position, items_.size()));
    return *items_.insert(at, std::move(item));
}

Menu& Menu::InsertPopup(size_t position, std::string_view cp932Text) {
    MenuItem& item = InsertItem(position, cp932Text, 0);
    item.submenu = std::make_unique<Menu>();
    return *item.submenu;
}


bool Menu::RemoveAt(size_t position) {
    if (position >= items_.size()) return false;
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(position));
    return true;
}

MenuItem* Menu::FindCommand(uint32_t command) {
    for (MenuItem& item : items_) {
        if (item.submenu) {
            if (MenuItem* found = item.submenu->FindCommand(command)) return found;
        } else if (item.command == command) {
            return &item;
        }
    }
    return nullptr;
}

bool Menu::SetChecked(uint32_t command, bool checked) {
    MenuItem* item = FindCommand(command);
    if (item) item->checked = checked;
    return item != nullptr;
}

bool Menu::SetGrayed(uint32_t command, bool grayed) {
    MenuItem* item = FindCommand(command);
    if (item) item->grayed = grayed;
    return item != nullptr;
}

namespace {

// The bar above the game picture in a window, over its top in full screen, with its keyboard
// access: ImGui moves through an open menu, the bar adds what the system's menus do on top
// (Alt, left and right, RETURN, ESC).
class MenuBar : public gui::Element {
public:
    Menu menu;
    bool attached = false;

    void Build() override;
    bool TakeKey(int virtualKey, bool down) override;

private:
    void BuildMenu(Menu& level);
    int NextPopup(int from, int step);
    bool altAlone_ = false;
    int openTop_ = -1;     // the top-level menu open at the last frame
    int pendingOpen_ = -1; // the top-level menu the keyboard opens next
    bool closeAll_ = false;
    bool activateHeld_ = false;  // SPACE held in ImGui for RETURN
};

MenuBar& Bar() {
    static MenuBar bar;
    return bar;
}

void PostCommand(uint32_t command) { PostMessage(msg::Command, command); }

void MenuBar::BuildMenu(Menu& level) {
    for (size_t i = 0; i < level.Count(); ++i) {
        MenuItem& item = *level.At(i);
        ImGui::PushID(static_cast<int>(i));
        const std::string label = Cp932ToUtf8(item.text);
        if (item.submenu) {
            if (ImGui::BeginMenu(label.c_str(), !item.grayed)) {
                BuildMenu(*item.submenu);
                ImGui::EndMenu();
            }
        } else if (ImGui::MenuItem(label.c_str(), nullptr, item.checked, !item.grayed)) {
            PostCommand(item.command);
        }
        ImGui::PopID();
    }
}

int MenuBar::NextPopup(int from, int step) {
    const int count = static_cast<int>(menu.Count());
    if (count == 0) return -1;
    for (int n = 1; n <= count; ++n) {
        int index = ((from + step * n) % count + count) % count;
        if (menu.At(static_cast<size_t>(index))->submenu) return index;
    }
    return -1;
}

void MenuBar::Build() {
    const ImGuiIO& io = ImGui::GetIO();
    const bool pointerInStrip = io.MousePos.y >= 0.0f && io.MousePos.y < ImGui::GetFrameHeight() &&
                                io.MousePos.x >= 0.0f && io.MousePos.x < io.DisplaySize.x;
    // In a window the bar has its own strip and always shows; in full screen it covers the
    // picture's top, so it shows only while the pointer is there or one of its menus is open.
    // The bar belongs to the main window: while another window shows the picture, it is gone.
    const bool ownStrip = PictureTop() > 0;
    if (!MainWindowShownToPlayer()) pendingOpen_ = -1;
    if (menu.Count() == 0 || !MainWindowShownToPlayer() ||
        !(ownStrip || pointerInStrip || openTop_ >= 0 || pendingOpen_ >= 0)) {
        openTop_ = -1;
        return;
    }
    if (!ImGui::BeginMainMenuBar()) return;
    ImGuiWindow* bar = ImGui::GetCurrentWindow();
    if (closeAll_) {
        ImGui::ClosePopupsOverWindow(bar, false);
        closeAll_ = false;
        pendingOpen_ = -1;
    }
    int open = -1;
    for (size_t i = 0; i < menu.Count(); ++i) {
        MenuItem& item = *menu.At(i);
        ImGui::PushID(static_cast<int>(i));
        const std::string label = Cp932ToUtf8(item.text);
        if (item.submenu) {
            if (pendingOpen_ == static_cast<int>(i)) {
                ImGui::ClosePopupsOverWindow(bar, false);
                ImGui::OpenPopup(label.c_str());
                pendingOpen_ = -1;
            }
            if (ImGui::BeginMenu(label.c_str(), !item.grayed)) {
                open = static_cast<int>(i);
                BuildMenu(*item.submenu);
                ImGui::EndMenu();
            }
        } else if (ImGui::MenuItem(label.c_str(), nullptr, item.checked, !item.grayed)) {
            PostCommand(item.command);
        }
        ImGui::PopID();
    }
    openTop_ = open;
    ImGui::EndMainMenuBar();
}

bool MenuBar::TakeKey(int virtualKey, bool down) {
    if (virtualKey == vk::Menu) {
        if (!down && altAlone_ && openTop_ < 0) {
            pendingOpen_ = NextPopup(-1, 1);
            gui::RequestFrames(1);
        }
        altAlone_ = down;
        return false;  // the window procedure sees Alt as well
    }
    if (down) altAlone_ = false;
    // The item chosen with RETURN closes the menu before the key comes up: the SPACE that
    // stood for it must come up all the same.
    if (virtualKey == vk::Return && !down && activateHeld_) {
        ImGui::GetIO().KeysDown[vk::Space] = false;
        activateHeld_ = false;
        return true;
    }
    if (openTop_ < 0) return false;
    switch (virtualKey) {
        case vk::Left:
        case vk::Right:
            if (down) pendingOpen_ = NextPopup(openTop_, virtualKey == vk::Left ? -1 : 1);
            return true;
        case vk::Return:
            // ImGui chooses a menu item with its activate key, which is SPACE.
            if (down) ImGui::GetIO().KeysDown[vk::Space] = activateHeld_ = true;
            return true;
        case vk::Escape:
            if (down) closeAll_ = true;
            return true;
        default: return false;
    }
}

}  // namespace

Menu& WindowMenu() { return Bar().menu; }

void AttachWindowMenu(bool attached) {
    MenuBar& bar = Bar();
    if (bar.attached == attached) return;
    bar.attached = attached;
    // Headless there is nothing to draw: the menu is a model chosen from by the input file.
    if (!MainSdlRenderer()) return;
    if (attached) {
        gui::Register(&bar);
        // The bar's height, known before a frame has set the font's size.
        SetMenuStrip(static_cast<int>(gui::TextHeight() + 2.0f * ImGui::GetStyle().FramePadding.y));
        gui::RunFrame();
    } else {
        SetMenuStrip(0);
        gui::Unregister(&bar);
    }
}


bool ChooseWindowMenuCommand(uint32_t command) {
    if (!Bar().attached) return false;
    const MenuItem* item = Bar().menu.FindCommand(command);
    if (!item || item->grayed) return false;
    PostCommand(command);
    return true;
}

}  // namespace platform
