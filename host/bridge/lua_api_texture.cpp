// Lua functions of the texture layer: numbered 32-bit textures loaded, filled, grabbed or made
// by a script's own library, drawn straight onto the screen and presented by the script.
#include "host/bridge/lua_api_texture.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/bridge/texture_layer.h"
#include "host/core/dispatch/dll_cache.h"
#include "host/core/engine/app_context.h"
#include "host/core/engine/fatal_error.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/composition/screen.h"
#include "host/graphics/picture_state.h"
#include "host/graphics/picture_steps.h"
#include "host/graphics/surfaces/image_decoders.h"
#include "host/graphics/surfaces/image_loader.h"
#include "host/graphics/transitions/transitions.h"
#include "host/storage/archives/archives.h"
#include "platform/system/files.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

// The longest text accepted in one field of a colour fill name; a field of exactly 32 characters
// still passes.
constexpr size_t kSpecFieldLimit = 32;
constexpr int32_t kFullAlpha = 255;
// The tag prefix ZTDSetSprite uses when the script leaves out its third argument.
constexpr const char* kDefaultSpriteTag = ":a;";

// --- Arguments ---

bool Given(LuaStateHandle L, int index) { return LuaEntries().gettop(L) >= index; }

// Words the error as CheckLuaArguments does, for the checks that function cannot make: optional
// arguments and long runs of numbers.
[[noreturn]] void RaiseArgumentError(LuaStateHandle L, const char* name, const char* utf8CallForm) {
    RaiseLuaError(L, std::string(name) + SJ("の引数が間違っています。") + SJ(utf8CallForm));
}

// Tells only numbers from strings: any kind other than Number is tested as a string, so pass no
// Boolean or Table here.
bool HasKind(LuaStateHandle L, int index, LuaArg kind) {
    return kind == LuaArg::Number ? LuaEntries().isnumber(L, index) != 0 : LuaEntries().isstring(L, index) != 0;
}

// An optional argument, when given, must have its kind like the required ones.
void CheckOptional(LuaStateHandle L, int index, LuaArg kind, const char* name, const char* utf8CallForm) {
    // An explicit nil counts as given when it lies within the stack top, and so fails the check
    // instead of standing for a left-out argument.
    if (Given(L, index) && !HasKind(L, index, kind)) RaiseArgumentError(L, name, utf8CallForm);
}

// The drawing functions take only numbers, up to fourteen of them.
void CheckNumbers(LuaStateHandle L, int count, const char* name, const char* utf8CallForm) {
    // Positions start at 1 and the first wrong one raises the error. Arguments past count are not
    // looked at.
    for (int index = 1; index <= count; ++index)
        if (!HasKind(L, index, LuaArg::Number)) RaiseArgumentError(L, name, utf8CallForm);
}

// Returns a number in 0 to kTextureCount - 1, so callers may pass it straight to TextureAt. The
// argument position is a parameter because ZTDSetSprite takes the texture second.
int TextureNumber(LuaStateHandle L, int index) {
    const int32_t n = LuaIntegerArgument(L, index);
    if (!IsTextureNumber(n))
        RaiseLuaError(L, Format(SJ("ZTD系命令のテクスチャ番号%dが範囲外です(0～%d)").c_str(), n, kTextureCount - 1));
    return n;
}

[[noreturn]] void RaiseNotLoaded(LuaStateHandle L, int n) {
    RaiseLuaError(L, Format(SJ("ロードされていないテクスチャ番号%dを使いました。").c_str(), n));
}

// Checks the range before looking at the slot, then insists on a picture. The reference points at
// the slot itself, so it shows whatever a later fill puts there.
const Texture& LoadedTexture(LuaStateHandle L, int index) {
    const int n = TextureNumber(L, index);
    if (!TextureAt(n).Loaded()) RaiseNotLoaded(L, n);
    return TextureAt(n);
}

// Held to 0..255 instead of being refused: -5 becomes 0 and 300 becomes 255.
int32_t AlphaArgument(LuaStateHandle L, int index) { return std::clamp(LuaIntegerArgument(L, index), 0, kFullAlpha); }

// --- Colour fills: "*w,h" or "*w,h,r,g,b,alpha" ---

struct SpecField {
    // A view into the name being parsed, so that name must outlive the field.
    std::string_view text;
    // Tells a field closed by a comma from the last one, which is how the parser notices missing
    // or surplus fields.
    bool endedByComma = false;
};

// Cuts the first field off rest and moves rest past its comma. From "64,32" the first call gives
// "64", ended by a comma, and the second "32", not ended by one. Further calls give empty fields
// without a comma.
SpecField TakeField(std::string_view& rest) {
    const size_t comma = rest.find(',');
    SpecField field{rest.substr(0, comma), comma != std::string_view::npos};
    rest = field.endedByComma ? rest.substr(comma + 1) : std::string_view();
    return field;
}

