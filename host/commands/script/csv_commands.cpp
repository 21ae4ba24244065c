// The data-file commands of the common group: csvopen, csvclose, csvread, csveof, csvwrite.
#include <optional>
#include <span>
#include <string>

#include "host/commands/command_families.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/fatal_error.h"
#include "host/core/script/command_arguments.h"
#include "host/core/script/readers.h"
#include "host/core/script/variables.h"
#include "host/storage/csv_files.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

// These handlers let a script read and write a single data file, with the file itself kept by the
// storage functions. kCsvRows ties the command words to their handlers, and a handler takes its
// own arguments off the script text. Opening demands that no data file is open, while reading,
// writing and the end test demand that one is; a broken rule ends in a fatal script error. Values
// travel as text or as numbers according to the variable or argument the script names.
void RequireOpenDataFile() {
    if (!DataFileIsOpen()) FatalScriptError(SJ("エラー"), SJ("csvファイルを開いていません。"));
}

bool StartsIntValue(char c) { return c == '%' || c == '+' || c == '-' || (c >= '0' && c <= '9'); }

// The first character picks the reader: -3 or %5 goes through the integer reader and comes back as
// decimal text, a quote or $ through the string reader. A bare word is tried as a string alias
// first, so a name defined in both tables gives its text.
std::string ReadCsvValue() {
    char c = SkipBlanks();
    if (StartsIntValue(c)) return std::to_string(ReadIntExpr());
    if (c == '"' || c == '$') return ReadStrExpr();
    std::string word = ReadToken();
    if (const std::string* text = FindStringAlias(word)) return *text;
    if (const int32_t* number = FindNumericAlias(word)) return std::to_string(*number);
    // FatalScriptError does not return, so no value has to follow it.
    FatalScriptError(SJ("エラー"), SJ("csvwriteの指定が間違っています。"));
}

int CommandCsvOpen() {
    if (DataFileIsOpen()) FatalScriptError(SJ("エラー"), SJ("CSVファイルを二つ同時に開こうとしました。"));
    std::string name = ReadStrExpr();
    ExpectComma();
    if (!OpenDataFile(name, ReadStrExpr())) FatalScriptError(SJ("エラー"), SJ("csvファイルが開けません。"));
    return 0;
}

int CommandCsvClose() {
    CloseDataFile();
    return 0;
}

int CommandCsvRead() {
    RequireOpenDataFile();
    do {
        std::optional<VariableRef> target = TryReadVariableRef();
        if (!target) FatalScriptError(SJ("エラー"), SJ("csvreadの指定が間違っています。"));
        // The kind of the variable, not the content of the field, decides how the next field is
        // read.
        if (target->kind == VariableKind::String) StoreString(target->number, ReadDataTextField());
        else NumberVariable(target->number) = ReadDataNumberField();
    } while (StepOverListComma());
    // The numbers above are assigned straight to their variables without StoreNumber, so the
    // clamping is done here, once for the whole list.
    ClampVariables(0);
    return 0;
}

// With no data file open there is nothing to be at the end of: the same error as for reading.
int CommandCsvEof() {
    int number = ReadNumberDestination("csveofの第一引数は数字変数です。");
    RequireOpenDataFile();
    StoreNumber(number, DataFileAtEnd() ? 1 : 0);
    return 0;
}

int CommandCsvWrite() {
    RequireOpenDataFile();
    StartDataRow();
    WriteDataPiece(ReadCsvValue());
    while (StepOverListComma()) {
        // Commas go only between values: 5,"a" is written as the pieces 5, a comma and a.
        WriteDataPiece(",");
        WriteDataPiece(ReadCsvValue());
    }
    return 0;
}

constexpr CommandRow kCsvRows[] = {
    {"csvopen", CommandCsvOpen},   {"csvclose", CommandCsvClose}, {"csvread", CommandCsvRead},
    {"csveof", CommandCsvEof},     {"csvwrite", CommandCsvWrite},
};

}  // namespace

void RegisterCsvCommands() { RegisterCommands(CommandGroup::Common, kCsvRows); }

}  // namespace zent
