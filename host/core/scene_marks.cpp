#include "host/core/scene_marks.h"

namespace zent {

namespace detail {
SceneChangeMark gSceneChangeMark;
}  // namespace detail

}  // namespace zent