// The last field is asked for with commaWanted false, so a trailing comma or an extra field makes
// the name misformed.
bool FieldFits(const SpecField& field, bool commaWanted) {
    return field.text.size() <= kSpecFieldLimit && field.endedByComma == commaWanted;
}

// The copy supplies the terminating zero atoi needs, as a view into the middle of a name has none.
// Text that does not start with a number gives 0.
int32_t FieldValue(const SpecField& field) { return std::atoi(std::string(field.text).c_str()); }

// The format must hold exactly one %s, which receives the whole name as the script wrote it.
[[noreturn]] void RaiseSpecError(LuaStateHandle L, const char* utf8Format, const std::string& name) {
    RaiseLuaError(L, Format(SJ(utf8Format).c_str(), name.c_str()));
}

uint32_t ColourChannel(LuaStateHandle L, const SpecField& field, bool commaWanted, const char* utf8Misformed,
                       const std::string& name) {
    if (!FieldFits(field, commaWanted)) RaiseSpecError(L, utf8Misformed, name);
    // The unsigned cast lets one comparison refuse both ends: -1 turns into 4294967295, which is
    // above 255 just as 256 is.
    const uint32_t value = static_cast<uint32_t>(FieldValue(field));
    if (value > 255)
        RaiseSpecError(L, "ファイル名の色指定が間違っています。色の範囲は0～255です。\r\n> \"%s\"", name);
    return value;
}

// Parses the size, then the optional colour, and makes the texture only when every field has
// passed. Each error raised here leaves the slot as FillTexture emptied it.
void FillWithColour(LuaStateHandle L, Texture& texture, const std::string& name) {
    constexpr const char* kBadName = "ZTDCallのファイル名が間違っています。%s";
    constexpr const char* kBadRedGreen = "ファイル名の色指定が間違っています。\"*幅,高さ,r,g,b,α\"です:\r\n> \"%s\"";
    constexpr const char* kBadBlueAlpha =
        "ZTDCallのファイル名の色指定が間違っています。\"*幅,高さ,r,g,b,α\"です:\r\n> \"%s\"";
    // Drops the leading '*', which the caller has already found.
    std::string_view rest = std::string_view(name).substr(1);
    // The two variables are initialised from left to right, so width takes the first field and
    // height the second. Swapping them would swap the sides.
    const SpecField width = TakeField(rest), height = TakeField(rest);
    // The width needs a comma after it. The height may end the name or be followed by a colour, so
    // only its length is checked.
    if (!FieldFits(width, true) || height.text.size() > kSpecFieldLimit) RaiseSpecError(L, kBadName, name);
    const int32_t w = FieldValue(width), h = FieldValue(height);
    // A picture of no pixels, or one no other picture of the engine may be, is no texture.
    if (w < 1 || h < 1 || w > kMaxImageSide || h > kMaxImageSide) RaiseSpecError(L, kBadName, name);
    // Without a colour the texture starts as 0 in each channel, alpha included, and so is fully
    // transparent.
    uint32_t argb = 0;
    // A comma after the height commits the name to all four channels. "*64,32,255,0,0,128" gives
    // 0x80FF0000: alpha 128 on top, then red, green and blue.
    if (height.endedByComma) {
        // Each channel is read in its own statement because TakeField consumes rest, so the order
        // of these calls decides which field is which.
        const uint32_t r = ColourChannel(L, TakeField(rest), true, kBadRedGreen, name);
        const uint32_t g = ColourChannel(L, TakeField(rest), true, kBadRedGreen, name);
        const uint32_t b = ColourChannel(L, TakeField(rest), true, kBadBlueAlpha, name);
        const uint32_t a = ColourChannel(L, TakeField(rest), false, kBadBlueAlpha, name);
        argb = a << 24 | r << 16 | g << 8 | b;
    }
    MakeFilledTexture(texture, w, h, argb);
}

// --- PNG files, on disk or in the archives ---

struct PngSource {
    // The file to open: the PNG itself, or the archive that holds it.
    std::string path;
    // Where the PNG's bytes start in that file; 0 when the file is the PNG.
    int32_t offset = 0;
};

// Compares the last three characters without regard to case and asks for no dot. The lambda takes
// unsigned char because tolower must not be given a negative value, which a byte of a Japanese
// name can be in a signed char.
bool EndsWithPng(std::string_view name) {
    if (name.size() < 3) return false;
    std::string tail(name.substr(name.size() - 3));
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == "png";
}

