#pragma once
#include <cstdint>

// Archive lookups the host exports for plug-ins, found by name in the executable. Safe to
// call from a plug-in's own thread.
extern "C" {

// Looks `name` up in the open ZT2 set; 1 with the archive's file name ("07.zt2"), the data
// offset and the size written, else 0.
int ZT2GetFile(const char* name, char* archiveName, int* offset, int* size);

// Looks `name` up in the index of the ZTA archive file `archiveFile`; non-zero with the file
// position of the entry's data and its stored size written, 0 when the archive lacks it.
int32_t ZTAGetFile(const char* name, const char* archiveFile, int32_t* offset, int32_t* size);
}
