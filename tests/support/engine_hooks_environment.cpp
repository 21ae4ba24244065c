// Every unit-test program runs the engine wired as the program wires it at start-up.
#include <gtest/gtest.h>

#include "host/app/engine_hooks_install.h"

namespace {

class EngineHooksEnvironment : public ::testing::Environment {
public:
    void SetUp() override { zent::InstallEngineHooks(); }
};

[[maybe_unused]] ::testing::Environment* const kEngineHooks =
    ::testing::AddGlobalTestEnvironment(new EngineHooksEnvironment);

}  // namespace