// Falls back to the name as given when FindPath has no answer, leaving the failure to whoever
// opens the path.
std::string OnDiskPath(std::string_view name) { return platform::FindPath(name).value_or(std::string(name)); }

// Only a stored entry holds the PNG's own bytes at its offset.
std::optional<PngSource> FindPngSource(const std::string& name) {
    // A file on disk wins over an archive entry of the same name; the ZTA archives come next and
    // ZT2 last.
    if (platform::FileExists(name)) return PngSource{OnDiskPath(name), 0};
    // The position must also fit the 32-bit offset of PngSource. An entry that is not stored
    // plainly or lies too far in is passed over, and the search goes on to ZT2.
    if (std::optional<ZtaLocation> zta = ZTAFindEntry(name); zta && zta->type == ZtaEntryType::Stored &&
                                                               zta->dataPosition <= INT32_MAX)
        return PngSource{OnDiskPath(zta->archivePath), static_cast<int32_t>(zta->dataPosition)};
    if (std::optional<Zt2Location> zt2 = ZT2FindEntry(name))
        return PngSource{OnDiskPath(zt2->archiveName), zt2->offset};
    return std::nullopt;
}

// Shared by three cases: no source found, a header the decoder could not read and a picture it
// could not decode. Each ends in the same message.
[[noreturn]] void FailMissingPng(const std::string& name) {
    FatalScriptError(SJ("エラー"), Format(SJ("テクスチャに読み込もうとしたファイル\"%s\"がありません。").c_str(), name.c_str()));
}

// The decoder writes bottom-up rows; textures keep the top row first.
void FlipRows(Texture& texture) {
    // Gives the first texel of row y; the start of the next row serves as the end of this one.
    const auto rowStart = [&](int32_t y) { return texture.pixels.begin() + static_cast<ptrdiff_t>(y) * texture.width; };
    // Swaps rows from the outside in. With height 5, rows 0 and 4 and then 1 and 3 change places,
    // and row 2 stays where it is.
    for (int32_t top = 0, bottom = texture.height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(rowStart(top), rowStart(top + 1), rowStart(bottom));
}

void LoadPngTexture(Texture& texture, const std::string& name) {
    const PngLibrary& png = PngDecoder();
    // Both decoder entries are needed, so a missing one stops the script before the name is even
    // looked at.
    if (!png.getInfo32 || !png.load32)
        FatalScriptError(SJ("ロードエラー"), SJ("ztpng.dllが存在しないか、最新版ではありません。"));
    if (!EndsWithPng(name)) FatalScriptError(SJ("ロードエラー"), SJ("ZTDLoad命令はPNGファイルしか読み込めません。"));
    const std::optional<PngSource> source = FindPngSource(name);
    if (!source) FailMissingPng(name);
    int width = 0, height = 0;
    // Must precede load32, which is handed only a buffer: the path, the offset and the size all
    // pass through this call.
    if (!png.getInfo32(&width, &height, source->path.c_str(), source->offset)) FailMissingPng(name);
    // Makes room for width times height texels before the decoder writes into them.
    MakeFilledTexture(texture, width, height, 0);
    if (!png.load32(texture.pixels.data())) {
        // Empties the slot again so that a failed decode does not leave a texture that counts as
        // loaded.
        texture = Texture{};
        FailMissingPng(name);
    }
    FlipRows(texture);
}

// A texture filled with one colour ("*w,h,...") or loaded from a PNG, replacing what the slot held.
void FillTexture(LuaStateHandle L, int n, const std::string& name) {
    Texture& texture = TextureAt(n);
    // Emptied before anything can fail, so after an error the slot holds no texture rather than
    // the old one.
    texture = Texture{};
    if (!name.empty() && name[0] == '*')
        FillWithColour(L, texture, name);
    else
        LoadPngTexture(texture, name);
}

// --- Loading and querying ---

int ZTDDirectX(LuaStateHandle L) {
    // A missing library is fatal here, because the script asked for it by calling this function.
    if (!BindTextureLibrary()) FatalScriptError(SJ("エラー"), SJ("ztdx.dllがありません。"));
    return ReturnNothing(L);
}

int ZTDOffMode(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Boolean}, "ZTDOffMode", "ZTDOffMode(mode)");
    // Read later by ZTDCopyToBg to choose its source, and by the presenting functions, which
    // refuse to run without the library while it is set.
    TextureLayer().offMode = LuaBooleanArgument(L, 1);
    return ReturnNothing(L);
}

int ZTDLoad(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number, LuaArg::String}, "ZTDLoad", "ZTDLoad(num,filename)");
    const int n = TextureNumber(L, 1);
    // Fills the host's copy first; the upload after it passes on what that copy then holds.
    FillTexture(L, n, LuaStringArgument(L, 2));
    UploadTexture(n);
    return ReturnNothing(L);
}

