/*
 * Maps Windows-style library names to shared objects and loads them with dlopen. LoadLibrary
 * relies on FindLibrary for the search, which tries the game's places before the executable's
 * folder; a library that is not found ends as a null handle, which LibrarySymbol and FreeLibrary
 * accept.
 */
#include "platform/system/dynamic_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <initializer_list>

#include "platform/system/codepage.h"
#include "platform/system/files.h"

namespace platform {
namespace {

std::string SharedObjectName(std::string_view name) {
    std::string mapped(name);
    for (char& c : mapped)
        if (c == '\\') c = '/';
    if (mapped.size() >= 4) {
        std::string tail = mapped.substr(mapped.size() - 4);
        for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        // The tail was lower-cased only for this test, so "dll\Foo.DLL" gives "dll/Foo.so" with
        // its own case kept.
        if (tail == ".dll") mapped.resize(mapped.size() - 4);
    }
    return mapped + ".so";
}

std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

const std::string& ExecutableFolder() {
    static const std::string folder = [] {
        char buffer[PATH_MAX];
        // readlink adds no terminating NUL, so the string is built from the returned length.
        ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        std::string path = n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string(".");
        size_t slash = path.rfind('/');
        return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    }();
    return folder;
}

std::optional<std::string> FindLibrary(std::string_view name) {
    std::string mapped = SharedObjectName(name);
    std::string besideEngine = Utf8ToCp932(ExecutableFolder()) + "/";
    // The first hit wins. For "dll/x.so" the last candidate drops the folder and finds x.so right
    // beside the executable.
    for (const std::string& candidate : {mapped, "dll/" + mapped, besideEngine + mapped,
                                          besideEngine + BaseName(mapped)}) {
        if (FileExists(candidate)) return FindPath(candidate);
    }
    return std::nullopt;
}

bool GameShipsLibrary(std::string_view name) { return FileExists(name) || FileExists(SharedObjectName(name)); }

void* LoadLibrary(std::string_view name) {
    std::optional<std::string> path = FindLibrary(name);
    if (!path) return nullptr;
    // dlopen searches the system's library folders for a name without a slash, so "./" ties it to
    // the file found.
    std::string full = (*path)[0] == '/' ? *path : "./" + *path;
    return ::dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* LibrarySymbol(void* library, const char* symbol) {
    return library ? ::dlsym(library, symbol) : nullptr;
}

void FreeLibrary(void* library) {
    if (library) ::dlclose(library);
}

}  // namespace platform
