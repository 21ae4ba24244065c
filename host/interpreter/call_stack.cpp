#include "host/interpreter/call_stack.h"

namespace zent {

namespace detail {
CallStack gCallStack;
}  // namespace detail

}  // namespace zent
