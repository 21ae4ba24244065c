#pragma once
#include <cstdint>
#include <string>

namespace zent {

constexpr int32_t kTrapArmed = 0;
constexpr int32_t kTrapStopped = 1;            // `stop`: a firing waits for `resume`
constexpr int32_t kTrapFiredWhileStopped = 2;

// A label the interpreter jumps to when the trap fires; an empty label is no trap.
struct TrapRecord {
    std::string label;
    int32_t stopState = kTrapArmed;
};

// The click trap and the timer trap. Only one kind is tested at a time: arming one switches
// `timerMode`, and the other keeps its label for when it is armed again.
struct TrapState {
    TrapRecord click;
    TrapRecord timer;
    bool leftAndRight = false;  // a right click fires the click trap too
    bool rightOnly = false;     // only a right click fires it
    bool skipFires = false;     // skip mode fires it
    bool timerMode = false;
    uint32_t timerStart = 0;
    uint32_t timerPeriodMs = 0;
};

// Read before every statement, so the accessor is inline.
namespace detail {
extern TrapState gTrapState;
}  // namespace detail
inline TrapState& Traps() { return detail::gTrapState; }

// Fires the trap of the current kind when its time has come or the player clicked: the read
// position moves to its label. Called at the top of every statement.
void ServeArmedTrap();
inline void ServeTraps() {
    const TrapState& traps = Traps();
    if (!(traps.timerMode ? traps.timer.label : traps.click.label).empty()) ServeArmedTrap();
}

// The definition block starts with no trap.
void ClearTrapLabels();

// Script-side changes; each keeps the transitions' view of an armed click trap current.
void ArmClickTrap(std::string label);
void ArmTimerTrap(std::string label, int32_t periodMs);
void DisarmTrap(TrapRecord& trap);
void StopTrap(TrapRecord& trap);
// Jumps to the label of a trap that fired while stopped, then arms it again.
void ResumeTrap(TrapRecord& trap);

}  // namespace zent
