#pragma once
#include <span>

#include "host/core/dispatcher.h"

namespace zent {

// The data-file commands (csvopen, csvclose, csvread, csveof, csvwrite) of the common group.
std::span<const CommandRow> CsvCommandRows();
// A game reset closes the data file a script left open (removing its archive copy).
void CloseDataFile();

}  // namespace zent
