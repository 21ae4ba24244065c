// Comma-separated data files: one open at a time, plain or with every byte XOR 0x5B.
#include "host/storage/csv_files.h"

#include <cstdio>
#include <optional>
#include <string>

#include "host/storage/archives/archives.h"
#include "host/core/command_arguments.h"
#include "host/core/fatal_error.h"
#include "host/core/readers.h"
#include "platform/system/sjis_text.h"
#include "host/core/variables.h"
#include "platform/system/codepage.h"
#include "platform/system/files.h"
#include "platform/system/streamed_file.h"

namespace zent {
namespace {

constexpr unsigned char kScrambleKey = 0x5B;

struct DataFile {
    std::string name;  // empty: no data file is open
    bool writing = true;
    bool scrambled = false;
    std::FILE* reader = nullptr;
    std::string archivedCopy;  // temporary file extracted from the archives for reading
    platform::StreamedFileWriter writer;
    bool atRowStart = false;

    // Rows written before the program ends are kept: scripts that never close their file
    // still expect them on disk.
    ~DataFile() { Close(); }

    void Close() {
        if (reader) std::fclose(reader);
        reader = nullptr;
        if (!archivedCopy.empty()) platform::RemoveFile(archivedCopy);
        archivedCopy.clear();
        writer.Commit();
        name.clear();
    }
};

DataFile& Csv() {
    static DataFile file;
    return file;
}

DataFile& OpenDataFile() {
    DataFile& f = Csv();
    if (f.name.empty()) FatalScriptError(SJ("エラー"), SJ("csvファイルを開いていません。"));
    return f;
}

// Any other mode text keeps the mode of the previous csvopen.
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

// Engine texts end at their first zero byte, in the file as everywhere else.
void WritePiece(DataFile& f, std::string_view piece) {
    std::string bytes(piece.substr(0, piece.find('\0')));
    if (f.scrambled)
        for (char& c : bytes) c = static_cast<char>(c ^ kScrambleKey);
    f.writer.Write(bytes);
}

bool StartsIntValue(char c) { return c == '%' || c == '+' || c == '-' || (c >= '0' && c <= '9'); }

std::string ReadCsvValue() {
    char c = SkipBlanks();
    if (StartsIntValue(c)) return std::to_string(ReadIntExpr());
    if (c == '"' || c == '$') return ReadStrExpr();
    std::string word = ReadToken();
    if (const std::string* text = FindStringAlias(word)) return *text;
    if (const int32_t* number = FindNumericAlias(word)) return std::to_string(*number);
    FatalScriptError(SJ("エラー"), SJ("csvwriteの指定が間違っています。"));
}

int CommandCsvOpen() {
    DataFile& f = Csv();
    if (!f.name.empty()) FatalScriptError(SJ("エラー"), SJ("CSVファイルを二つ同時に開こうとしました。"));
    f.name = ReadStrExpr();
    ExpectComma();
    ApplyMode(f, ReadStrExpr());
    if (!OpenForMode(f)) FatalScriptError(SJ("エラー"), SJ("csvファイルが開けません。"));
    f.atRowStart = f.writing;
    return 0;
}

int CommandCsvClose() {
    Csv().Close();
    return 0;
}

int CommandCsvRead() {
    DataFile& f = OpenDataFile();
    do {
        std::optional<VariableRef> target = TryReadVariableRef();
        if (!target) FatalScriptError(SJ("エラー"), SJ("csvreadの指定が間違っています。"));
        if (target->kind == VariableKind::String) StoreString(target->number, ReadTextField(f));
        else NumberVariable(target->number) = ReadNumberField(f);
    } while (StepOverListComma());
    ClampVariables(0);
    return 0;
}

// With no data file open there is nothing to be at the end of: the same error as for reading.
int CommandCsvEof() {
    int number = ReadNumberDestination("csveofの第一引数は数字変数です。");
    DataFile& f = OpenDataFile();
    StoreNumber(number, f.reader && std::feof(f.reader) ? 1 : 0);
    return 0;
}

int CommandCsvWrite() {
    DataFile& f = OpenDataFile();
    if (!f.atRowStart) WritePiece(f, "\r\n");
    f.atRowStart = false;
    WritePiece(f, ReadCsvValue());
    while (StepOverListComma()) {
        WritePiece(f, ",");
        WritePiece(f, ReadCsvValue());
    }
    return 0;
}

constexpr CommandRow kCsvRows[] = {
    {"csvopen", CommandCsvOpen},   {"csvclose", CommandCsvClose}, {"csvread", CommandCsvRead},
    {"csveof", CommandCsvEof},     {"csvwrite", CommandCsvWrite},
};

}  // namespace

std::span<const CommandRow> CsvCommandRows() { return kCsvRows; }

void CloseDataFile() { Csv().Close(); }

}  // namespace zent
