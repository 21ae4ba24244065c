/*
 * Turns an image tag into a finished surface. LoadImageTag parses the tag, applies its settings,
 * then paints colour bands or fetches a file, from the disk before the archives, and decodes it by
 * extension. A mask file is joined next, then brightness and filter change the pixels, and last
 * the buffer is offered for sharing. LoadSurfaceImage adds the retry with a JPEG name, and
 * LoadImageIfPresent silences missing files. They share the settings behind ImageLoader(), whose
 * flags decide whether a failed load ends the script or leaves the surface unloaded.
 */
#include "host/graphics/surfaces/image_loader.h"

#include <algorithm>
#include <optional>
#include <span>

#include "host/core/engine/fatal_error.h"
#include "host/core/state/name_logs.h"
#include "host/graphics/surfaces/bmp_io.h"
#include "host/graphics/surfaces/image_decoders.h"
#include "host/storage/archives/archives.h"
#include "platform/system/ascii_text.h"
#include "platform/system/clock.h"
#include "platform/system/files.h"
#include "platform/system/sjis_text.h"

namespace zent {
namespace {

// A file's bytes from the disk or from an archive, whichever had it.
struct FetchedFile {
    std::optional<platform::FileBytes> disk;  // a large picture is decoded straight from its mapping
    std::optional<std::vector<uint8_t>> archived;