// In DLL mode only the library's copy goes: the host's copy still draws in software.
int ZTDDelete(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number}, "ZTDDelete", "ZTDDelete(num)");
    const int n = TextureNumber(L, 1);
    if (TextureLayer().dllMode)
        TextureLayer().library.deleteTexture(n);
    else
        TextureAt(n) = Texture{};
    return ReturnNothing(L);
}

int ZTDGetSize(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number}, "ZTDGetSize", "ZTDGetSize(num)");
    const int n = TextureNumber(L, 1);
    const Texture& texture = TextureAt(n);
    if (!texture.Loaded())
        RaiseLuaError(L, Format(SJ("ZTDGetSize:存在しないテクスチャ%dの幅と高さを得ようとしました。").c_str(), n));
    return ReturnIntegers(L, {texture.width, texture.height});
}

// The grabbed screen is opaque, so it draws with any of the texture functions.
int ZTDGetScreen(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number}, "ZTDGetScreen", "ZTDGetScreen(num)");
    const int n = TextureNumber(L, 1);
    Texture& texture = TextureAt(n);
    // Starts as opaque black, which is what remains when the screen surface has no pixels or its
    // size differs from the screen's.
    MakeFilledTexture(texture, Screen().width, Screen().height, 0xFF000000u);
    const DIBSurface& screen = Screens().screen;
    if (screen.desc.bits && screen.desc.width == texture.width && screen.desc.height == texture.height)
        for (int32_t y = 0; y < texture.height; ++y)
            for (int32_t x = 0; x < texture.width; ++x) {
                const uint8_t* p = PixelAt(screen, x, y);
                // The surface stores blue, green, red, and the texel is alpha, red, green, blue
                // from the top byte down: bytes 10, 20, 30 become 0xFF1E140A. The index is
                // computed in size_t so that a large picture cannot overflow an int.
                texture.pixels[static_cast<size_t>(y) * static_cast<size_t>(texture.width) + static_cast<size_t>(x)] =
                    0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
            }
    UploadTexture(n);
    return ReturnNothing(L);
}

// --- Clearing, filling and plain copies ---

void OpenScene() {
    // Begins a scene in the library unless one is open. It then stays open across calls until
    // ZTDPresent ends it, and sceneOpen keeps a second fill from beginning another.
    TextureLayerState& layer = TextureLayer();
    if (layer.sceneOpen) return;
    layer.library.beginScene();
    layer.sceneOpen = true;
}

int ZTDClear(LuaStateHandle L) {
    if (TextureLayer().dllMode) {
        // The two modes clear to different values: the library is given 0, 128, 0, while the
        // software target is filled with 0, which is black.
        TextureLayer().library.clear(0, 128, 0);
    } else if (DIBSurface* target = TextureTarget()) {
        // Without a target nothing is cleared and the call still succeeds.
        SurfaceFillRect(*target, 0, 0, 0, target->desc.width, target->desc.height);
    }
    return ReturnNothing(L);
}

