/*
 * Keeps one static record, so addresses into it stay valid.
 */
#include "host/core/dispatch/plugin_results.h"

namespace zent {

PluginResults& PluginResult() {
    static PluginResults results;
    return results;
}

}  // namespace zent