    // Valid only on a file FetchFile returned, where one of the two members is set. The span
    // points into this object, which must outlive the decoding.
    std::span<const uint8_t> Bytes() const {
        if (disk) return {disk->Data(), disk->Size()};
        return *archived;
    }
};

// `extension` must already be lower case, since only the plug-in's side is lowered here. With two
// plug-ins for one extension the first in the list wins.
const ImagePlugin* FindImagePlugin(const std::string& extension) {
    for (const ImagePlugin& plugin : ImageLoader().plugins)
        if (AsciiLower(plugin.extension) == extension) return &plugin;
    return nullptr;
}

bool IsPictureExtension(const std::string& extension) {
    return extension == "bmp" || extension == "jpg" || extension == "jpeg" || extension == "png";
}

// The kinds of picture each archive set serves; a name of another kind is no picture of theirs.
bool Zt2ServesPicture(const std::string& extension) { return ZT2SetOpen() && IsPictureExtension(extension); }
bool ZtaServesPicture(const std::string& extension) {
    return ZtaArchivesEnabled() && (IsPictureExtension(extension) || FindImagePlugin(extension));
}

[[noreturn]] void Fail(const char* utf8Message) { FatalScriptError(SJ("エラー"), SJ(utf8Message)); }

// The ZT2 set holds only BMP, JPEG and PNG pictures.
std::vector<uint8_t> ReadZt2Picture(const Zt2Location& entry, const std::string& extension) {
    // Reached only once the set is known to hold the name, so an unsupported kind is an error here
    // and not a reason to search further.
    if (!IsPictureExtension(extension)) Fail("ZT2形式はBMP,JPEG,PNG以外には対応していません。");
    return ReadZt2Entry(entry);
}

// A BMP in a ZTA archive is compressed or plane-coded; one stored as it is was packed wrongly.
std::vector<uint8_t> ReadZtaPicture(const ZtaLocation& entry, const std::string& extension) {
    if (extension == "bmp" && entry.type == ZtaEntryType::Stored) Fail("BMPが圧縮されていません");
    return ReadZtaEntry(entry);
}

// The disk first, then each archive source with its own rules.
std::optional<FetchedFile> FetchFile(std::string_view name) {
    FetchedFile file;
    // An empty result falls through to the archives; a file on the disk therefore hides an
    // archived one of the same name.
    if ((file.disk = platform::ReadFileBytes(name, platform::kLargestPictureFile))) return file;
    const std::string extension = LowerExtension(name);
    if (std::optional<Zt2Location> entry = ZT2FindEntry(name)) file.archived = ReadZt2Picture(*entry, extension);
    else if (std::optional<ZtaLocation> entry = ZTAFindEntry(name)) file.archived = ReadZtaPicture(*entry, extension);
    else file.archived = ReadFromOutsideArchives(name);
    if (!file.archived) return std::nullopt;
    return file;
}

[[noreturn]] void CannotOpen(std::string_view name) {
    FatalScriptError(SJ("ロードエラー"), Format(SJ("ファイル%sを開けません。").c_str(), std::string(name).c_str()));
}

// Needs cellCount and transMode set from the tag beforehand, as the PNG decoder lays out its masks
// by them. The decoders' results are not looked at here: a failure shows as an unloaded surface,
// which LoadImageTag checks at the end.
void DecodeByExtension(DIBSurface& surface, std::string_view name, std::span<const uint8_t> bytes) {
    const std::string extension = LowerExtension(name);
    if (extension == "png") SurfaceLoadPNG(surface, bytes, surface.cellCount, surface.transMode == kTransMaskBeside);
    else if (extension == "jpg" || extension == "jpeg") SurfaceLoadJPEG(surface, bytes);
    else if (extension == "spb") SurfaceLoadSPB(surface, bytes);
    else if (extension == "bmp") SurfaceLoadBMP(surface, bytes);
    else if (const ImagePlugin* plugin = FindImagePlugin(extension)) SurfaceLoadPlugin(surface, bytes, plugin->dllName);
    else CannotOpen(name);
}

// The dummy picture takes precedence over the quiet settings. Those return with the surface
// unloaded, which lets LoadSurfaceImage go on to the JPEG name; otherwise the message depends on
// whether an open archive set could have served this kind of file.
void HandleMissingFile(DIBSurface& surface, std::string_view name) {
    const ImageLoaderSettings& settings = ImageLoader();
    if (settings.dummyOnMissing) {
        SurfaceCreateBlank(surface, 2, 2);
        return;
    }
    if (settings.jpegMode || settings.noLoadError) return;
    const std::string extension = LowerExtension(name);
    if (!Zt2ServesPicture(extension) && !ZtaServesPicture(extension)) CannotOpen(name);
    FatalScriptError(SJ("エラー"),
                     Format(SJ("ZTAアーカイブからファイル%sがみつかりません").c_str(), std::string(name).c_str()));
}

// A BMP on the disk is read straight into the surface's memory, sparing a copy of the file.
bool LoadBmpFromDisk(DIBSurface& surface, std::string_view name) {
    if (LowerExtension(name) != "bmp") return false;
    const std::optional<platform::OpenedFile> file = platform::OpenFileForReading(name, platform::kLargestPictureFile);
    if (!file) return false;
    // Once the file is open the answer is true whether or not it decodes, so a broken BMP on the
    // disk is not replaced by one from an archive.
    SurfaceLoadBMP(surface, *file);
    return true;
}

void LoadImageFile(DIBSurface& surface, std::string_view name) {
    if (LoadBmpFromDisk(surface, name)) return;
    std::optional<FetchedFile> file = FetchFile(name);
    if (file) DecodeByExtension(surface, name, file->Bytes());
    else HandleMissingFile(surface, name);
}

void PaintColourBands(DIBSurface& surface, const ColourBands& bands) {
    if (!SurfaceCreateBlank(surface, bands.width, bands.height)) return;
    // The division drops the remainder: 100 pixels for 3 colours give bands of 33, and column 99
    // keeps the blank surface's pixels.
    const int bandWidth = bands.width / static_cast<int>(bands.colours.size());
    for (size_t i = 0; i < bands.colours.size(); ++i) {
        const int left = static_cast<int>(i) * bandWidth;
        SurfaceFillRect(surface, ColorRefFromRgb(bands.colours[i]), left, 0, left + bandWidth, bands.height);
    }
}

// ":m": the picture on the left, the mask file's picture on the right, as mode 1 reads them.
void JoinMaskFile(DIBSurface& surface, const std::string& maskTag) {
    if (surface.cellCount > 1)
        FatalScriptError(SJ("エラー"), SJ("画像指定タグ:mファイル名のときは複数セル画像はサポートしていません。"));
    if (!SurfaceIsLoaded(surface)) return;
    DIBSurface mask;
    // The mask's name is a tag of its own and goes through the whole loading path, including the
    // JPEG retry.
    LoadSurfaceImage(mask, maskTag);
    const int width = surface.desc.width, height = surface.desc.height;
    DIBSurface joined;
    // Nothing in `surface` has changed yet, so when memory is short it keeps its picture and its
    // mode.
    if (!SurfaceCreateBlank(joined, 2 * width, height)) return;
    SurfaceBltFrom(joined, 0, 0, width, height, surface, 0, 0);
    // Placed without scaling: for a 64 x 48 picture the mask fills columns 64 to 127. A smaller
    // mask leaves the rest blank, a larger one is cut off.
    SurfaceBltFrom(joined, width, 0, width, height, mask, 0, 0);
    MovePicture(surface.desc, std::move(joined.desc));
    surface.transMode = kTransMaskBeside;
}

// Parts the tag does not give keep the values the surface already has. Key colours are 0xRRGGBB:
// 0xFF8000 becomes red 255, green 128, blue 0.
void ApplyTagToSurface(DIBSurface& surface, const ImageTag& tag) {
    if (tag.transMode) surface.transMode = *tag.transMode;
    if (tag.keyColour) {
        surface.keyRed = static_cast<int32_t>(*tag.keyColour >> 16 & 0xFF);
        surface.keyGreen = static_cast<int32_t>(*tag.keyColour >> 8 & 0xFF);
        surface.keyBlue = static_cast<int32_t>(*tag.keyColour & 0xFF);
    }
    if (tag.keyIndex) surface.keyIndex = *tag.keyIndex;
    if (tag.cells) {
        surface.cellCount = tag.cells->count;
        surface.cellDelay = tag.cells->delay;
        surface.cellDelays = tag.cells->delays;
        surface.animMode = tag.cells->mode;
        surface.animStart = platform::TickCount();
    }
}

// Makes one cell per colour, each with its mask beside it. The renderer is called last because it
// receives the surface with these fields set; with no renderer installed the surface gets no
// pixels here.
void MakeStringSprite(DIBSurface& surface, const StringSpriteTag& tag) {
    surface.isStringSprite = 1;
    surface.transMode = kTransMaskBeside;
    surface.cellCount = static_cast<int32_t>(tag.colours.size());
    surface.cell = 0;
    surface.cellDelay = kStringSpriteCellDelay;
    surface.animMode = kAnimStill;
    surface.animStart = platform::TickCount();
    if (ImageLoader().renderStringSprite) ImageLoader().renderStringSprite(surface, tag);
}

// A factor of 255 keeps the value: 128 turns 200 into 100, 510 would give 400 and is held at 255,
// and negative factors give 0. The 64-bit product cannot overflow for any 32-bit factor.
uint8_t Scaled(int64_t factor, uint8_t value) { return static_cast<uint8_t>(std::clamp<int64_t>(factor * value / 255, 0, 255)); }

// The options touch the first cell's visible columns only: later cells and the mask stay.
template <typename Change>
void ChangeFirstCell(DIBSurface& surface, Change change) {
    DIBDescriptor& d = surface.desc;
    // The walk steps 3 bytes per pixel, so it suits 24-bit pictures only; both callers deal with
    // palette surfaces before they come here.
    const int columns = std::min(SurfaceCellWidth(surface), d.width);
    for (int y = 0; y < d.height; ++y) {
        uint8_t* p = WritableRow(surface, y);
        for (int x = 0; x < columns; ++x, p += 3) change(p);
    }
}

void ApplyBrightness(DIBSurface& surface, int32_t n) {
    if (SurfaceHasPalette(surface)) {  // index bytes are no colours: brighten the palette
        // The cells have one palette between them, so here the change reaches all of them, unlike
        // the 24-bit case. The fourth byte of an entry is left alone.
        for (int i = 0; i < surface.desc.paletteEntries; ++i)
            for (int k = 0; k < 3; ++k) surface.desc.palette[4 * i + k] = Scaled(n, surface.desc.palette[4 * i + k]);
        return;
    }
    ChangeFirstCell(surface, [n](uint8_t* p) {
        for (int k = 0; k < 3; ++k) p[k] = Scaled(n, p[k]);
    });
}

void ApplyFilter(DIBSurface& surface, const std::array<int32_t, 3>& rgb) {
    if (SurfaceHasPalette(surface))
        FatalScriptError(SJ("エラー"), SJ("フルカラー画像以外ではフィルタはかけられません"));
    // Pixels are stored B, G, R while `rgb` starts with red, hence the crossed indices.
    ChangeFirstCell(surface, [&rgb](uint8_t* p) {
        p[0] = Scaled(rgb[2], p[0]);
        p[1] = Scaled(rgb[1], p[1]);
        p[2] = Scaled(rgb[0], p[2]);
    });
}

// Looks at the end of the whole tag, so options in front of the name are carried over: "face.BMP"
// gives "face.jpg". A tag with more text after ".bmp" has no twin.
std::optional<std::string> JpegTwin(std::string_view tag) {
    size_t dot = tag.rfind('.');
    if (dot == std::string_view::npos || AsciiLower(tag.substr(dot)) != ".bmp") return std::nullopt;
    return std::string(tag.substr(0, dot)) + ".jpg";
}

// `noloaderror` for the time of one load.
class QuietAboutMissingFiles {
public:
    // The old value is saved before the flag is set, so nested use, or a flag that was already on,
    // is restored correctly.
    QuietAboutMissingFiles() : before_(ImageLoader().noLoadError) { ImageLoader().noLoadError = true; }
    ~QuietAboutMissingFiles() { ImageLoader().noLoadError = before_; }
    QuietAboutMissingFiles(const QuietAboutMissingFiles&) = delete;
    QuietAboutMissingFiles& operator=(const QuietAboutMissingFiles&) = delete;

private:
    bool before_;
};

}  // namespace

ImageLoaderSettings& ImageLoader() {
    static ImageLoaderSettings settings;
    return settings;
}

void LoadImageTag(DIBSurface& surface, std::string_view tagText) {
    // The same tag again only rewinds to the first cell and spares the reload. The test for an
    // empty name keeps an unnamed surface from matching an empty tag.
    if (!SurfaceName(surface).empty() && SurfaceName(surface) == tagText) {
        surface.cell = 0;
        return;
    }
    const ImageLoaderSettings& settings = ImageLoader();
    SurfaceReset(surface);
    SetSurfaceName(surface, tagText);
    // Set before the tag is applied, so that a mode given in the tag overrides the default.
    surface.transMode = settings.defaultTransMode;
    if (!tagText.empty() && tagText[0] == '*') {  // drawn by a layer plug-in
        SurfaceCreateBlank(surface, 1, 1);
        surface.transMode = kTransTopLeft;
        return;
    }

    const ImageTag tag = ParseImageTag(tagText);
    ApplyTagToSurface(surface, tag);
    if (tag.stringSprite) {
        MakeStringSprite(surface, *tag.stringSprite);
        return;
    }
    // Recorded before loading, so names that turn out to be missing are logged too.
    if (NameLogs().fileLogOn) RecordFile(tag.fileName);
    if (tag.bands) PaintColourBands(surface, *tag.bands);
    else LoadImageFile(surface, tag.fileName);
    if (tag.maskFile) JoinMaskFile(surface, *tag.maskFile);
    SetSurfaceName(surface, tagText);  // the fills above clear it

    // Decoding failures that raised no error of their own end up here. In JPEG mode the surface
    // goes back unloaded so that the caller can try the other name.
    if (!SurfaceIsLoaded(surface)) {
        if (!settings.jpegMode && !settings.noLoadError) FatalScriptError(SJ("エラー"), SJ("ロード失敗!"));
        return;
    }
    // These must come before the sharing below, which compares finished pixels: a later write
    // would make the surface take a copy of its own again.
    if (tag.options.brightness) ApplyBrightness(surface, *tag.options.brightness);
    if (tag.options.filter) ApplyFilter(surface, *tag.options.filter);
    // Sprites drawn from one picture then read one buffer when a frame is composed.
    SharePixelsByKey(surface.desc, tagText);
}

// In JPEG mode a first failure is silent, then a ".bmp" tag is tried as ".jpg", and only when that
// fails too does the script end, with the tag first asked for in the message.
void LoadSurfaceImage(DIBSurface& surface, std::string_view tag) {
    LoadImageTag(surface, tag);
    if (SurfaceIsLoaded(surface) || !ImageLoader().jpegMode) return;
    if (std::optional<std::string> twin = JpegTwin(tag)) LoadImageTag(surface, *twin);
    if (!SurfaceIsLoaded(surface)) FatalScriptError(SJ("ロードエラー(JPEGMODE)"), tag);
}

// Silences missing files only: a JPEG that is found but does not decode still ends the script. It
// calls LoadImageTag directly, so no JPEG name is tried, and the caller has to check whether the
// surface is loaded.
void LoadImageIfPresent(DIBSurface& surface, std::string_view tag) {
    QuietAboutMissingFiles quiet;
    LoadImageTag(surface, tag);
}

}  // namespace zent
