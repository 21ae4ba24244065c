/*
 * Holds the script's numbered integer and string variables, its declared arrays and its named
 * aliases, and journals old values so that a save can show the state as of the last save point.
 * AllocateVariables sizes everything and must run before the other calls. Writers first pass
 * through a journal step that keeps a slot's old value on the first write of the current
 * generation, and only then change it. UndoSinceSavePoint later lays those kept values over
 * buffers the caller supplies, leaving the live variables untouched. Bad numbers, subscripts and
 * declarations end in a fatal script error instead of a return value.
 */
#include "host/core/script/variables.h"

#include <algorithm>

#include "host/core/engine/fatal_error.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

// Numbers and strings get this many slots beyond the declared count, while the limit tables do
// not, so a limit table must not be indexed with an extra slot.
constexpr int kExtraVariableSlots = 2;
// Marks an upper limit as absent, which means -1 cannot serve as a real upper limit.
constexpr int32_t kNoLimit = -1;
// Far beyond what any game declares, and small enough that a typo in a dim line cannot take
// the machine's memory.
constexpr int64_t kMaxArrayElements = int64_t{1} << 26;

// Being noreturn, this lets callers index straight after a failed check without a return of their
// own.
[[noreturn]] void RangeError(const char* utf8Message) { FatalScriptError(SJ("エラー"), SJ(utf8Message)); }

[[noreturn]] void SubscriptCountError() { RangeError("配列の添字指定が間違っています。"); }

// Maxima are inclusive, so {2, 3} declares 3 * 4 = 12 elements.
int64_t ElementCount(const std::vector<int32_t>& maxima) {
    int64_t count = 1;
    for (int32_t maximum : maxima) {
        if (maximum < 0) SubscriptCountError();
        count *= int64_t{maximum} + 1;
        // Tested after each factor, not once at the end: the count entering a multiplication is at
        // most 2^26 and a factor at most 2^31, so the 64-bit product cannot overflow.
        if (count > kMaxArrayElements) RangeError("配列の要素数が多すぎます。");
    }
    return count;
}

// Row-major offset of the first `subscripts.size()` dimensions, the rest taken as 0.
size_t RowMajorIndex(const ArrayVariable& array, std::span<const int32_t> subscripts) {
    // With maxima {2, 3}, subscripts {1, 2} give 1 and then 1 * 4 + 2 = 6, while {1} alone gives
    // 4, the start of that row. Subscripts must already be checked, since a negative one would
    // wrap to a huge offset.
    size_t index = 0;
    for (size_t d = 0; d < array.maxima.size(); ++d) {
        int32_t subscript = d < subscripts.size() ? subscripts[d] : 0;
        index = index * (static_cast<size_t>(array.maxima[d]) + 1) + static_cast<size_t>(subscript);
    }
    return index;
}

// The reference points into the arrays container, which DeclareArray may resize, so it must not be
// held across a declaration.
ArrayVariable& FindDeclaredArray(int number) {
    VariableStore& v = Variables();
    if (!IsVariableNumber(number) || static_cast<size_t>(number) >= v.arrays.size() ||
        !v.arrays[static_cast<size_t>(number)].declared)
        RangeError("未宣言の配列変数を使いました。");
    return v.arrays[static_cast<size_t>(number)];
}

// Only variables below the global border have journal slots. A border of 200 with 4096 variables
// gives 200, a negative border gives 0, and one above the count gives the count.
size_t SavedVariableCount() { return static_cast<size_t>(std::clamp(Variables().globalBorder, 0, Variables().count)); }

// Must run before the string changes, because it copies whatever the slot holds at that moment.
void JournalString(int number) {
    VariableStore& v = Variables();
    const size_t slot = static_cast<size_t>(number);
    if (detail::FirstWriteSinceSavePoint(v.journal.stringStamps, slot)) v.journal.strings[slot] = v.strings[slot];
}

void JournalElement(ArrayVariable& array, size_t index) {
    if (detail::FirstWriteSinceSavePoint(array.journalStamps, index))
        array.savePointValues[index] = array.values[index];
}

}  // namespace

