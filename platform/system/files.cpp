#include "platform/system/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/system/codepage.h"

namespace platform {
namespace {

std::vector<std::string> SplitComponents(std::string_view utf8) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : utf8) {
        if (c == '/' || c == '\\') {
            if (!current.empty()) parts.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) parts.push_back(current);
    return parts;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The entry of `folder` that matches `component`: itself when it exists, else the first
// case-blind match in sorted order, so the choice does not depend on directory order.
std::optional<std::string> MatchComponent(const std::string& folder, const std::string& component) {
    std::string direct = folder.empty() ? component : folder + "/" + component;
    if (component == "." || component == ".." || Exists(direct)) return component;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return std::nullopt;
    std::optional<std::string> best;
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        if (EqualsIgnoringAsciiCase(name, component) && (!best || name < *best)) best = std::string(name);
    }
    ::closedir(dir);
    return best;
}

struct Resolved {
    std::string path;
    bool complete;  // every component exists on disk
};

Resolved Resolve(std::string_view name) {
    std::string utf8 = Cp932ToUtf8(name);
    bool absolute = !utf8.empty() && utf8[0] == '/';
    std::vector<std::string> parts = SplitComponents(utf8);
    bool complete = true;
    std::string folder = absolute ? "/" : "";
    for (const std::string& part : parts) {
        std::optional<std::string> match = complete ? MatchComponent(folder, part) : std::nullopt;
        if (!match) complete = false;
        const std::string& use = match ? *match : part;
        if (folder.empty()) folder = use;
        else if (folder == "/") folder += use;
        else folder += "/" + use;
    }
    if (folder.empty()) folder = absolute ? "/" : ".";
    return {folder, complete};
}

}  // namespace

bool EnterGameFolder(const std::string& utf8Path) {
    struct stat st;
    if (::stat(utf8Path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return ::chdir(utf8Path.c_str()) == 0;
}

std::optional<std::string> FindPath(std::string_view name) {
    if (name.empty()) return std::nullopt;
    Resolved r = Resolve(name);
    if (!r.complete) return std::nullopt;
    return r.path;
}

std::string PathForWriting(std::string_view name) { return Resolve(name).path; }

bool FileExists(std::string_view name) {
    std::optional<std::string> path = FindPath(name);
    struct stat st;
    return path && ::stat(path->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(std::string_view name) {
    std::optional<std::string> path = FindPath(name);
    struct stat st;
    return path && ::stat(path->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FILE* OpenFile(std::string_view name, const char* mode) {
    if (mode[0] == 'r') {
        std::optional<std::string> path = FindPath(name);
        return path ? std::fopen(path->c_str(), mode) : nullptr;
    }
    return std::fopen(PathForWriting(name).c_str(), mode);
}

std::optional<std::string> ReadWholeFile(std::string_view name) {
    FILE* f = OpenFile(name, "rb");
    if (!f) return std::nullopt;
    std::string data;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
    std::fclose(f);
    return data;
}

long FileSize(std::string_view name) {
    std::optional<std::string> path = FindPath(name);
    struct stat st;
    if (!path || ::stat(path->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return static_cast<long>(st.st_size);
}

bool WriteFileAtomic(std::string_view name, std::string_view bytes) {
    std::string target = PathForWriting(name);
    std::string temporary = target + ".tmp" + std::to_string(::getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    const char* p = bytes.data();
    size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temporary.c_str(), target.c_str()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

bool RemoveFile(std::string_view name) {
    std::optional<std::string> path = FindPath(name);
    return path && ::unlink(path->c_str()) == 0;
}

bool CreateFolders(std::string_view name) {
    std::string path = PathForWriting(name);
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string prefix = path.substr(0, i);
            if (!Exists(prefix) && ::mkdir(prefix.c_str(), 0755) != 0) return false;
        }
    }
    return true;
}

const std::string& TempFolder() {
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string path = (base && *base) ? base : "/tmp";
        path += "/zent-" + std::to_string(::getuid());
        ::mkdir(path.c_str(), 0700);
        return Utf8ToCp932(path) + "/";
    }();
    return folder;
}

}  // namespace platform
