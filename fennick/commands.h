#pragma once
// The commands of the entry, one family per file.
#include "fennick/command_entry.h"

namespace fennick {

// Window modes (window_modes.cpp).
void CommandMakeWindow(const Command& c);
void CommandEndWindow(const Command& c);
void CommandIsBorderless(const Command& c);
void CommandChangeFull(const Command& c);
void CommandFullHideTaskbar(const Command& c);

// Mouse, keyboard and cursor (input_commands.cpp).
void CommandMoveMouseCursor(const Command& c);
void CommandGetMousePos(const Command& c);
void CommandGetKey(const Command& c);
void CommandMouseMode(const Command& c);
void CommandSetMouseCursor(const Command& c);
void CommandSetCapture(const Command& c);
void CommandButtonWaitMode(const Command& c);

// System (system_commands.cpp; the dialogs in choosers.cpp).
void CommandGetCommandLine(const Command& c);
void CommandSetLocale(const Command& c);
void CommandOpenFile(const Command& c);
void CommandDropFile(const Command& c);
void CommandChooseColor(const Command& c);
void CommandSetReturn(const Command& c);

// List tables (list_tables.cpp).
void CommandGrillo(const Command& c);

}  // namespace fennick
