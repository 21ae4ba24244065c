#pragma once
#include <fcntl.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The names of the folders that case-blind lookups searched, kept so that a name missing on
// disk, or present in another letter case, costs a hash lookup instead of a walk through the
// whole folder. A listing is read again when the folder's modification or change time moves,
// until it settles a tick of the file system's clock after them (whatever the clock says of a
// folder dated ahead), and after every change the engine makes to the folder's entries. Safe
// to use from any thread.

// The entry of `folder` (an on-disk UTF-8 path, "." for the current folder) that equals
// `component` but for ASCII case; the first such in byte order when there are several, so the
// choice does not depend on directory order.
std::optional<std::string> CaseBlindEntry(const std::string& folder, const std::string& component);

// The names of `folder`'s entries that `wanted` takes, in no set order, from the listing the
// lookups read: a sweep of a folder of thousands of files at start does not read it again.
std::vector<std::string> ListedNames(const std::string& folder, const std::function<bool(const std::string&)>& wanted);

// The engine made, renamed or removed an entry of `folder` (relative to `relativeTo`).
void ForgetFolderListing(const std::string& folder, int relativeTo = AT_FDCWD);

// How many times a folder was read for its listing since the program started.
uint64_t FolderListingReads();

}  // namespace platform
