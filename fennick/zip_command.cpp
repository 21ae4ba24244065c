/*
 * Turns one Lua call into work on a zip archive. The entry point hands the Lua state to a wrapper
 * that copies the arguments into a list of strings, and the mode word at the front of that list
 * picks writing, appending or extraction. The steps share no state beyond the list, so its
 * positions are the contract between them.
 */
#include "fennick/zip_command.h"

#include <string_view>

#include "fennick/lua_calls.h"
#include "platform/system/zip_archive.h"

namespace fennick {
namespace {

using platform::ExtractAll;
using platform::LastSeparator;
using platform::UnpackFolder;
using platform::ZipArchive;
using platform::ZipMode;

constexpr int kWriteLevel = 6;

void AddFiles(ZipArchive& archive, const std::vector<std::string>& arguments) {
    for (size_t i = 2; i < arguments.size(); ++i) archive.AddFile(arguments[i], arguments[i]);
}

// With the last separator at index 3, "img/a.bmp" gives "a.bmp"; a name ending in a separator
// gives an empty view.
std::string_view FileNamePart(std::string_view name) {
    const size_t separator = LastSeparator(name);
    return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

// The target folder is made even when the archive cannot be read.
void ExtractNamed(const std::vector<std::string>& arguments, bool flat) {
    UnpackFolder target(arguments[2]);
    std::unique_ptr<ZipArchive> archive = ZipArchive::Open(arguments[1], 0, ZipMode::Read);
    if (!archive) return;
    for (size_t i = 3; i < arguments.size(); ++i)
        archive->ExtractEntry(arguments[i], target, flat ? FileNamePart(arguments[i]) : arguments[i]);
}

void Extract(const std::vector<std::string>& arguments, bool flat) {
    // Two arguments match neither branch, so extraction without a target folder does nothing.
    if (arguments.size() == 3) ExtractAll(arguments[1], arguments[2]);
    else if (arguments.size() > 3) ExtractNamed(arguments, flat);
}

void LuaMakeZip(LuaCall& call) {
    // Lua counts from 1, so argument 1, the mode word, lands at index 0.
    std::vector<std::string> arguments;
    for (int i = 1; i <= call.ArgumentCount(); ++i) arguments.push_back(call.Text(i));
    MakeZip(arguments);
}

}  // namespace

void MakeZip(const std::vector<std::string>& arguments) {
    if (arguments.size() < 2) return;
    const std::string& mode = arguments[0];
    std::unique_ptr<ZipArchive> archive;
    if (mode == "make") {
        archive = ZipArchive::Open(arguments[1], kWriteLevel, ZipMode::Write);
    } else if (mode == "add") {
        archive = ZipArchive::Open(arguments[1], kWriteLevel, ZipMode::Append);  // made when missing
    } else {
        // Any unknown mode word, even a misspelt "make", ends up here.
        Extract(arguments, mode == "unzipflat");
        return;
    }
    if (archive) AddFiles(*archive, arguments);
}

}  // namespace fennick

extern "C" __attribute__((visibility("default"))) int makezip(LuaStateHandle L) {
    return fennick::CallFromLua(L, fennick::LuaMakeZip);
}
