/*
 * Runs command text through RunMessage for two callers: a Lua function that works on the screen,
 * and a C entry that works on an image in memory. Both keep their text in one shared record, so a
 * bind without argument can repeat what a direct call left there, target prefix included. The
 * direct path copies the pixels into a 24-bit image with the mask beside the colour, publishes
 * that buffer in the effect state record, runs the command and copies the result back. Both
 * entries return without touching the record when EnsureInitialized fails.
 */
#include "layer/shell/direct_effects.h"

#include <climits>
#include <new>
#include <utility>
#include <vector>

#include "layer/effects/kernels/kernel_conventions.h"
#include "layer/shell/effect_state.h"
#include "layer/shell/lua_arguments.h"
#include "layer/shell/lua_glue.h"
#include "layer/shell/message_command.h"
#include "layer/shell/morrow_exports.h"
#include "layer/shell/plugin_bindings.h"
#include "layer/shell/streaming_loader.h"

namespace zent::morrow {
namespace {

struct DirectCalls {
    // The last command text of either entry: what a bind without argument runs again.
    std::string command;
    // The caller's image in the effects' layout (colour | mask, bottom row first); kept until
    // the next call so the target stays valid for anything that reads it later.
    std::vector<uint8_t> image;
};

DirectCalls& DirectCallRecord() {
    static DirectCalls record;
    return record;
}

// Turns the rows over and splits off the alpha. With width 3 a source row has 12 bytes and the
// mask half starts at byte 9, so pixel 1 goes from bytes 4..6 to 3..5 and its inverted alpha to
// 12..14. Opaque alpha 255 becomes mask 0.
void CopyCallerImageIn(const uint8_t* pixels, int32_t width, int32_t height, uint8_t* image, std::size_t stride) {
    const std::size_t rowBytes = 4 * static_cast<std::size_t>(width);
    const std::size_t maskStart = 3 * static_cast<std::size_t>(width);
    kernels::ParallelForWhenWorthIt(0, height - 1, static_cast<int64_t>(rowBytes), [&](int32_t r) {
        const uint8_t* from = pixels + static_cast<std::size_t>(height - 1 - r) * rowBytes;
        uint8_t* to = image + static_cast<std::size_t>(r) * stride;
        for (int32_t x = 0; x < width; ++x) {
            const std::size_t x3 = 3 * static_cast<std::size_t>(x), x4 = 4 * static_cast<std::size_t>(x);
            to[x3] = from[x4];
            to[x3 + 1] = from[x4 + 1];
            to[x3 + 2] = from[x4 + 2];
            // The host's mask pixels are grey; the effects read the first byte.
            const auto mask = static_cast<uint8_t>(255 - from[x4 + 3]);
            to[maskStart + x3] = to[maskStart + x3 + 1] = to[maskStart + x3 + 2] = mask;
        }
    });
}

void CopyCallerImageOut(const uint8_t* image, std::size_t stride, int32_t width, int32_t height, uint8_t* pixels) {
    const std::size_t rowBytes = 4 * static_cast<std::size_t>(width);
    const std::size_t maskStart = 3 * static_cast<std::size_t>(width);
    // A pass writes just its own destination row, so the rows may run in any order.
    kernels::ParallelForWhenWorthIt(0, height - 1, static_cast<int64_t>(rowBytes), [&](int32_t r) {
        const uint8_t* from = image + static_cast<std::size_t>(r) * stride;
        uint8_t* to = pixels + static_cast<std::size_t>(height - 1 - r) * rowBytes;
        for (int32_t x = 0; x < width; ++x) {
            const std::size_t x3 = 3 * static_cast<std::size_t>(x), x4 = 4 * static_cast<std::size_t>(x);
            to[x4] = from[x3];
            to[x4 + 1] = from[x3 + 1];
            to[x4 + 2] = from[x3 + 2];
            // One mask byte of the three is read back, and the inversion undoes the one made on
            // the way in.
            to[x4 + 3] = static_cast<uint8_t>(255 - from[maskStart + x3]);
        }
    });
}

}  // namespace

bool RunBoundCommand(std::optional<std::string> command) {
    DirectCalls& calls = DirectCallRecord();
    // Stored before the streaming check, so a queued command is also the one repeated later.
    if (command) calls.command = std::move(*command);
    if (IsStreamWorking()) {
        QueueStreamCommand(calls.command);
        return false;
    }
    int returnValue = 0;
    // Any result other than 1 means no redraw is requested and the caller gets false.
    if (RunMessage(calls.command.c_str(), &returnValue) != 1) return false;
    const PluginBindings& b = Bindings();
    RunLuaNow("ZTInvalidate(0,0," + std::to_string(b.screenWidth) + "," + std::to_string(b.screenHeight) + ")");
    return true;
}

void RunDirectCall(uint8_t* pixels, int32_t width, int32_t height, const char* command) {
    // The work image is twice as wide; its rows and the whole block must stay within the
    // 32-bit sizes the effects compute with.
    if (pixels == nullptr || width < 1 || height < 1 || width > (INT32_MAX - 3) / 6) return;
    const int32_t stride = kernels::Stride24(2 * width);
    // The product is taken in 64 bits, so the test itself cannot overflow.
    if (static_cast<int64_t>(stride) * height > INT32_MAX) return;
    DirectCalls& calls = DirectCallRecord();
    try {
        // The fill also clears row padding and pixels of the previous call. The buffer may move
        // here, so its address is published afterwards.
        calls.image.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height) + 1, 0);
    } catch (const std::bad_alloc&) {
        return;  // the caller's pixels stay as they were
    }
    EffectStateRecord().directCall = DirectCallBuffer{calls.image.data(), width, height};
    CopyCallerImageIn(pixels, width, height, calls.image.data(), static_cast<std::size_t>(stride));
    // The prefix selects the published buffer: "abc" is run as "[464939]abc". A null command
    // leaves the bare prefix.
    calls.command = "[" + std::to_string(kDirectCallTarget) + "]" + (command ? command : "");
    int returnValue = 0;
    RunMessage(calls.command.c_str(), &returnValue);
    // Copied back whatever RunMessage reported.
    CopyCallerImageOut(calls.image.data(), static_cast<std::size_t>(stride), width, height, pixels);
}

}  // namespace zent::morrow

using namespace zent::morrow;

extern "C" int ZTZTmorrow_bind(LuaStateHandle L) {
    if (!EnsureInitialized()) return 0;
    std::optional<std::string> command;
    // An empty optional, not an empty string, is what asks for the last command again.
    if (Bindings().getTop(L) >= 1) command = TextArgument(L, 1);
    Bindings().pushBoolean(L, RunBoundCommand(std::move(command)) ? 1 : 0);
    return 1;
}

extern "C" void ZTZTmorrow_call(uint8_t* pixels, int width, int height, const char* command) {
    if (!EnsureInitialized()) return;
    RunDirectCall(pixels, width, height, command);
}
