#pragma once
#include <string_view>

namespace platform {

enum class MessageBoxAnswer { Ok, Cancel, Yes, No };
enum class MessageBoxButtons { Ok, YesNo, OkCancel };
enum class MessageBoxIcon { None, Error, Warning, Information, Question };

// A modal message box over the main window (or none). Headless runs print "caption: text" to
// stderr and take the scripted answer once its time has come, or else the default (first)
// button. On the main thread while the main window is on the screen, the box is drawn over
// the picture by the painter the widget layer installs, as the engine's dialogs are; it prints
// the same line, and a scripted answer closes it when its time comes. Elsewhere the desktop
// shows it, or a scripted answer takes its place.
MessageBoxAnswer ShowMessageBox(std::string_view cp932Text, std::string_view cp932Caption,
                                MessageBoxButtons buttons = MessageBoxButtons::Ok,
                                MessageBoxIcon icon = MessageBoxIcon::None);

// How the widget layer, above this one, draws a box; it waits for its answer itself.
using MessageBoxPainter = MessageBoxAnswer (*)(std::string_view cp932Text, std::string_view cp932Caption,
                                               MessageBoxButtons buttons);
void SetMessageBoxPainter(MessageBoxPainter painter);

}  // namespace platform
