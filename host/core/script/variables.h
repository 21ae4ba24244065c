#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zent {

// A declared array ?n[...]: elements row-major, maxima per dimension.
struct ArrayVariable {
    std::vector<int32_t> values;
    std::vector<int32_t> maxima;  // one per dimension, 1 to 20
    std::vector<uint32_t> journalStamps;  // per element, see SavePointJournal
    std::vector<int32_t> savePointValues;
    bool declared = false;
};

constexpr int kMaxArrayDimensions = 20;
constexpr int kAliasTableSize = 10000;

struct NumericAlias {
    std::string name;
    int32_t value;
};
struct StringAlias {
    std::string name;
    std::string value;
};

// Aliases are looked up on every bare word of an expression: a hash index keeps that cheap.
struct AliasNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
using AliasIndex = std::unordered_map<std::string, int, AliasNameHash, std::equal_to<>>;

// What the variables a save slot keeps (those below the global border, and every array element)
// held at the last save point, for each one written since: a save rebuilds the save point's
// variables from today's values and these, so a save point on every line copies nothing.
// A variable's value goes in on its first write after the save point, which sets its stamp
// to `generation`; a save point only counts `generation` on.
struct SavePointJournal {
    uint32_t generation = 1;
    std::vector<uint32_t> numberStamps;  // per variable below the border
    std::vector<uint32_t> stringStamps;
    std::vector<int32_t> numbers;  // the save point's value where the stamp is `generation`
    std::vector<std::string> strings;
};

// %n, $n and ?n: sizes come from the first script line. Limits are kept in their own list so
// a store costs the same however many variables a game declares.
struct VariableStore {
    int count = 4096;
    int globalBorder = 200;
    std::vector<int32_t> numbers;       // count + 2
    std::vector<std::string> strings;   // count + 2
    std::vector<int32_t> lowerLimits;   // count
    std::vector<int32_t> upperLimits;   // count, -1 = no limits
    std::vector<int> limitedVariables;  // numbers of variables whose upper limit is not -1
    // Up to the highest number declared: most games declare few arrays, and a table for every
    // variable number would be written whole at every start.
    std::vector<ArrayVariable> arrays;
    std::vector<int> declaredArrays;    // array numbers in order of declaration (saves follow it)
    std::vector<NumericAlias> numericAliases;
    std::vector<StringAlias> stringAliases;
    AliasIndex numericAliasIndex;  // name -> entry of numericAliases
    AliasIndex stringAliasIndex;   // name -> entry of stringAliases
    int32_t lastExpressionValue = 0;
    SavePointJournal journal;
};

// Read on every statement, so the accessor is inline.
namespace detail {
extern VariableStore gVariableStore;
}  // namespace detail
inline VariableStore& Variables() { return detail::gVariableStore; }

// Allocates every table for `count` variables (all 0 and "", no limits, no arrays).
void AllocateVariables(int count, int globalBorder);
// Clears the limits of every numeric variable.
void ClearVariableLimits();
void SetVariableLimits(int number, int32_t lower, int32_t upper);
// Clamps every limited variable into its range; returns x unchanged.
int32_t ClampVariables(int32_t x);
// Numeric and string variables [first, last) become 0 and "".
void ClearVariables(int first, int last);

inline bool IsVariableNumber(int number) { return number >= 0 && number < Variables().count; }
// The fatal script errors of a variable number out of range.
[[noreturn]] void NumberVariableRangeError();
[[noreturn]] void StringVariableRangeError();

namespace detail {
// True on the first write of a slot since the save point, which must keep what the save point
// saw.
inline bool FirstWriteSinceSavePoint(std::vector<uint32_t>& stamps, size_t slot) {
    const uint32_t generation = Variables().journal.generation;
    if (slot >= stamps.size() || stamps[slot] == generation) return false;
    stamps[slot] = generation;
    return true;
}
}  // namespace detail

// Notes the numeric variable's value in the save point's journal before it is written.
inline void JournalNumber(int number) {
    VariableStore& v = Variables();
    const size_t slot = static_cast<size_t>(number);
    if (detail::FirstWriteSinceSavePoint(v.journal.numberStamps, slot)) v.journal.numbers[slot] = v.numbers[slot];
}

// Checked access: a number outside 0..count-1 is a fatal script error. The references are
// for writing: they note the variable in the save point's journal first. Most commands read
// and write numeric variables, so their access is inline.
inline int32_t& NumberVariable(int number) {
    if (!IsVariableNumber(number)) NumberVariableRangeError();
    JournalNumber(number);
    return Variables().numbers[static_cast<size_t>(number)];
}
std::string& StringVariable(int number);
inline int32_t NumberValue(int number) {
    if (!IsVariableNumber(number)) NumberVariableRangeError();
    return Variables().numbers[static_cast<size_t>(number)];
}
inline const std::string& StringValue(int number) {
    if (!IsVariableNumber(number)) StringVariableRangeError();
    return Variables().strings[static_cast<size_t>(number)];
}
// Store, then the limit clamp.
inline void StoreNumber(int number, int32_t value) {
    NumberVariable(number) = value;
    if (!Variables().limitedVariables.empty()) ClampVariables(value);
}
void StoreString(int number, std::string value);

void DeclareArray(int number, const std::vector<int32_t>& maxima);
int32_t GetArrayElement(int number, const std::vector<int32_t>& subscripts);
void SetArrayElement(int number, const std::vector<int32_t>& subscripts, int32_t value);
void SetArrayRow(int number, const std::vector<int32_t>& leadingSubscripts, const std::vector<int32_t>& values);
// The declared array `number`; an out-of-range or undeclared number is a fatal script error.
const ArrayVariable& DeclaredArray(int number);
// Each subscript must lie within its dimension (fatal error naming the dimension otherwise).
void CheckSubscripts(const ArrayVariable& array, std::span<const int32_t> subscripts);
// The element itself, after the checks above; fewer subscripts than dimensions is fatal.
// The reference is for writing (noted in the journal), the value for reading.
int32_t& ArrayElement(int number, std::span<const int32_t> subscripts);
int32_t ArrayElementValue(int number, std::span<const int32_t> subscripts);

// After 2^32 save points the generation starts again at 1, with every stamp cleared.
void RestartJournalStamps();
// A save point begins a new journal: from now on each variable goes in on its first write.
// Taken on every line, so it is inline.
inline void StartSavePointJournal() {
    if (++Variables().journal.generation == 0) RestartJournalStamps();
}
// Puts the values of the save point back over today's: `numbers` and `strings` hold the
// variables below the border, `elements` every declared array's elements in declaration order.
void UndoSinceSavePoint(std::span<int32_t> numbers, std::span<std::string> strings, std::span<int32_t> elements);

// Alias tables: the definition commands check for duplicates and the table size before adding.
void AddNumericAlias(std::string name, int32_t value);
void AddStringAlias(std::string name, std::string value);
const int32_t* FindNumericAlias(std::string_view name);     // nullptr when not defined
const std::string* FindStringAlias(std::string_view name);  // nullptr when not defined

}  // namespace zent
