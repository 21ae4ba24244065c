#include "host/storage/global_variables.h"

#include <cstdint>

#include "host/core/script/variables.h"
#include "host/storage/save_folder.h"

namespace zent {
namespace {

// Strings are read back at whatever length the writer gave them, so files whose strings
// outgrew an older reader's bound still load whole.
void TransferGlobal(SaveStream& stream, int number) {
    VariableStore& v = Variables();
    stream.Int(v.numbers[static_cast<size_t>(number)]);
    stream.String(v.strings[static_cast<size_t>(number)]);
}

// Globals the writer could not store again would end the game at its next save of them.
bool GlobalsFitTheWriter() {
    SaveStream probe = SaveStream::ForWriting(Overflow::NoteDamage);
    TransferGlobalVariables(probe);
    return probe.Damage() == StreamDamage::None;
}

}  // namespace

std::string GlobalVariableFileName() { return InSaveFolder("gloval.sav"); }

void TransferGlobalVariables(SaveStream& stream) {
    const VariableStore& v = Variables();
    for (int n = v.globalBorder; n < v.count; ++n) {
        if (!stream.Writing() && stream.AtEnd()) return;
        TransferGlobal(stream, n);
    }
}

FileLoad LoadGlobalVariables() {
    VariableStore& v = Variables();
    ClearVariables(0, v.count);
    std::optional<SaveStream> stream = SaveStream::OpenForReading(GlobalVariableFileName());
    if (!stream) return FileLoad::Missing;
    if (stream->Damage() == StreamDamage::TooLarge) return FileLoad::Damaged;
    // A file cut short keeps what it holds; the variables after the cut stay 0 and "".
    TransferGlobalVariables(*stream);
    if (GlobalsFitTheWriter()) return FileLoad::Loaded;
    ClearVariables(v.globalBorder, v.count);
    return FileLoad::Damaged;
}

std::string GlobalVariableBytes() {
    SaveStream stream = SaveStream::ForWriting();
    TransferGlobalVariables(stream);
    return std::string(stream.Bytes());
}

}  // namespace zent
