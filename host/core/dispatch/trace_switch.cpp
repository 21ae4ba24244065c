#include "host/core/dispatch/trace_switch.h"

namespace zent {

namespace detail {
// Constant-initialised: the debug window installs itself from a static initialiser.
constinit TraceSwitch gTraceSwitch;
}  // namespace detail

}  // namespace zent
