#include "host/core/dispatch/scene_marks.h"

namespace zent {

namespace detail {
SceneChangeMark gSceneChangeMark;
}  // namespace detail

}  // namespace zent
