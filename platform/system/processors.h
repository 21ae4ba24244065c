#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// How many processors this process may keep busy at once: those of its affinity mask, fewer
// where a cgroup CPU quota (of its own group or one above it) allows less. Pools are sized by
// it rather than by the machine's count: under `taskset` or a container's limit, a worker per
// processor of the machine only takes turns on the few it may use. The affinity is read on
// every call, since it may change while the process runs; the quota once.
int32_t UsableProcessorCount();

// The processors a cgroup v2 "cpu.max" text ("QUOTA PERIOD") allows, rounded up; nothing for
// "max" (no quota) or text that is not of that form. A v1 quota and period read as the same.
std::optional<int32_t> ProcessorsOfCpuMax(std::string_view text);

}  // namespace platform
