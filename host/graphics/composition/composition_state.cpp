/*
 * Keeps the composition settings and the drawn scene in two function-local statics, each built on
 * first call.
 */
#include "host/graphics/composition/composition_state.h"

namespace zent {

CompositionState& Composition() {
    static CompositionState state;
    return state;
}

SceneState& Scene() {
    static SceneState scene;
    return scene;
}

}  // namespace zent