int ZTDFill(LuaStateHandle L) {
    CheckNumbers(L, 7, "ZTDFill", "ZTDFill(lx,ly,rx,ry,red,green,blue)");
    int32_t v[7];
    for (int i = 0; i < 7; ++i) v[i] = LuaIntegerArgument(L, i + 1);
    // The library draws inside a scene, so one is opened first. It receives the channels exactly
    // as the script passed them.
    if (TextureLayer().dllMode) {
        OpenScene();
        TextureLayer().library.fill(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
    } else if (DIBSurface* target = TextureTarget()) {
        // Red goes in the lowest byte, the reverse of the texel order. Each channel keeps its low
        // 8 bits, so 256 counts as 0; 255, 128, 0 gives 0x000080FF.
        const uint32_t colorRef = uint32_t(v[4] & 0xFF) | uint32_t(v[5] & 0xFF) << 8 | uint32_t(v[6] & 0xFF) << 16;
        SurfaceFillRect(*target, colorRef, v[0], v[1], v[2], v[3]);
    }
    return ReturnNothing(L);
}

// num, dx, dy, w, h, sx, sy from the argument positions that follow the texture number.
TextureRect RectArguments(LuaStateHandle L) {
    // The braces fill TextureRect by position, so the order here must match the order of its
    // fields.
    return {LuaIntegerArgument(L, 2), LuaIntegerArgument(L, 3), LuaIntegerArgument(L, 4),
            LuaIntegerArgument(L, 5), LuaIntegerArgument(L, 6), LuaIntegerArgument(L, 7)};
}

int ZTDBlt(LuaStateHandle L) {
    CheckNumbers(L, 7, "ZTDBlt", "ZTDBlt(num,dx,dy,w,h,sx,sy)");
    // Tests the host's copy in both modes, so a slot never filled on the host is refused even when
    // the library does the copying.
    const Texture& texture = LoadedTexture(L, 1);
    const TextureRect r = RectArguments(L);
    // The library knows its textures by number; the software path needs the texels themselves.
    if (TextureLayer().dllMode)
        TextureLayer().library.blt(LuaIntegerArgument(L, 1), r.dx, r.dy, r.w, r.h, r.sx, r.sy);
    else if (DIBSurface* target = TextureTarget())
        CopyTextureRect(*target, texture, r);
    return ReturnNothing(L);
}

// --- Blended draws (the host draws these in either mode) ---

template <TextureBlend Blend>
int DrawRect(LuaStateHandle L, const char* name, const char* utf8CallForm) {
    // The arguments are checked and the texture looked up before the target, so a wrong call
    // raises its error even when there is nothing to draw on.
    CheckNumbers(L, 8, name, utf8CallForm);
    const Texture& texture = LoadedTexture(L, 1);
    if (DIBSurface* target = TextureTarget())
        DrawTextureRect(*target, texture, RectArguments(L), AlphaArgument(L, 8), Blend);
    return ReturnNothing(L);
}

// Shared by the alpha and additive forms, with the blend fixed at compile time. The centre, source
// corner and size are whole numbers; the two scales and the rotation, arguments 8 to 10, are read
// as floating point and keep their fractions.
template <TextureBlend Blend>
int DrawRotated(LuaStateHandle L, const char* name, const char* utf8CallForm) {
    CheckNumbers(L, 11, name, utf8CallForm);
    const Texture& texture = LoadedTexture(L, 1);
    const LuaBridgeEntries& zl = LuaEntries();
    const RotatedDraw d{LuaIntegerArgument(L, 2), LuaIntegerArgument(L, 3), LuaIntegerArgument(L, 4),
                        LuaIntegerArgument(L, 5), LuaIntegerArgument(L, 6), LuaIntegerArgument(L, 7),
                        zl.tonumber(L, 8),        zl.tonumber(L, 9),        zl.tonumber(L, 10)};
    if (DIBSurface* target = TextureTarget()) DrawTextureRotated(*target, texture, d, AlphaArgument(L, 11), Blend);
    return ReturnNothing(L);
}

template <TextureBlend Blend>
int DrawQuad(LuaStateHandle L, const char* name, const char* utf8CallForm) {
    CheckNumbers(L, 14, name, utf8CallForm);
    const Texture& texture = LoadedTexture(L, 1);
    QuadDraw d;
    // Corner i comes from arguments 2 + 2i and 3 + 2i, so corner 3 takes 8 and 9. They arrive as
    // 00, 10, 01, 11, row by row and not round the edge, and DrawTextureQuad gets them in that
    // order.
    for (int i = 0; i < 4; ++i)
        d.corners[static_cast<size_t>(i)] = {double(LuaIntegerArgument(L, 2 + 2 * i)),
                                             double(LuaIntegerArgument(L, 3 + 2 * i))};
    // The source rectangle follows the corners, which is the reverse of the order ZTDSp2 uses.
    d.sx = LuaIntegerArgument(L, 10), d.sy = LuaIntegerArgument(L, 11);
    d.w = LuaIntegerArgument(L, 12), d.h = LuaIntegerArgument(L, 13);
    if (DIBSurface* target = TextureTarget()) DrawTextureQuad(*target, texture, d, AlphaArgument(L, 14), Blend);
    return ReturnNothing(L);
}

// The name and call form are passed along only for the error messages; what the draw does is
// settled by the template argument.
int ZTDSp(LuaStateHandle L) {
    return DrawRect<TextureBlend::Alpha>(L, "ZTDSp", "ZTDSp(num,dx,dy,w,h,sx,sy,alpha)");
}
int ZTDSpAdd(LuaStateHandle L) {
    return DrawRect<TextureBlend::Add>(L, "ZTDSpAdd", "ZTDSpAdd(num,dx,dy,w,h,sx,sy,alpha)");
}
int ZTDSp2(LuaStateHandle L) {
    return DrawRotated<TextureBlend::Alpha>(L, "ZTDSp2", "ZTDSp2(num,dcx,dcy,sx,sy,w,h,xs,ys,rot,alpha)");
}
int ZTDSp2Add(LuaStateHandle L) {
    return DrawRotated<TextureBlend::Add>(L, "ZTDSp2Add", "ZTDSp2Add(num,dcx,dcy,sx,sy,w,h,xs,ys,rot,alpha)");
}
int ZTDSp3(LuaStateHandle L) {
    return DrawQuad<TextureBlend::Alpha>(L, "ZTDSp3",
                                         "ZTDSp3(num,d00x,d00y,d10x,d10y,d01x,d01y,d11x,d11y,sx,sy,w,h,alpha)");
}
int ZTDSp3Add(LuaStateHandle L) {
    // The call form named in its error is the plain one's.
    return DrawQuad<TextureBlend::Add>(L, "ZTDSp3Add",
                                       "ZTDSp3(num,d00x,d00y,d10x,d10y,d01x,d01y,d11x,d11y,sx,sy,w,h,alpha)");
}

// --- Presenting ---

void RefuseInOffMode(LuaStateHandle L, const char* utf8Message) {
    // Refuses only when the host draws in software: with the library active, off mode does not
    // stop a present.
    if (TextureLayer().offMode && !TextureLayer().dllMode) RaiseLuaError(L, SJ(utf8Message));
}

int ZTDPresent(LuaStateHandle L) {
    TextureLayerState& layer = TextureLayer();
    if (layer.dllMode) {
        // The scene must be ended before present. With none open, endScene is skipped, so a
        // present without any fill before it still works.
        if (layer.sceneOpen) layer.library.endScene();
        layer.sceneOpen = false;
        layer.library.present();
        return ReturnNothing(L);
    }
    RefuseInOffMode(L, "オフスクリーン描画モードの時にZTDPresentを使ってはいけません。");
    ShowScreenSurface();
    return ReturnNothing(L);
}

// The window always shows the whole picture, so the rectangle only decides that it is shown.
int ZTDPresentRect(LuaStateHandle L) {
    CheckNumbers(L, 4, "ZTDPresentRect", "ZTDPresentRect(lx,ly,rx,ry)");
    RefuseInOffMode(L, "オフスクリーン描画モードの時にZTDPresentRectを使ってはいけません。");
    ShowScreenSurface();
    return ReturnNothing(L);
}

int ZTDCopyToBg(LuaStateHandle L) {
    ScreenSurfaces& s = Screens();
    // In off mode the drawing is taken from newPicture, otherwise from what the screen holds.
    const DIBSurface& from = TextureLayer().offMode ? s.newPicture : s.screen;
    // The background is made anew at screen size before the copy, so its former size and format do
    // not matter.
    SurfaceCreateBlank(s.background, Screen().width, Screen().height);
    SurfaceBltFrom(s.background, 0, 0, Screen().width, Screen().height, from, 0, 0);
    // The same constant goes into the surface and the picture state, so the two agree that the
    // background is a copied one and not a file.
    SetSurfaceName(s.background, kCopiedBackgroundName);
    Picture().backgroundName = kCopiedBackgroundName;
    // The standing images are released along with their tags, so none of them is drawn on top of
    // the copied picture.
    for (StandingImage& image : Scene().standing) {
        SurfaceReleaseDIB(image.surface);
        image.tag[0] = '\0';
    }
    MarkWholeScreen();
    return ReturnNothing(L);
}

// --- The script's own texture procedures ---

int ZTDDLL(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::String, LuaArg::String}, "ZTDDLL", "procnum=ZTDDLL(dllname,funcname)");
    const std::string dll = LuaStringArgument(L, 1), function = LuaStringArgument(L, 2);
    std::vector<ZtdxTextureProc>& procs = TextureLayer().procs;
    // A full table is refused before any library is looked up, so a refused call registers
    // nothing.
    if (procs.size() >= kTextureProcCount)
        RaiseLuaError(L, Format(SJ("ZTDDLLの登録数が上限%dを超えました。").c_str(), kTextureProcCount));
    // Tries the name as written and then the same name under the dll folder, so the first match
    // wins.
    void* entry = GetDllProc(dll, function.c_str());
    if (!entry) entry = GetDllProc("dll\\" + dll, function.c_str());
    if (!entry)
        RaiseLuaError(L, Format(SJ("ZTDDLLに指定されたDLL関数(%s/%s)が見つかりません。").c_str(), dll.c_str(),
                                function.c_str()));
    procs.push_back(reinterpret_cast<ZtdxTextureProc>(entry));
    // The number returned is the index of the new entry, starting at 0. Registering the same
    // function twice uses two entries and gives two numbers.
    return ReturnInteger(L, static_cast<int32_t>(procs.size() - 1));
}

