#pragma once
#include <gtest/gtest.h>

#include "layer/effects/kernels/kernel_conventions.h"

namespace zent::kernels::testing {

// Joins the kernels' worker threads after the last test, as the plug-in does when it is
// finalised: threads still alive when the program exits trouble the leak checker.
class KernelThreadsEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { ReleaseKernelThreads(); }
};

}  // namespace zent::kernels::testing