namespace detail {
VariableStore gVariableStore;
}  // namespace detail

void AllocateVariables(int count, int globalBorder) {
    VariableStore& v = Variables();
    // Count and border are set first because SavedVariableCount reads both when the journal is
    // sized below.
    v.count = std::max(count, 0);
    v.globalBorder = globalBorder;
    size_t slots = static_cast<size_t>(v.count);
    v.numbers.assign(slots + kExtraVariableSlots, 0);
    v.strings.assign(slots + kExtraVariableSlots, std::string());
    v.lowerLimits.assign(slots, 0);
    v.upperLimits.assign(slots, kNoLimit);
    v.limitedVariables.clear();
    v.arrays.clear();
    v.declaredArrays.clear();
    v.numericAliases.clear();
    v.stringAliases.clear();
    v.numericAliasIndex.clear();
    v.stringAliasIndex.clear();
    v.lastExpressionValue = 0;
    // The old journal is dropped whole, so nothing written before this call can be undone
    // afterwards.
    v.journal = SavePointJournal{};
    v.journal.numberStamps.assign(SavedVariableCount(), 0);
    v.journal.stringStamps.assign(SavedVariableCount(), 0);
    v.journal.numbers.assign(SavedVariableCount(), 0);
    v.journal.strings.assign(SavedVariableCount(), std::string());
}

void ClearVariableLimits() {
    VariableStore& v = Variables();
    std::fill(v.lowerLimits.begin(), v.lowerLimits.end(), 0);
    std::fill(v.upperLimits.begin(), v.upperLimits.end(), kNoLimit);
    v.limitedVariables.clear();
}

void SetVariableLimits(int number, int32_t lower, int32_t upper) {
    if (!IsVariableNumber(number)) RangeError("変数番号が範囲外をさしています。");
    VariableStore& v = Variables();
    size_t slot = static_cast<size_t>(number);
    // Comparing the state before and after keeps each limited number in the list once: changing
    // 0..100 to 0..50 adds nothing, and passing -1 as the upper limit removes it.
    bool wasLimited = v.upperLimits[slot] != kNoLimit;
    bool isLimited = upper != kNoLimit;
    v.lowerLimits[slot] = lower;
    v.upperLimits[slot] = upper;
    if (isLimited && !wasLimited) v.limitedVariables.push_back(number);
    if (wasLimited && !isLimited) std::erase(v.limitedVariables, number);
}

// Returns its argument untouched, so the call can be wrapped around a value that is being passed
// on. Only the listed variables are visited, not the whole table.
int32_t ClampVariables(int32_t x) {
    VariableStore& v = Variables();
    for (int number : v.limitedVariables) {
        size_t slot = static_cast<size_t>(number);
        const int32_t clamped = std::max(v.numbers[slot], v.lowerLimits[slot]);
        // The upper limit is applied last and wins if the two cross: limits 10 and 5 turn any
        // value into 5.
        const int32_t value = clamped > v.upperLimits[slot] ? v.upperLimits[slot] : clamped;
        // A value already within its limits is neither journalled nor written.
        if (value == v.numbers[slot]) continue;
        JournalNumber(number);
        v.numbers[slot] = value;
    }
    return x;
}

// Clears from first up to but not including last. The range is cut to the existing slots, extra
// ones included, and an empty or reversed range does nothing.
void ClearVariables(int first, int last) {
    VariableStore& v = Variables();
    int end = std::min(last, static_cast<int>(v.numbers.size()));
    for (int number = std::max(first, 0); number < end; ++number) {
        JournalNumber(number);
        JournalString(number);
        v.numbers[static_cast<size_t>(number)] = 0;
        v.strings[static_cast<size_t>(number)].clear();
    }
}

void NumberVariableRangeError() { RangeError("変数番号が範囲外をさしています。"); }

void StringVariableRangeError() { RangeError("文字列変数番号が範囲外です。"); }

