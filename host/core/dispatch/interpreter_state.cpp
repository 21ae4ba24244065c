#include "host/core/dispatch/interpreter_state.h"

namespace zent {

namespace detail {
InterpreterState gInterpreterState;
}  // namespace detail

}  // namespace zent
