// The host's Lua functions called through the bridge with arguments of every kind, in the seed
// game: the input is a list of calls, each a byte that picks a function (of the ZT... ones in
// name order), a byte that gives the argument count and the arguments (a kind byte, then its
// value). Each call runs protected, so the calls after an argument error still run. Every call
// must act, raise its Lua error or end in the engine's own fatal error; never a crash, a read
// out of bounds or a hang.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "tests/fuzz/lua_fuzz_support.h"

namespace {

constexpr int kMostArguments = 6;
constexpr size_t kLongestString = 32;

// The host's functions in name order, as the calls pick them.
constexpr const char* kApiTable =
    "local api = {} for name, f in pairs(_G) do"
    " if name:sub(1, 2) == 'ZT' and type(f) == 'function' then api[#api + 1] = name end end"
    " table.sort(api)\n";

class InputReader {
public:
    explicit InputReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool Empty() const { return at_ >= bytes_.size(); }
    uint8_t Byte() { return Empty() ? 0 : bytes_[at_++]; }
    uint32_t Word() {
        uint32_t word = 0;
        for (int i = 0; i < 4; ++i) word |= uint32_t{Byte()} << (8 * i);
        return word;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

// A Lua string literal of any bytes.
std::string Quoted(InputReader& in) {
    const size_t length = in.Byte() % (kLongestString + 1);
    std::string literal = "\"";
    for (size_t i = 0; i < length; ++i) literal += "\\" + std::to_string(in.Byte());
    return literal + "\"";
}

std::string Argument(InputReader& in) {
    switch (in.Byte() % 8) {
        case 0: return std::to_string(static_cast<int8_t>(in.Byte()));
        case 1: return std::to_string(static_cast<int32_t>(in.Word()));
        case 2: return std::to_string(static_cast<int32_t>(in.Word())) + ".5";
        case 3: return Quoted(in);
        case 4: return "nil";
        case 5: return in.Byte() & 1 ? "true" : "false";
        case 6: return "{" + Quoted(in) + "}";
        default: return "1e300";
    }
}

std::string CallText(InputReader& in) {
    std::string call = "pcall(_G[api[1 + " + std::to_string(in.Byte()) + " % #api]]";
    const int count = in.Byte() % (kMostArguments + 1);
    for (int i = 0; i < count; ++i) call += ", " + Argument(in);
    return call + ")\n";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zent::fuzz::PrepareLuaGame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputReader in(std::span<const uint8_t>(data, size));
    std::string text = kApiTable;
    while (!in.Empty()) text += CallText(in);
    zent::fuzz::RunLuaInput(text);
    return 0;
}
