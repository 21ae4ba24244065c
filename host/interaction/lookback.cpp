#include "host/interaction/lookback.h"

namespace zent {

// The history pages come with the text history; until then there is nothing to page through.
void LookbackView() {}

}  // namespace zent
