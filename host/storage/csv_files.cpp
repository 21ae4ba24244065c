// Comma-separated data files: one open at a time, plain or with every byte XOR 0x5B.
#include "host/storage/csv_files.h"

#include <cstdio>
#include <string>

#include "host/core/engine/fatal_error.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/readers.h"
#include "host/storage/archives/archives.h"
#include "platform/system/codepage.h"
#include "platform/system/files.h"
#include "platform/system/sjis_text.h"
#include "platform/system/streamed_file.h"
#include "platform/window/message_box.h"

namespace zent {
namespace {

constexpr unsigned char kScrambleKey = 0x5B;

// Rows the disk did not take are lost to the game, which may read them back later: the player is
// told, as of a save that could not be written, and the game goes on.
void ReportUnwrittenDataFile(const std::string& name) {
    platform::ShowMessageBox(SJ("csvファイルを書き込めませんでした。") + "\n" + name, SJ("エラー"));
}

struct DataFile {
    std::string name;  // empty: no data file is open
    bool writing = true;
    bool scrambled = false;
    std::FILE* reader = nullptr;
    std::string archivedCopy;  // temporary file extracted from the archives for reading
    platform::StreamedFileWriter writer;
    bool atRowStart = false;

    bool Close() {
        if (reader) std::fclose(reader);
        reader = nullptr;
        if (!archivedCopy.empty()) platform::RemoveFile(archivedCopy);
        archivedCopy.clear();
        const bool written = !writer.IsOpen() || writer.Commit();
        if (!written) ReportUnwrittenDataFile(name);
        name.clear();
        return written;
    }
};

DataFile& Csv() {
    static DataFile file;
    return file;
}

// Any other mode text keeps the mode of the previous open.
void ApplyMode(DataFile& f, const std::string& mode) {
    if (mode == "r" || mode == "rc" || mode == "w" || mode == "wc") {
        f.writing = mode[0] == 'w';
        f.scrambled = mode.size() == 2;
    }
}

bool OpenForMode(DataFile& f) {
    if (f.name.empty()) return false;
    if (f.writing) return f.writer.Open(f.name);
    std::string path = f.name;
    if (!platform::FileExists(path) && ExtractToTempFile(path)) f.archivedCopy = path;
    f.reader = platform::OpenFile(path, "rb");
    return f.reader != nullptr;
}

int NextDataByte(DataFile& f) {
    if (!f.reader) return EOF;
    int c = std::fgetc(f.reader);
    return c == EOF || !f.scrambled ? c : c ^ kScrambleKey;
}

bool EndsField(int c) { return c == EOF || c == ',' || c == '\n'; }

void AppendFieldByte(std::string& field, int byte) {
    if (field.size() >= static_cast<size_t>(kMaxStringLength))
        FatalScriptError(SJ("エラー"), SJ("文字列が長すぎます。"));
    field += static_cast<char>(byte);
}

std::string ReadTextField(DataFile& f) {
    std::string field;
    for (int c = NextDataByte(f); !EndsField(c); c = NextDataByte(f)) {
        if (c == '\r') continue;
        AppendFieldByte(field, c);
        if (!platform::IsSjisLeadByte(static_cast<unsigned char>(c))) continue;
        if (int trail = NextDataByte(f); trail != EOF) AppendFieldByte(field, trail);
    }
    return field;
}

int32_t ReadNumberField(DataFile& f) {
    std::string digits;
    for (int c = NextDataByte(f); !EndsField(c); c = NextDataByte(f))
        if (c != ' ' && c != '\t' && c != '\r') AppendFieldByte(digits, c);
    return LeadingInteger(digits);
}

}  // namespace

bool DataFileIsOpen() { return !Csv().name.empty(); }

bool OpenDataFile(const std::string& name, const std::string& mode) {
    DataFile& f = Csv();
    f.name = name;
    ApplyMode(f, mode);
    if (!OpenForMode(f)) return false;
    f.atRowStart = f.writing;
    return true;
}

std::string ReadDataTextField() { return ReadTextField(Csv()); }

int32_t ReadDataNumberField() { return ReadNumberField(Csv()); }

bool DataFileAtEnd() { return Csv().reader && std::feof(Csv().reader); }

void StartDataRow() {
    DataFile& f = Csv();
    if (!f.atRowStart) WriteDataPiece("\r\n");
    f.atRowStart = false;
}

// Engine texts end at their first zero byte, in the file as everywhere else.
void WriteDataPiece(std::string_view piece) {
    DataFile& f = Csv();
    std::string bytes(piece.substr(0, piece.find('\0')));
    if (f.scrambled)
        for (char& c : bytes) c = static_cast<char>(c ^ kScrambleKey);
    f.writer.Write(bytes);
}

bool CloseDataFile() { return Csv().Close(); }

}  // namespace zent
