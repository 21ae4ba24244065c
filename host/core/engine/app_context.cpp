/*
 * Holds the shared application context and screen geometry, each made on first use.
 */
#include "host/core/engine/app_context.h"

namespace zent {

AppContext& App() {
    static AppContext context;
    return context;
}

ScreenGeometry& Screen() {
    static ScreenGeometry geometry;
    return geometry;
}

// Call again whenever width changes: 800 gives 200, 400 and 600.
void DeriveScreenConstants() {
    ScreenGeometry& s = Screen();
    s.quarter = s.width / 4;
    s.half = s.width / 2;
    s.threeQuarters = s.width * 3 / 4;
}

}  // namespace zent