int ZTDCall(LuaStateHandle L) {
    constexpr const char* kCallForm =
        "ZTDCall(texnum,filename,procnum(,param))\r\nfilenameは\"*幅,高さ(,r,g,b,α)\"で塗りつぶしも可能";
    CheckLuaArguments(L, {LuaArg::Number, LuaArg::String, LuaArg::Number}, "ZTDCall", kCallForm);
    CheckOptional(L, 4, LuaArg::String, "ZTDCall", kCallForm);
    const int n = TextureNumber(L, 1);
    const std::string name = LuaStringArgument(L, 2);
    const int32_t procNumber = LuaIntegerArgument(L, 3);
    // Keeps apart a parameter left out, which reaches the procedure as null, and an empty string.
    // The copy held here also keeps the text alive during the call.
    const std::optional<std::string> param = Given(L, 4) ? std::optional(LuaStringArgument(L, 4)) : std::nullopt;
    const std::vector<ZtdxTextureProc>& procs = TextureLayer().procs;
    // Checked before the texture is filled, so a wrong procedure number leaves the slot untouched.
    if (procNumber < 0 || static_cast<size_t>(procNumber) >= procs.size())
        RaiseLuaError(L, Format(SJ("ZTDDLLで登録されていない番号%dでZTDCALLを呼び出しました。").c_str(), procNumber));
    // An empty name is refused with the not-loaded message whatever the slot holds.
    if (name.empty()) RaiseNotLoaded(L, n);
    FillTexture(L, n, name);
    Texture& texture = TextureAt(n);
    // The procedure works in place on the host's texels, top row first, and must stay within width
    // times height of them.
    procs[static_cast<size_t>(procNumber)](texture.pixels.data(), texture.width, texture.height,
                                           param ? param->c_str() : nullptr);
    UploadTexture(n);  // the library draws what the procedure made
    return ReturnNothing(L);
}

