#pragma once
// What the fuzz targets that run script commands share: every command family registered, with
// the commands that start programs or touch files outside the run refused by ending the run.
#include "host/commands/command_families.h"
#include "host/core/dispatch/dispatcher.h"
#include "platform/system/program_exit.h"

namespace zent::fuzz {

inline int RefusedCommand() { platform::EndProgram(0); }

inline void RegisterCommandsForFuzzing() {
    static constexpr CommandRow kRefusedRows[] = {
        {"shell", RefusedCommand},      {"winexec", RefusedCommand}, {"filecreate", RefusedCommand},
        {"fileremove", RefusedCommand}, {"csvopen", RefusedCommand}, {"csvwrite", RefusedCommand},
    };
    RegisterAllCommands();
    RegisterCommands(CommandGroup::Common, kRefusedRows);
}

}  // namespace zent::fuzz
