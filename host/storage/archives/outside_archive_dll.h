#pragma once
#include <cstdint>

// The entries the engine binds from the outside archive DLL ("arcspool.dll", loaded as
// "arcspool.so"). `name` is the file name as the script gave it (code page 932).
extern "C" {
// 0 when the DLL's archives hold `name`.
using OutsideArchiveGetFileInfo = int32_t (*)(const char* name);
// 0 when the entry was written to the file `outputPath`.
using OutsideArchiveGetFile = int32_t (*)(const char* name, const char* outputPath);
}