// --- Textures as host sprites ---

// Each cell takes its slice of the texture: colour on the left of the cell, 255 - alpha as
// the mask beside it, every write kept inside the picture.
void CopyTextureIntoSprite(DIBSurface& sprite, const Texture& texture) {
    // A sprite that is not 24-bit or has another height is left as it was loaded.
    if (sprite.desc.infoHeader.bitCount != 24 || sprite.desc.height != texture.height) return;
    const int32_t cells = std::max(sprite.cellCount, 1);
    // A sprite 200 wide with 2 cells and its mask beside gives 200 / 2 / 2 = 50 columns of colour
    // per cell. Cell 1 then has its colour from column 100 and its mask from column 150.
    const int32_t cellWidth = sprite.desc.width / cells / (sprite.transMode == kTransMaskBeside ? 2 : 1);
    // The smaller of the two widths, so neither the texture's cell is read past its end nor the
    // colour half overrun.
    const int32_t slice = std::min(texture.width / cells, cellWidth);
    const auto put = [&](int32_t x, int32_t y, uint8_t b, uint8_t g, uint8_t r) {
        // Drops writes past the right edge, which occur when the sprite has no mask half beside
        // its colour.
        if (x >= sprite.desc.width) return;
        uint8_t* p = WritablePixel(sprite, x, y);
        p[0] = b, p[1] = g, p[2] = r;
    };
    for (int32_t y = 0; y < texture.height; ++y)
        for (int32_t cell = 0; cell < cells; ++cell)
            for (int32_t x = 0; x < slice; ++x) {
                const uint32_t texel = texture.At(cell * (texture.width / cells) + x, y);
                const int32_t column = 2 * cellWidth * cell + x;
                // The mask runs opposite to alpha: an opaque texel gives 0 and a fully transparent
                // one 255.
                const uint8_t mask = static_cast<uint8_t>(255 - (texel >> 24));
                put(column, y, uint8_t(texel), uint8_t(texel >> 8), uint8_t(texel >> 16));
                put(column + cellWidth, y, mask, mask, mask);
            }
}

int ZTDSetSprite(LuaStateHandle L) {
    constexpr const char* kCallForm = "ZTDGetSprite(spnum,texnum(,tag))\r\ntagは省略すると:a;になる。";
    CheckLuaArguments(L, {LuaArg::Number, LuaArg::Number}, "ZTDSetSprite", kCallForm);
    CheckOptional(L, 3, LuaArg::String, "ZTDSetSprite", kCallForm);
    const int32_t n = LuaIntegerArgument(L, 1);
    if (!IsSpriteNumber(n))
        RaiseLuaError(L, Format(SJ("%sのスプライト番号が有効な領域を超えています。%d").c_str(), "ZTDSetSprite", n));
    // Looked up before the sprite is touched, so an empty texture slot raises its error with the
    // old sprite still in place.
    const Texture& texture = LoadedTexture(L, 2);
    // A texture of 100 by 50 with no third argument gives ":a;>200,50,#000000". The width is
    // doubled to leave room for the mask beside the colour.
    const std::string tag = (Given(L, 3) ? LuaStringArgument(L, 3) : std::string(kDefaultSpriteTag)) + ">" +
                            std::to_string(2 * texture.width) + "," + std::to_string(texture.height) + ",#000000";
    // Marks the old picture's place before the load replaces it. Unlike ZTSpLoad, nothing here
    // changes the position or the visible flag.
    if (SpriteInUse(n)) MarkSprite(n);
    DIBSurface& sprite = Sprites().surfaces[static_cast<size_t>(n)];
    Scene().spriteTags.Set(static_cast<size_t>(n), tag);
    // The tag makes a surface of the right size and format, whose pixels the next step overwrites;
    // the two cannot change places.
    LoadSurfaceImage(sprite, tag);
    CopyTextureIntoSprite(sprite, texture);
    return ReturnNothing(L);
}

