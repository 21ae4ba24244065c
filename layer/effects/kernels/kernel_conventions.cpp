/*
 * Holds the state the kernels share: the lookup tables, the Gaussian noise field and the question
 * whether to give up. The fixed tables are built on first access, whereas the noise field stays
 * empty until FillGaussianNoiseField runs and reads as 0.0 until then.
 */
#include "layer/effects/kernels/kernel_conventions.h"

#include <atomic>

namespace zent::kernels {
namespace {

KernelTables BuildFixedTables() {
    KernelTables tables;
    for (int32_t i = 0; i < 256; ++i) {
        tables.maskWeight[i] = static_cast<float>(255 - i) * kInv255;
        tables.lumaR[i] = static_cast<float>(i * 0.299);
        tables.lumaG[i] = static_cast<float>(i * 0.587);
        tables.lumaB[i] = static_cast<float>(i * 0.114);
        tables.sqrtTable[i] = std::sqrt(static_cast<float>(i));
    }
    return tables;
}

// Asked from every kernel thread, so kept in an atomic.
std::atomic<EndQuestion>& EndQuestionSlot() {
    static std::atomic<EndQuestion> question{nullptr};
    return question;
}

KernelTables& TableState() {
    static KernelTables tables = BuildFixedTables();
    return tables;
}

// The engine's own generator (0 .. 32767), one stream per column so that the field does not
// depend on how the columns are shared among threads.
uint32_t NextRandom(uint32_t& state) {
    state = state * 214013u + 2531011u;
    return (state >> 16) & 0x7FFFu;
}

}  // namespace

void SetEndQuestion(EndQuestion question) { EndQuestionSlot().store(question, std::memory_order_relaxed); }

bool MustGiveUp() {
    // Loaded once, so the null test and the call use the same pointer even if another thread
    // replaces it in between.
    const EndQuestion question = EndQuestionSlot().load(std::memory_order_relaxed);
    return question && question() != 0;
}

const KernelTables& Tables() { return TableState(); }

// Resizes and writes the shared tables without a lock, so no kernel may read the noise meanwhile.
// A call with an unchanged size returns early even if the seed differs.
void FillGaussianNoiseField(int32_t screenWidth, int32_t screenHeight, uint32_t seed) {
    KernelTables& tables = TableState();
    if (screenWidth <= 0 || screenHeight <= 0) return;
    if (tables.noiseWidth == screenWidth && tables.noiseHeight == screenHeight) return;
    tables.gaussianNoiseField.assign(static_cast<std::size_t>(screenWidth) * screenHeight, 0.0);
    double* field = tables.gaussianNoiseField.data();
    ParallelFor(0, screenWidth - 1, [&](int32_t column) {
        uint32_t state = seed ^ (static_cast<uint32_t>(column) * 2654435761u);
        for (int32_t row = 0; row < screenHeight; ++row) {
            double sum = 0.0;
            // Twelve uniform values in 0..1 sum to a mean of 6 and a variance of about 1;
            // subtracting 6 centres them on zero.
            for (int k = 0; k < 12; ++k) sum += NextRandom(state) * (1.0 / 32768.0);
            field[static_cast<std::size_t>(row) * screenWidth + column] = sum - 6.0;
        }
    });
    tables.noiseWidth = screenWidth;
    tables.noiseHeight = screenHeight;
}

double GaussianNoiseAt(std::ptrdiff_t index) {
    const std::vector<double>& field = TableState().gaussianNoiseField;
    if (field.empty()) return 0.0;
    const auto size = static_cast<std::ptrdiff_t>(field.size());
    // The remainder keeps the sign of the index: with size 10, index -3 gives -3, which becomes 7
    // below.
    const std::ptrdiff_t wrapped = index % size;
    return field[static_cast<std::size_t>(wrapped < 0 ? wrapped + size : wrapped)];
}

}  // namespace zent::kernels
