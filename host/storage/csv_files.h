#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zent {

// The one comma-separated data file a script may have open, plain or with every byte XOR 0x5B.
bool DataFileIsOpen();
// Takes `name` as the data file and opens it by `mode`: "r" or "w", scrambled with a "c"
// behind; any other mode text keeps the mode of the previous open. A file read that is not in
// the game folder comes from the archives. False when it cannot be opened; the name is still
// taken until the file is closed.
bool OpenDataFile(const std::string& name, const std::string& mode);
// The next field up to a comma, a line end or the end of the file.
std::string ReadDataTextField();
int32_t ReadDataNumberField();
bool DataFileAtEnd();
// Ends the row written so far, unless the file was just opened for writing.
void StartDataRow();
void WriteDataPiece(std::string_view piece);
// Closes the data file (removing its archive copy), putting what was written in place; false,
// and the player told, when it could not be. The script closes it, or the program's end: the
// file stays open across a reset and a restart, and scripts that never close it still expect
// their rows on disk.
bool CloseDataFile();

}  // namespace zent