// --- Transitions ---

constexpr const char* kTransitionCallForm = "ZTDEffect(effectnum,effecttime,rulename) effectnum以外は省略可能";

// The checking and running shared by both transition functions. It leaves the stack alone, so each
// caller still ends with ReturnNothing.
void RunTransitionArguments(LuaStateHandle L) {
    CheckLuaArguments(L, {LuaArg::Number}, "ZTDEffect", kTransitionCallForm);
    CheckOptional(L, 2, LuaArg::Number, "ZTDEffect", kTransitionCallForm);
    CheckOptional(L, 3, LuaArg::String, "ZTDEffect", kTransitionCallForm);
    const int32_t effect = LuaIntegerArgument(L, 1);
    // A time left out counts as 0 and a rule left out as an empty name.
    const int32_t ms = Given(L, 2) ? LuaIntegerArgument(L, 2) : 0;
    const std::string rule = Given(L, 3) ? LuaStringArgument(L, 3) : std::string();
    RunTransition(rule, effect, ms, nullptr);
}

int ZTDTransition(LuaStateHandle L) {
    RunTransitionArguments(L);
    return ReturnNothing(L);
}

// A click must not cut this one short; the setting comes back even when the program ends in it.
int ZTDTransitionF(LuaStateHandle L) {
    struct RestoreSkip {
        // Read when restore is created, so the declaration must stay above the line that switches
        // skipping off, or false would be saved and put back.
        bool saved = Transitions().effectSkip;
        ~RestoreSkip() { Transitions().effectSkip = saved; }
    } restore;
    Transitions().effectSkip = false;
    RunTransitionArguments(L);
    return ReturnNothing(L);
}

// The names here are what scripts call, and each goes through LuaEntry so that a program end
// inside a draw or transition leaves as a Lua error.
constexpr LuaFunctionRow kRows[] = {
    {"ZTDLoad", LuaEntry<ZTDLoad>},
    {"ZTDBlt", LuaEntry<ZTDBlt>},
    {"ZTDClear", LuaEntry<ZTDClear>},
    {"ZTDFill", LuaEntry<ZTDFill>},
    {"ZTDSp", LuaEntry<ZTDSp>},
    {"ZTDSpAdd", LuaEntry<ZTDSpAdd>},
    {"ZTDSp2", LuaEntry<ZTDSp2>},
    {"ZTDSp2Add", LuaEntry<ZTDSp2Add>},
    {"ZTDSp3", LuaEntry<ZTDSp3>},
    {"ZTDSp3Add", LuaEntry<ZTDSp3Add>},
    {"ZTDPresent", LuaEntry<ZTDPresent>},
    {"ZTDPresentRect", LuaEntry<ZTDPresentRect>},
    {"ZTDCopyToBg", LuaEntry<ZTDCopyToBg>},
    {"ZTDOffMode", LuaEntry<ZTDOffMode>},
    {"ZTDTransition", LuaEntry<ZTDTransition>},
    {"ZTDTransitionF", LuaEntry<ZTDTransitionF>},
    {"ZTDDLL", LuaEntry<ZTDDLL>},
    {"ZTDCall", LuaEntry<ZTDCall>},
    {"ZTDSetSprite", LuaEntry<ZTDSetSprite>},
    {"ZTDDelete", LuaEntry<ZTDDelete>},
    {"ZTDGetSize", LuaEntry<ZTDGetSize>},
    {"ZTDGetScreen", LuaEntry<ZTDGetScreen>},
    {"ZTDDirectX", LuaEntry<ZTDDirectX>},
};

}  // namespace

std::span<const LuaFunctionRow> LuaTextureFunctions() { return kRows; }

// Makes every number handed out by ZTDDLL invalid: ZTDCall refuses them until new procedures are
// registered, and numbering starts at 0 again.
void ClearTextureProcedures() { TextureLayer().procs.clear(); }

}  // namespace zent
