/*
 * Steps over the expected sigil and reads the variable number behind it.
 */
#include "host/core/script/destinations.h"

#include "host/core/engine/fatal_error.h"
#include "host/core/script/readers.h"
#include "host/core/script/script_text.h"
#include "platform/system/sjis_text.h"

namespace zent {

int ReadVariableNumber(char sigil, VariableNumberSyntax syntax, const char* utf8Message) {
    if (SkipBlanks() != sigil) FatalScriptError(SJ("構文エラー"), SJ(utf8Message));
    ++Script().position;
    // For "%1+2", Term gives 1 and leaves "+2" unread; Expression gives 3.
    return syntax == VariableNumberSyntax::Term ? ReadIntTerm() : ReadIntExpr();
}

}  // namespace zent
