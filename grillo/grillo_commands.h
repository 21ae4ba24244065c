#pragma once
// The list-table plug-in's commands: up to ten list tables on the game picture, driven by the
// command texts a script hands to `exec_dll "Grillo.dll/..."`.
#include <memory>
#include <string_view>
#include <vector>

#include "platform/widgets/list_table.h"

namespace grillo {

constexpr int kTableCount = 10;
constexpr size_t kItemTextBytes = 255;  // an item text's buffer, NUL excluded
constexpr size_t kResultTextBytes = 99;  // what `get` hands back, NUL excluded

struct ListTableState {
    platform::ListTableSet tables{kTableCount};
    // Tables a later `make` of the same number took the slot from: still shown, no longer
    // reachable by any command, kept until the program ends.
    std::vector<std::unique_ptr<platform::ListTable>> displaced;
    // From the most recent `make`, whichever table it made (or refused): every table's column
    // width follows them.
    int fontSize = 0;
    int width = 0;
    int height = 0;
};

ListTableState& State();
// Destroys every table, while the widget layer they belong to still stands.
void ReleaseState();

// Runs one command text, changed in place (the commas ending the fields read become NULs).
// 1 when a command was carried out, 0 for an unknown command or a refused table number.
int RunCommand(char* commandText, int* returnValue, char* returnText);

// The keywords RunCommand searches for, in its order.
std::vector<std::string_view> CommandKeywords();

}  // namespace grillo
