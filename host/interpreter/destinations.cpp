/*
 * Reads the number of a variable that a command names, after checking its sigil.
 */
#include "host/interpreter/destinations.h"

#include "host/interpreter/fatal_error.h"
#include "host/interpreter/readers.h"
#include "host/interpreter/script_text.h"
#include "platform/system/sjis_text.h"

namespace zent {

int ReadVariableNumber(char sigil, VariableNumberSyntax syntax, const char* utf8Message) {
    if (SkipBlanks() != sigil) FatalScriptError(SJ("構文エラー"), SJ(utf8Message));
    // The check leaves the position on the sigil, so the number starts one further.
    ++Script().position;
    return syntax == VariableNumberSyntax::Term ? ReadIntTerm() : ReadIntExpr();
}

}  // namespace zent