std::string& StringVariable(int number) {
    if (!IsVariableNumber(number)) StringVariableRangeError();
    // The caller may write through the returned reference unseen, so the old text is journalled
    // beforehand, even if the caller then only reads.
    JournalString(number);
    return Variables().strings[static_cast<size_t>(number)];
}

// The old text moves into the journal instead of being copied there.
void StoreString(int number, std::string value) {
    if (!IsVariableNumber(number)) StringVariableRangeError();
    VariableStore& v = Variables();
    const size_t slot = static_cast<size_t>(number);
    if (detail::FirstWriteSinceSavePoint(v.journal.stringStamps, slot))
        v.journal.strings[slot] = std::move(v.strings[slot]);
    // The move above may leave the slot's text unspecified, so this assignment has to follow it.
    v.strings[slot] = std::move(value);
}

void DeclareArray(int number, const std::vector<int32_t>& maxima) {
    if (!IsVariableNumber(number)) RangeError("変数番号が範囲外をさしています。");
    VariableStore& v = Variables();
    if (static_cast<size_t>(number) >= v.arrays.size()) v.arrays.resize(static_cast<size_t>(number) + 1);
    ArrayVariable& array = v.arrays[static_cast<size_t>(number)];
    if (array.declared) RangeError("配列変数の二重宣言です。");
    if (maxima.empty() || maxima.size() > kMaxArrayDimensions) SubscriptCountError();
    // ElementCount raises its error before anything is allocated, so an oversized declaration
    // never reaches the three assignments.
    array.values.assign(static_cast<size_t>(ElementCount(maxima)), 0);
    array.journalStamps.assign(array.values.size(), 0);
    array.savePointValues.assign(array.values.size(), 0);
    array.maxima = maxima;
    array.declared = true;
    // Declaration order matters here: UndoSinceSavePoint walks this list to match its flat element
    // buffer.
    v.declaredArrays.push_back(number);
}

const ArrayVariable& DeclaredArray(int number) { return FindDeclaredArray(number); }

// Checks only the dimensions both sides have and ignores surplus subscripts. Too few are not
// reported here, so callers compare the counts themselves.
void CheckSubscripts(const ArrayVariable& array, std::span<const int32_t> subscripts) {
    size_t dimensions = std::min(subscripts.size(), array.maxima.size());
    for (size_t d = 0; d < dimensions; ++d) {
        if (subscripts[d] >= 0 && subscripts[d] <= array.maxima[d]) continue;
        FatalScriptError(SJ("エラー"),
                         Format(SJ("配列の添字が宣言された範囲を超えています（第%d次元 最大値%d 指定値%d）").c_str(),
                                static_cast<int>(d) + 1, array.maxima[d], subscripts[d]));
    }
}

int32_t& ArrayElement(int number, std::span<const int32_t> subscripts) {
    ArrayVariable& array = FindDeclaredArray(number);
    if (subscripts.size() < array.maxima.size()) SubscriptCountError();
    CheckSubscripts(array, subscripts);
    const size_t index = RowMajorIndex(array, subscripts);
    // Journalled before the reference leaves, since the write happens in the caller. Code that
    // only reads should use ArrayElementValue, which leaves the journal alone.
    JournalElement(array, index);
    return array.values[index];
}

int32_t ArrayElementValue(int number, std::span<const int32_t> subscripts) {
    const ArrayVariable& array = FindDeclaredArray(number);
    if (subscripts.size() < array.maxima.size()) SubscriptCountError();
    CheckSubscripts(array, subscripts);
    return array.values[RowMajorIndex(array, subscripts)];
}

int32_t GetArrayElement(int number, const std::vector<int32_t>& subscripts) {
    return ArrayElementValue(number, subscripts);
}

void SetArrayElement(int number, const std::vector<int32_t>& subscripts, int32_t value) {
    ArrayElement(number, subscripts) = value;
}

