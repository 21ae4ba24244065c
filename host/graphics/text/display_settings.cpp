/*
 * Keeps one settings object, built on first use, for all callers.
 */
#include "host/graphics/text/display_settings.h"

namespace zent {

DisplaySettings& DisplayPrefs() {
    static DisplaySettings settings;
    return settings;
}

}  // namespace zent
