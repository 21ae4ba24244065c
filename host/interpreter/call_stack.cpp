#include "host/interpreter/call_stack.h"

namespace zent {

CallStack& Calls() {
    static CallStack stack;
    return stack;
}

}  // namespace zent
