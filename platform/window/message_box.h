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

}  // namespace platform
