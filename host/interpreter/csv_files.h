#pragma once
#include <span>

#include "host/interpreter/dispatcher.h"

namespace zent {

// The data-file commands (csvopen, csvclose, csvread, csveof, csvwrite) of the common group.
std::span<const CommandRow> CsvCommandRows();

}  // namespace zent
