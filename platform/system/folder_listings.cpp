#include "platform/system/folder_listings.h"
#include "platform/system/ascii_text.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {
namespace {

int64_t Nanoseconds(const timespec& t) { return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

int64_t NowNs(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return Nanoseconds(now);
}

// A listing read within one tick of the clock that stamps the folder's changes may miss a
// change stamped with the same time, so it is not trusted past the lookup it was read for. A
// stamp with a fraction of a second comes from a clock that ticks at least every jiffy; a
// whole-second one may come from one that ticks every two seconds (a FAT volume).
int64_t StampTickNs(const timespec& stamp) { return stamp.tv_nsec != 0 ? 20'000'000 : 2'000'000'000; }

int64_t FolderTickNs(const struct stat& folder) {
    return std::max(StampTickNs(folder.st_mtim), StampTickNs(folder.st_ctim));
}

// About what an entry of a few letters takes in a folder's blocks.
constexpr size_t kFolderBytesPerEntry = 32;

// More folders than a game looks in; one more drops the one unused the longest.
constexpr size_t kMostFolders = 64;

struct FolderKey {
    dev_t device;
    ino_t inode;
    bool operator==(const FolderKey&) const = default;
};

struct FolderKeyHash {
    size_t operator()(const FolderKey& key) const {
        return std::hash<uint64_t>()(static_cast<uint64_t>(key.inode) * 31 + static_cast<uint64_t>(key.device));
    }
};

struct Listing {
    // The folder's stamps when it was read: its modification time, which anyone may set (an
    // archive made in a time zone ahead dates it hours ahead), and its change time, which only
    // the system sets.
    timespec modified{};
    timespec changed{};
    int64_t stampsFirstSeenNs = 0;  // on the monotonic clock, when the folder first showed them
    // Read a tick after the folder's last change: no change stamped alike can follow.
    bool settled = false;
    uint64_t lastUse = 0;
    std::unordered_map<std::string, std::string> entryByFoldedName;  // ASCII lower case -> entry
    std::vector<std::string> shadowedNames;  // entries whose lower case an earlier name in byte order has
};

struct FolderListings {
    std::mutex lock;
    std::unordered_map<FolderKey, Listing, FolderKeyHash> folders;
    uint64_t uses = 0;
    uint64_t reads = 0;
};

// Never destroyed: the writer thread may still look names up while the program ends, and the
// listings of thousands of names need no freeing at the end.
FolderListings& Listings() {
    static FolderListings& listings = *new FolderListings;
    return listings;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool SameStamps(const Listing& listing, const struct stat& folder) {
    return SameTime(listing.modified, folder.st_mtim) && SameTime(listing.changed, folder.st_ctim);
}

// Settled by the folder's own stamps, whatever the clock says of its modification time: a tick
// after its change time, or a tick after the stamps were first seen unchanged (the change time
// too may lie ahead, after the clock was put back).
bool SettledSince(const struct stat& folder, int64_t stampsFirstSeenNs) {
    const int64_t tick = FolderTickNs(folder);
    return NowNs(CLOCK_REALTIME) - Nanoseconds(folder.st_ctim) > tick ||
           NowNs(CLOCK_MONOTONIC) - stampsFirstSeenNs > tick;
}

// Read after `folderStatus` was taken: a change in between moves the stamps past those kept.
std::optional<Listing> ReadListing(const std::string& folder, const struct stat& folderStatus,
                                   int64_t stampsFirstSeenNs) {
    const bool settled = SettledSince(folderStatus, stampsFirstSeenNs);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return std::nullopt;
    Listing listing;
    listing.modified = folderStatus.st_mtim;
    listing.changed = folderStatus.st_ctim;
    listing.stampsFirstSeenNs = stampsFirstSeenNs;
    listing.settled = settled;
    // A folder's size on disk grows with its entries; sized from it, the table is seldom rebuilt.
    listing.entryByFoldedName.reserve(static_cast<size_t>(folderStatus.st_size) / kFolderBytesPerEntry);
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        auto [at, added] = listing.entryByFoldedName.try_emplace(zent::AsciiLower(name), name);
        if (added) continue;
        if (name < at->second) std::swap(name, at->second);
        listing.shadowedNames.push_back(std::move(name));
    }
    ::closedir(dir);
    return listing;
}

void DropLeastRecentlyUsed(FolderListings& listings) {
    auto oldest = std::min_element(listings.folders.begin(), listings.folders.end(),
                                   [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
    listings.folders.erase(oldest);
}

// The folder's listing as it stands on disk, read again when it may have changed or when
// `stale` says a name it holds is gone.
Listing* CurrentListing(FolderListings& listings, const std::string& folder, bool stale) {
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    const FolderKey key{st.st_dev, st.st_ino};
    auto kept = listings.folders.find(key);
    const bool sameStamps = kept != listings.folders.end() && SameStamps(kept->second, st);
    if (!sameStamps || stale || !kept->second.settled) {
        const int64_t firstSeen = sameStamps ? kept->second.stampsFirstSeenNs : NowNs(CLOCK_MONOTONIC);
        std::optional<Listing> fresh = ReadListing(folder, st, firstSeen);
        if (!fresh) return nullptr;
        ++listings.reads;
        if (kept == listings.folders.end() && listings.folders.size() >= kMostFolders) DropLeastRecentlyUsed(listings);
        kept = listings.folders.insert_or_assign(key, std::move(*fresh)).first;
    }
    kept->second.lastUse = ++listings.uses;
    return &kept->second;
}

std::optional<std::string> FindIn(const Listing& listing, const std::string& component) {
    auto match = listing.entryByFoldedName.find(zent::AsciiLower(component));
    if (match == listing.entryByFoldedName.end()) return std::nullopt;
    return match->second;
}

bool EntryExists(const std::string& folder, const std::string& entry) {
    struct stat st;
    return ::lstat((folder + "/" + entry).c_str(), &st) == 0;
}

}  // namespace

std::optional<std::string> CaseBlindEntry(const std::string& folder, const std::string& component) {
    FolderListings& listings = Listings();
    std::lock_guard guard(listings.lock);
    const Listing* listing = CurrentListing(listings, folder, false);
    if (!listing) return std::nullopt;
    std::optional<std::string> match = FindIn(*listing, component);
    // A name removed by another program within one tick of the listing leaves the time as it was.
    if (!match || EntryExists(folder, *match)) return match;
    listing = CurrentListing(listings, folder, true);
    return listing ? FindIn(*listing, component) : std::nullopt;
}

std::vector<std::string> ListedNames(const std::string& folder, const std::function<bool(const std::string&)>& wanted) {
    FolderListings& listings = Listings();
    std::lock_guard guard(listings.lock);
    std::vector<std::string> names;
    const Listing* listing = CurrentListing(listings, folder, false);
    if (!listing) return names;
    for (const auto& [folded, name] : listing->entryByFoldedName)
        if (wanted(name)) names.push_back(name);
    for (const std::string& name : listing->shadowedNames)
        if (wanted(name)) names.push_back(name);
    return names;
}

uint64_t FolderListingReads() {
    FolderListings& listings = Listings();
    std::lock_guard guard(listings.lock);
    return listings.reads;
}

void ForgetFolderListing(const std::string& folder, int relativeTo) {
    struct stat st;
    if (::fstatat(relativeTo, folder.c_str(), &st, 0) != 0) return;
    FolderListings& listings = Listings();
    std::lock_guard guard(listings.lock);
    listings.folders.erase(FolderKey{st.st_dev, st.st_ino});
}

}  // namespace platform
