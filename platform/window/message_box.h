#pragma once
#include <string_view>

namespace platform {

enum class MessageBoxAnswer { Ok, Cancel, Yes, No };
enum class MessageBoxButtons { Ok, YesNo, OkCancel };
enum class MessageBoxIcon { None, Error, Warning, Information, Question };

// A modal message box over the main window (or none). Scripted answers come first; headless
// runs print "caption: text" to stderr and take the default (first) button.
MessageBoxAnswer ShowMessageBox(std::string_view cp932Text, std::string_view cp932Caption,
                                MessageBoxButtons buttons = MessageBoxButtons::Ok,
                                MessageBoxIcon icon = MessageBoxIcon::None);

// Asked on the main thread at every pass of a wait for the player that the layer runs itself
// (a message box, a modal dialog), and once a scripted answer has moved the clock to its time:
// the engine goes on with what it does in its own waits (it writes what the player keeps).
// Nothing is asked until one is set.
using ModalWaitPass = void (*)();
void SetModalWaitPass(ModalWaitPass pass);
void RunModalWaitPass();

}  // namespace platform
