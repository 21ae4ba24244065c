#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "host/graphics/surfaces/dib_surface.h"
#include "platform/system/files.h"

namespace zent {

// Reads a whole BMP file image (any of the 40-byte and later info headers, bottom-up or
// top-down) into `desc`, stored bottom-up. 1, 4, 8 and 24 bits stay as they are; 16 and 32
// bits, plain or with bit-field masks, become 24 bits (an alpha channel is not kept); a
// run-length coded 8- or 4-bit file keeps its palette and leaves the pixels blank. False,
// leaving no image, for anything else: wrong magic, another coding or depth, masks that are not
// three separate runs of bits, truncation, a size of 0 or past kMaxImageSide.
bool ReadBMPMemory(DIBDescriptor& desc, std::span<const uint8_t> file);
// The same from an opened file, with the same result: the rows of a bottom-up file are read
// straight into the picture's memory, without a copy of the whole file in between.
bool ReadBMPOpenFile(DIBDescriptor& desc, const platform::OpenedFile& file);
// False when the file is missing or unreadable as above.
bool ReadBMPFile(std::string_view fileName, DIBDescriptor& desc);
// Writes the image as an uncompressed bottom-up BMP (palette included for 1, 4 and 8 bits),
// replacing the file whole. False when there is no image or the write fails.
bool WriteBMPFile(const DIBDescriptor& desc, std::string_view fileName);

// The loaders release the previous picture and always leave the surface with a context.
bool SurfaceLoadBMP(DIBSurface& surface, std::span<const uint8_t> file);
bool SurfaceLoadBMP(DIBSurface& surface, const platform::OpenedFile& file);
bool SurfaceLoadBMPFile(DIBSurface& surface, std::string_view fileName);
bool SurfaceSaveBMP(const DIBSurface& surface, std::string_view fileName);

}  // namespace zent
