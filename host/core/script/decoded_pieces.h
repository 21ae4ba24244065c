#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "host/core/script/script_text.h"

namespace zent {

// What a reader decoded from the script text, kept by the position it began at, so that a loop
// decodes each piece once. A piece is taken only from the text's edition it was read in: the
// text under a position changes only when text is installed or rewritten in place, and each
// such change counts the edition on. Direct-mapped: a piece that loses its slot is only read
// again. Nothing behind the text is kept, as plug-ins write their commands there.
template <typename Piece, size_t kSlots>
class DecodedPieces {
    static_assert(kSlots > 0 && (kSlots & (kSlots - 1)) == 0, "slots are indexed by a mask");

public:
    Piece* Find(int32_t position) {
        Slot& slot = slots_[Index(position)];
        return slot.position == position && slot.edition == Script().edition ? &slot.piece : nullptr;
    }

    // Pieces behind the text are never kept.
    static bool Keeps(int32_t position) { return position >= 0 && position < Script().length; }

    // The slot of a position the cache keeps, to be filled before anything else is read.
    Piece& Take(int32_t position) {
        Slot& slot = slots_[Index(position)];
        slot.position = position;
        slot.edition = Script().edition;
        return slot.piece;
    }

private:
    struct Slot {
        int32_t position = -1;
        uint64_t edition = 0;  // no text has edition 0
        Piece piece{};
    };

    static size_t Index(int32_t position) { return static_cast<size_t>(position) & (kSlots - 1); }

    std::array<Slot, kSlots> slots_{};
};

}  // namespace zent
