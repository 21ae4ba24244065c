/*
 * Holds the one shared text-button list, created on first use.
 */
#include "host/graphics/text/text_buttons.h"

namespace zent {

TextButtonList& TextButtons() {
    static TextButtonList list;
    return list;
}

}  // namespace zent
