#pragma once

namespace zent {

// Whether the scene may differ from the last save point's: every command that changes what a
// save would hold says so, and the next save point takes the scene afresh.
struct SceneChangeMark {
    bool changed = true;
};

// Noted by every scene command and wait step, so the accessor is inline.
namespace detail {
extern SceneChangeMark gSceneChangeMark;
}  // namespace detail
inline SceneChangeMark& SceneChange() { return detail::gSceneChangeMark; }

// Whatever may change the scene without a command of its own tells the save points: every
// wait's animation step (the window procedure, timers and plug-in hooks run there), text and
// tags, and every command beyond variables and jumps (the dispatcher).
inline void NoteSceneChange() { SceneChange().changed = true; }
inline void NoteWaitStep() { NoteSceneChange(); }

}  // namespace zent
