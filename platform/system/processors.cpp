/*
 * Works out a processor count as the smaller of the affinity mask and the tightest cgroup CPU
 * quota. The quota side reads /proc/self/cgroup, finds this process's group in the v2 and v1
 * hierarchies, and walks from that group up to the root. Both versions end in ProcessorsOfCpuMax,
 * v1 by joining its two files into the v2 form. A file that is absent or unreadable counts as no
 * quota, so the affinity count alone remains.
 */
#include "platform/system/processors.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

// The whole text must be a number: "max" and "12x" both give nothing, which is how an unlimited v2
// quota drops out.
std::optional<int64_t> ParseInteger(std::string_view text) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return text;
}

std::optional<std::string> FileText(const std::string& path) {
    std::ifstream file(path);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

int32_t AffinityCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The call can fail where the kernel's mask is larger than cpu_set_t. The fallback may report
    // 0 for unknown, hence the floor of 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
}

// Whether a comma-separated controller list of /proc/self/cgroup holds `controller`; the
// unified v2 hierarchy's line has an empty list, asked for as "".
bool ListsController(std::string_view controllers, std::string_view controller) {
    if (controller.empty()) return controllers.empty();
    while (!controllers.empty()) {
        const size_t comma = std::min(controllers.find(','), controllers.size());
        // Whole names are compared, so "cpu" does not match "cpuset" or "cpuacct".
        if (controllers.substr(0, comma) == controller) return true;
        // The last name has no comma after it; the bound keeps the removal from running past the
        // end.
        controllers.remove_prefix(std::min(comma + 1, controllers.size()));
    }
    return false;
}

// The group of `controller` this process belongs to, as /proc/self/cgroup names it.
std::optional<std::string> OwnGroup(const std::string& cgroupTable, std::string_view controller) {
    std::istringstream lines(cgroupTable);
    for (std::string line; std::getline(lines, line);) {
        // Lines read "ID:CONTROLLERS:PATH". In "4:cpu,cpuacct:/a" the colons stand at 1 and 13, so
        // the list is the 11 bytes between them and the group is "/a". Only the first two colons
        // divide the line, so a path may hold more.
        const size_t first = line.find(':');
        const size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        if (ListsController(std::string_view(line).substr(first + 1, second - first - 1), controller)) {
            return line.substr(second + 1);
        }
    }
    return std::nullopt;
}

// The quota's processors in `root`/`group` and each group above it: the tightest one binds.
template <class ReadQuota>
std::optional<int32_t> TightestQuotaUpward(const std::string& root, std::string group, ReadQuota&& readQuota) {
    std::optional<int32_t> tightest;
    // For "/a/b" the folders read are root/a/b, root/a and root itself. Quotas of 4, none and 2 on
    // the way give 2. A group without a slash is erased whole, so the loop still ends.
    for (;;) {
        if (const std::optional<int32_t> quota = readQuota(root + group)) {
            tightest = tightest ? std::min(*tightest, *quota) : *quota;
        }
        if (group.empty() || group == "/") return tightest;
        const size_t slash = group.find_last_of('/');
        group.erase(slash == std::string::npos ? 0 : slash);
    }
}

std::optional<int32_t> VersionTwoQuota(const std::string& cgroupTable) {
    const std::optional<std::string> group = OwnGroup(cgroupTable, "");
    if (!group) return std::nullopt;
    return TightestQuotaUpward("/sys/fs/cgroup", *group, [](const std::string& folder) -> std::optional<int32_t> {
        const std::optional<std::string> text = FileText(folder + "/cpu.max");
        return text ? ProcessorsOfCpuMax(*text) : std::nullopt;
    });
}

std::optional<int32_t> VersionOneQuota(const std::string& cgroupTable) {
    const std::optional<std::string> group = OwnGroup(cgroupTable, "cpu");
    if (!group) return std::nullopt;
    // A v1 quota of -1 means no limit; ProcessorsOfCpuMax turns it down because it is not
    // positive.
    return TightestQuotaUpward("/sys/fs/cgroup/cpu", *group, [](const std::string& folder) -> std::optional<int32_t> {
        const std::optional<std::string> quota = FileText(folder + "/cpu.cfs_quota_us");
        const std::optional<std::string> period = FileText(folder + "/cpu.cfs_period_us");
        if (!quota || !period) return std::nullopt;
        return ProcessorsOfCpuMax(std::string(Trimmed(*quota)) + " " + std::string(Trimmed(*period)));
    });
}

std::optional<int32_t> QuotaProcessors() {
    const std::optional<std::string> table = FileText("/proc/self/cgroup");
    if (!table) return std::nullopt;
    const std::optional<int32_t> two = VersionTwoQuota(*table);
    const std::optional<int32_t> one = VersionOneQuota(*table);
    // Both hierarchies can be mounted at once, and a limit in either one holds.
    if (two && one) return std::min(*two, *one);
    return two ? two : one;
}

}  // namespace

std::optional<int32_t> ProcessorsOfCpuMax(std::string_view text) {
    text = Trimmed(text);
    const size_t blank = text.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const std::optional<int64_t> quota = ParseInteger(text.substr(0, blank));
    const std::optional<int64_t> period = ParseInteger(Trimmed(text.substr(blank + 1)));
    if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
    // Rounds up, so a partial processor counts as one: 150000 per 100000 gives 249999 / 100000 =
    // 2. The clamp keeps a huge quota within int32_t before the cast.
    return static_cast<int32_t>(std::clamp<int64_t>((*quota + *period - 1) / *period, 1, INT32_MAX));
}

int32_t UsableProcessorCount() {
    // Initialised once even when several threads make the first call together. A quota can only
    // lower the count: affinity 8 with quota 2 gives 2, affinity 4 with quota 6 gives 4.
    static const std::optional<int32_t> quota = QuotaProcessors();
    const int32_t affinity = AffinityCount();
    return quota ? std::min(affinity, *quota) : affinity;
}

}  // namespace platform