void SetArrayRow(int number, const std::vector<int32_t>& leadingSubscripts, const std::vector<int32_t>& values) {
    ArrayVariable& array = FindDeclaredArray(number);
    if (leadingSubscripts.size() + 1 < array.maxima.size()) SubscriptCountError();
    // All dimensions but the last select the row. DeclareArray refuses empty maxima, so the
    // subtraction cannot wrap, and a one-dimensional array yields an empty span and row start 0.
    std::span<const int32_t> leading(leadingSubscripts.data(), array.maxima.size() - 1);
    CheckSubscripts(array, leading);
    size_t first = RowMajorIndex(array, leading);
    // With maxima {2, 3} and leading {1}, elements 4 to 7 are written. Surplus values are dropped,
    // and a short list leaves the rest of the row as it was.
    size_t rowLength = std::min(values.size(), static_cast<size_t>(array.maxima.back()) + 1);
    for (size_t i = 0; i < rowLength; ++i) {
        JournalElement(array, first + i);
        array.values[first + i] = values[i];
    }
}

// Stamps of an old generation must not match once the count has come round to it again.
void RestartJournalStamps() {
    VariableStore& v = Variables();
    std::fill(v.journal.numberStamps.begin(), v.journal.numberStamps.end(), 0);
    std::fill(v.journal.stringStamps.begin(), v.journal.stringStamps.end(), 0);
    for (int n : v.declaredArrays) {
        std::vector<uint32_t>& stamps = v.arrays[static_cast<size_t>(n)].journalStamps;
        std::fill(stamps.begin(), stamps.end(), 0);
    }
    // Zero is the stamp of an unwritten slot, so counting resumes at 1. The kept old values stay
    // in place but are ignored until their slots are stamped again.
    v.journal.generation = 1;
}

// The spans hold copies of the current values. A slot whose stamp equals the current generation
// gets its kept value back, and other slots were not written since the save point and are already
// right.
void UndoSinceSavePoint(std::span<int32_t> numbers, std::span<std::string> strings, std::span<int32_t> elements) {
    const VariableStore& v = Variables();
    const SavePointJournal& j = v.journal;
    for (size_t i = 0; i < numbers.size() && i < j.numberStamps.size(); ++i)
        if (j.numberStamps[i] == j.generation) numbers[i] = j.numbers[i];
    for (size_t i = 0; i < strings.size() && i < j.stringStamps.size(); ++i)
        if (j.stringStamps[i] == j.generation) strings[i] = j.strings[i];
    // Runs through all arrays laid end to end in declaration order: if the first has 12 elements,
    // element 3 of the second is at 15. It advances for unrestored elements too.
    size_t at = 0;
    for (int n : v.declaredArrays) {
        const ArrayVariable& array = v.arrays[static_cast<size_t>(n)];
        for (size_t i = 0; i < array.values.size() && at < elements.size(); ++i, ++at)
            if (array.journalStamps[i] == j.generation) elements[at] = array.savePointValues[i];
    }
}

void AddNumericAlias(std::string name, int32_t value) {
    VariableStore& v = Variables();
    // The size before the push is the index the new entry will get, so this comes first. It also
    // has to copy the name before the next line moves it away.
    v.numericAliasIndex.emplace(name, static_cast<int>(v.numericAliases.size()));
    v.numericAliases.push_back({std::move(name), value});
}

void AddStringAlias(std::string name, std::string value) {
    VariableStore& v = Variables();
    v.stringAliasIndex.emplace(name, static_cast<int>(v.stringAliases.size()));
    v.stringAliases.push_back({std::move(name), std::move(value)});
}

// Gives null for an unknown name. The name is looked up exactly as passed, with no case folding
// here, and the pointer should not be kept across AddNumericAlias or AllocateVariables.
const int32_t* FindNumericAlias(std::string_view name) {
    VariableStore& v = Variables();
    auto it = v.numericAliasIndex.find(name);
    return it == v.numericAliasIndex.end() ? nullptr : &v.numericAliases[static_cast<size_t>(it->second)].value;
}

const std::string* FindStringAlias(std::string_view name) {
    VariableStore& v = Variables();
    auto it = v.stringAliasIndex.find(name);
    return it == v.stringAliasIndex.end() ? nullptr : &v.stringAliases[static_cast<size_t>(it->second)].value;
}

}  // namespace zent
