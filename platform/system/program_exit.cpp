/*
 * Holds back a program end until it is resumed, keeping the first exit code when several are
 * given.
 */
#include "platform/system/program_exit.h"

#include <optional>

namespace platform {
namespace {

std::optional<int>& HeldCode() {
    static std::optional<int> code;
    return code;
}

}  // namespace

void HoldProgramEnd(int code) {
    if (!HeldCode()) HeldCode() = code;
}

bool ProgramEndHeld() { return HeldCode().has_value(); }

void ResumeHeldProgramEnd() {
    const std::optional<int> code = HeldCode();
    if (!code) return;
    // Cleared first, so code run by EndProgram no longer finds an end held.
    HeldCode().reset();
    EndProgram(*code);
}

}  // namespace platform
