// Layout and drawing of the glyph renderer. Glyphs are drawn into two planes of straight colour
// and opacity, the text and its edges, which are laid over the caller's buffer at the end so
// that every edge lies under every glyph.
#include "layer/shell/glyph_renderer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "layer/effects/kernels/kernel_conventions.h"
#include "layer/shell/glyph_renderer_planes.h"
#include "layer/shell/memory_sprites.h"
#include "layer/shell/plugin_bindings.h"
#include "layer/shell/sprite_merge.h"
#include "platform/system/sjis_text.h"
#include "platform/window/message_box.h"

namespace zent::morrow {
namespace {

// Edges around pictures stay at this many pixels or fewer, however thick the text's edge is.
constexpr int32_t kPictureEdgeLimit = 2;

platform::FontRequest MainFontRequest(const GlyphParameters& params) {
    platform::FontRequest request;
    request.face = params.face;
    request.height = params.height;
    request.width = static_cast<int32_t>(params.width);
    request.weight = params.style.bold ? platform::kFontWeightBold : platform::kFontWeightNormal;
    request.italic = params.style.italic;
    request.antialiased = params.style.antialiased;
    request.pitchAndFamily = 0x11;
    return request;
}

// The width is a parameter because StartRubyText asks for a second, narrower font when the ruby
// lacks room. Ruby is bold whatever the style's bold flag says.
platform::FontRequest RubyFontRequest(const GlyphParameters& params, int32_t charWidth) {
    platform::FontRequest request;
    request.face = params.face;
    request.height = params.style.rubySize;
    request.width = charWidth;
    request.weight = platform::kFontWeightBold;
    request.italic = params.style.italic;
    request.antialiased = params.style.antialiased;
    request.pitchAndFamily = platform::kFixedPitch;
    return request;
}

// Linear per channel: t = 0 gives from, t = 1 gives to, and 200 towards 100 at t = 0.25 gives 175.
GlyphRgb Mix(GlyphRgb from, GlyphRgb to, float t) {
    auto channel = [t](uint8_t a, uint8_t b) { return kernels::TruncToByte(a * (1.0f - t) + b * t); };
    return {channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b)};
}

// The three widths are the space before the glyph, its box and the space after it: 1 + 10 + 2
// advances by 13. Without them the bitmap's own advance is used.
int32_t AdvanceOf(const platform::Font& font, platform::CharCode code, const platform::GlyphMetrics& metrics) {
    const std::optional<platform::AbcWidths> abc = font.CharAbcWidths(code);
    return abc ? abc->a + abc->b + abc->c : metrics.advanceX;
}

// Walks the tokens once, in order, as a small state machine: the pen, line top, colours and ruby
// flags left by one token decide how the next is drawn. Glyphs go into the two planes during Run,
// and the caller's buffer is untouched until CompositeInto. Ready must be true before Run, because
// the drawing uses the main font without checking it again.
class GlyphPass {
public:
    GlyphPass(const GlyphParameters& params, int32_t width, int32_t height, int32_t margin)
        : params_(params),
          style_(params.style),
          width_(width),
          height_(height),
          margin_(margin),
          text_(width, height),
          edges_(width, height),
          thickness_(EdgeThicknessFor(params.width, params.style.doubleEdge)),
          penX_(margin),
          lineTop_(margin),
          lineAdvance_(std::max(params.height + style_.rubySize,
                                static_cast<int32_t>(static_cast<int64_t>(params.height) * style_.linePitch / 100))),
          edgeColour_(style_.edgeColour),
          gradientColour_(style_.gradientColour),
          edgeOn_(style_.edge) {
        main_ = platform::Font::Create(MainFontRequest(params));
        if (style_.ruby) ruby_ = platform::Font::Create(RubyFontRequest(params, style_.rubyCharWidth));
        rubyFont_ = ruby_.get();
    }

    bool Ready() const { return main_ != nullptr && (!style_.ruby || ruby_ != nullptr); }

    // False once a message has ended the drawing.
    bool Run(const std::vector<GlyphToken>& tokens) {
        for (const GlyphToken& token : tokens)
            if (!Apply(token)) return false;
        return true;
    }

    // The z pass comes last, so it works on the buffer with text and edges already laid in.
    void CompositeInto(uint8_t* buffer) const {
        LayPlanesOver(buffer, text_, edges_);
        if (style_.zPass) DrawZPass(buffer, width_, height_, ZReach(), style_.zColour);
    }

private:
    bool Apply(const GlyphToken& token) {
        switch (token.kind) {
            case GlyphTokenKind::kCharacter: return inRubyText_ ? RubyCharacter(token) : Character(token);
            case GlyphTokenKind::kPicture: return Picture(token);
            case GlyphTokenKind::kLineBreak: LineBreak(); break;
            case GlyphTokenKind::kTextColour:
                textColour_ = token.colour;
                // The second gradient colour follows the text colour unless the style names one
                // itself.
                if (!style_.gradientColourGiven) gradientColour_ = GradientPartner(token.colour);
                break;
            case GlyphTokenKind::kEdgeColour:
                edgeColour_ = token.colour;
                // An edge colour in the text switches edges on for what follows, even where the
                // style had them off.
                edgeOn_ = true;
                break;
            case GlyphTokenKind::kGradientColour: gradientColour_ = token.colour; break;
            case GlyphTokenKind::kMoveOnce: Move(token.across, token.down); break;
            case GlyphTokenKind::kMoveEach:
                moveEach_ = true;
                eachAcross_ = token.across;
                eachDown_ = token.down;
                break;
            case GlyphTokenKind::kMoveEnd: moveEach_ = false; break;
            case GlyphTokenKind::kRubyOpen:
                inRubyGroup_ = true;
                // Remembered before the base is drawn; StartRubyText later takes the base's width
                // as the distance the pen has moved since.
                rubyBaseStart_ = penX_;
                break;
            case GlyphTokenKind::kRubyText: StartRubyText(token); break;
            case GlyphTokenKind::kRubyClose:
                inRubyGroup_ = inRubyText_ = false;
                // Drops a narrowed font, so the next group starts from the regular ruby size. The
                // main pen was not moved by the ruby and continues after the base.
                rubyFont_ = ruby_.get();
                break;
        }
        return true;
    }

    // Distances are in character widths and heights, and 2 across means no sideways shift. With
    // width 20 and height 40, across 3 and down 0.5 move the pen 20 right and 20 down; across 0
    // moves it 40 left.
    void Move(double across, double down) {
        penX_ += static_cast<int32_t>((across - 2) * params_.width);
        lineTop_ += static_cast<int32_t>(down * params_.height);
    }

    void LineBreak() {
        penX_ = margin_;
        lineTop_ += lineAdvance_;
    }

    // The ruby strip is reserved above the base on every line, including lines without ruby.
    int32_t BaseTop() const { return lineTop_ + style_.rubySize; }

    // Mirroring swaps the space on the two sides of the box. With advance 20, originX 3 and a box
    // 12 wide, the box starts 3 after the pen normally and 20 - 3 - 12 = 5 after it when mirrored.
    int32_t BoxLeft(const platform::GlyphMetrics& m, int32_t pen, int32_t advance) const {
        return pen + (style_.mirrored ? advance - m.originX - m.blackBoxWidth : m.originX);
    }

    // originY is the box top's height above the baseline. For top 10, ascent 30 and originY 22 the
    // box starts at 18 on the baseline, at 14 halfway and at 10 on the line top.
    int32_t BoxTop(const platform::GlyphMetrics& m, int32_t top, int32_t ascent) const {
        switch (style_.placement) {
            case GlyphPlacement::kLineTop: return top;
            case GlyphPlacement::kHalfway: return top + (ascent - m.originY) / 2;
            case GlyphPlacement::kBaseline: break;
        }
        return top + ascent - m.originY;
    }

    // True ends the whole drawing, since a box larger than the buffer would not fit on a fresh
    // line either.
    bool TooLarge(int32_t boxWidth, int32_t boxHeight) const {
        if (boxWidth <= width_ && boxHeight <= height_) return false;
        platform::ShowMessageBox(SJ("文字がテクスチャサイズより大きいせいで描画できません。"), SJ("エラー"));
        return true;
    }

    // A box ending exactly on the right or bottom edge still fits.
    bool Overflows(int32_t left, int32_t top, int32_t boxWidth, int32_t boxHeight) const {
        if (left + boxWidth <= width_ && top + boxHeight <= height_) return false;
        platform::ShowMessageBox(SJ("テクスチャから文字がはみ出ました。\n") + params_.text, "");
        return true;
    }

    // Outside a ruby group a glyph that would pass the right edge starts the next line.
    void BreakBefore(int32_t boxRight) {
        // At the line start a break would add an empty line without gaining room. Inside a ruby
        // group it would also spoil the base width, which is measured along one line.
        if (inRubyGroup_ || penX_ <= margin_) return;
        if (penX_ >= width_ || boxRight > width_) LineBreak();
    }

    void MoveBeforeGlyph() {
        // Repeated moves pause inside a ruby group, which keeps the base characters together under
        // their ruby.
        if (moveEach_ && !inRubyGroup_) Move(eachAcross_, eachDown_);
    }

    std::optional<platform::GlyphBitmap> Render(const platform::Font& font, platform::CharCode code) const {
        return font.RenderGlyph(code, style_.antialiased ? platform::GlyphFormat::Gray65 : platform::GlyphFormat::Mono);
    }

    // A combining character is drawn over the previous one: it neither moves nor breaks the line,
    // takes the previous pen position and leaves the pen where it was.
    bool Character(const GlyphToken& token) {
        const std::optional<platform::GlyphBitmap> glyph = Render(*main_, token.code);
        // A character that cannot be rendered is skipped and the rest of the text goes on.
        if (!glyph) return true;
        const platform::GlyphMetrics& m = glyph->metrics;
        const int32_t advance = AdvanceOf(*main_, token.code, m);
        if (TooLarge(m.blackBoxWidth, m.blackBoxHeight)) return false;
        if (!token.combining) {
            MoveBeforeGlyph();
            BreakBefore(BoxLeft(m, penX_, advance) + m.blackBoxWidth);
        }
        // Read after the move and the line break, both of which may have changed the pen.
        const int32_t pen = token.combining ? lastPenX_ : penX_;
        const int32_t left = BoxLeft(m, pen, advance);
        const int32_t top = BoxTop(m, BaseTop(), main_->Metrics().ascent);
        if (Overflows(left, top, m.blackBoxWidth, m.blackBoxHeight)) return false;
        DrawGlyph(CoverageOf(*glyph, left, top), BaseTop(), params_.height, thickness_.pixels, thickness_.fraction);
        if (token.combining) return true;
        DrawLines(pen, advance);
        // Kept before the pen advances, as the place for combining characters that follow.
        lastPenX_ = penX_;
        penX_ += advance;
        return true;
    }

    // The ruby goes over the base: spread with equal gaps when narrower, centred when wider, and
    // drawn narrower where centring would leave the buffer.
    void StartRubyText(const GlyphToken& token) {
        if (!inRubyGroup_) return;
        inRubyText_ = true;
        const int32_t baseWidth = penX_ - rubyBaseStart_;
        rubyUnitWidth_ = style_.rubyCharWidth;
        const int32_t rubyWidth = token.rubyUnits * rubyUnitWidth_;
        rubyGap_ = 0;
        if (rubyWidth < baseWidth) {
            // One gap more than there are characters, so both ends get one too. Three characters
            // of two 8-pixel units over a base of 80 leave 32, which makes four gaps of 8; the
            // characters start at 8, 32 and 56.
            rubyGap_ = (baseWidth - rubyWidth) / (token.rubyCharacters + 1);
            rubyPen_ = rubyBaseStart_ + rubyGap_;
            return;
        }
        // Ruby 60 wide over a base of 40 starts 10 before the base and ends 10 after it.
        rubyPen_ = rubyBaseStart_ - (rubyWidth - baseWidth) / 2;
        if (rubyPen_ >= 0 && rubyPen_ + rubyWidth <= width_) return;
        rubyPen_ = std::max(rubyPen_, 0);
        // The right end is worked out from the uncut start, so clamping the left side does not
        // shift it. With the base at 5 and 40 wide, six units of 10 would span -5 to 55; the room
        // is 55 and the unit becomes 55 / 6 = 9.
        const int32_t room = std::min(width_, rubyBaseStart_ - (rubyWidth - baseWidth) / 2 + rubyWidth) - rubyPen_;
        const int32_t narrower = std::max(1, room / std::max(token.rubyUnits, 1));
        if (narrower >= rubyUnitWidth_) return;
        narrowRuby_ = platform::Font::Create(RubyFontRequest(params_, narrower));
        // Without the narrower font the regular one stays in use with its own unit width, so steps
        // and glyphs still match.
        if (!narrowRuby_) return;
        rubyFont_ = narrowRuby_.get();
        rubyUnitWidth_ = narrower;
    }

    // Ruby has its own pen, so the main text position is unaffected. A half-width character steps
    // one unit and others two, plus the gap chosen in StartRubyText.
    bool RubyCharacter(const GlyphToken& token) {
        const std::optional<platform::GlyphBitmap> glyph = Render(*rubyFont_, token.code);
        if (!glyph) return true;
        const platform::GlyphMetrics& m = glyph->metrics;
        const int32_t step = (token.halfWidth ? 1 : 2) * rubyUnitWidth_;
        const int32_t left = BoxLeft(m, rubyPen_, step);
        const int32_t top = BoxTop(m, lineTop_, rubyFont_->Metrics().ascent);
        // The width is passed as 0, so a ruby glyph that starts inside the buffer and reaches past
        // its right edge does not end the drawing.
        if (TooLarge(m.blackBoxWidth, m.blackBoxHeight) || Overflows(left, top, 0, m.blackBoxHeight)) return false;
        DrawGlyph(CoverageOf(*glyph, left, top), lineTop_, style_.rubySize, thickness_.pixels, thickness_.fraction);
        rubyPen_ += step + rubyGap_;
        return true;
    }

    // The picture is scaled to the main font's height and keeps its proportions: a 64 x 32 cell at
    // font height 40 becomes 80 x 40. It then moves, breaks and advances like a character, but
    // gets no underline or strike-out.
    bool Picture(const GlyphToken& token) {
        MergeImage source;
        // A picture that is not found is left out and the text continues; false is kept for the
        // size messages that end the drawing.
        if (!FindPicture(token, source)) return true;
        if (token.cell < 0 || token.cell >= source.cellCount) return true;
        const int32_t boxHeight = std::max(main_->Metrics().height, 1);
        const int32_t boxWidth =
            std::max(1, static_cast<int32_t>(static_cast<int64_t>(source.cellWidth) * boxHeight / source.height));
        if (TooLarge(boxWidth, boxHeight)) return false;
        MoveBeforeGlyph();
        BreakBefore(penX_ + boxWidth);
        if (Overflows(penX_, BaseTop(), boxWidth, boxHeight)) return false;
        const PicturePatch patch = SamplePicture(source, token.cell, penX_, BaseTop(), boxWidth, boxHeight);
        text_.LayPicture(patch);
        if (edgeOn_ && !style_.edgelessPictures)
            edges_.Raise(
                EdgeOf(patch.coverage, std::min(thickness_.pixels, kPictureEdgeLimit), 0, style_.edgeSecondForm),
                edgeColour_);
        penX_ += boxWidth;
        return true;
    }

    bool FindPicture(const GlyphToken& token, MergeImage& source) const {
        if (!token.memoryPicture) {
            if (DescribeHostSprite(token.picture, source)) return true;
            ShowErrorBox(SJ("スプ字読み込みに失敗しました。\n指定のスプライト") + std::to_string(token.picture) +
                         SJ("は読み込まれていません。"));
            return false;
        }
        const std::string name = "@EMOJI" + std::to_string(token.picture);
        const auto found = MemorySprites().find(name);
        if (found == MemorySprites().end()) {
            ShowErrorBox(SJ("スプ字読み込みに失敗しました。\nメモリ上のスプライト") + name +
                         SJ("は登録されていません。"));
            return false;
        }
        MemorySprite& sprite = found->second;
        // Points into the registered sprite's own pixels without copying them, so the sprite must
        // stay registered while the picture is sampled.
        source = {sprite.pixels.data(), sprite.stride,    sprite.cellWidth,
                  sprite.height,        sprite.cellCount, sprite.hasMask};
        return source.cellWidth > 0 && source.height > 0;
    }

    GlyphRgb RowColour(int32_t y, int32_t glyphRow, int32_t rowTop, int32_t charHeight) const {
        if (!style_.gradient) return textColour_;
        const int32_t lineHeight = std::max(params_.height, 1);
        switch (style_.gradientMode) {
            case GradientMode::kTwoTone:
                // The lower half starts at half the line height; ruby keeps the text colour
                // throughout.
                return !inRubyText_ && y - rowTop >= lineHeight / 2 ? gradientColour_ : textColour_;
            // Bands repeat every 33 hundredths of the line height. At height 50, rows 0..8 take
            // the gradient colour, rows 9..16 the text colour, and row 17 starts over.
            case GradientMode::kStripe: return (glyphRow * 100 / lineHeight) % 33 <= 16 ? gradientColour_ : textColour_;
            case GradientMode::kSmooth: break;
        }
        // The factor 0.8 stops the blend short of the full second colour: at line height 40, row
        // 20 gives 0.4 and row 39 gives 0.78. Small ruby is measured against the line height too,
        // so it shows just the start of the blend.
        const float t = std::clamp(
            static_cast<float>(y - rowTop) / static_cast<float>(std::max(lineHeight, charHeight)) * 0.8f, 0.0f, 1.0f);
        return Mix(textColour_, gradientColour_, t);
    }

    // The edge is derived from the same coverage as the glyph but goes to its own plane, so a
    // later glyph's edge cannot cover an earlier glyph.
    void DrawGlyph(const Coverage& coverage, int32_t rowTop, int32_t charHeight, int32_t edgePixels,
                   int32_t edgeFraction) {
        text_.Lay(coverage, [&](int32_t y, int32_t glyphRow) { return RowColour(y, glyphRow, rowTop, charHeight); });
        if (edgeOn_) edges_.Raise(EdgeOf(coverage, edgePixels, edgeFraction, style_.edgeSecondForm), edgeColour_);
    }

    // Underline and strike-out across the character's advance, in the text colour.
    void DrawLines(int32_t pen, int32_t advance) {
        const int32_t ascent = main_->Metrics().ascent;
        // One pixel per 24 of height, at least one: height 48 gives 2.
        const int32_t thickness = std::max(1, params_.height / 24);
        const int32_t dashWidth = static_cast<int32_t>(params_.width);
        auto drawn = [&](int32_t x) {
            // A dash and its gap together take half a character width. At width 20 the period is
            // 10, with remainders 0..5 drawn and 6..9 left open. Below a period of 1 the line is
            // solid, which also avoids dividing by zero.
            const int32_t period = dashWidth / 2;
            return !style_.dashedUnderline || period < 1 || x % period <= dashWidth / 4;
        };
        if (style_.underline) text_.Bar(pen, pen + advance, BaseTop() + ascent + 1, thickness, textColour_, drawn);
        // With ascent 30 the strike-out lies 20 rows below the base top.
        if (style_.strikeOut)
            text_.Bar(pen, pen + advance, BaseTop() + ascent - ascent / 3, thickness, textColour_,
                      [](int32_t) { return true; });
    }

    // Works in thousandths of a pixel and drops the fraction; the caps keep the result at 0 or 1.
    // With edges on, a thickness of 850 gives 950 and so 0, while 900 gives 1000 and so 1. With
    // edges off, 850 gives 1250 and so 1.
    int32_t ZReach() const {
        const double t = thickness_.thousandths;
        const double k = thickness_.thousandths > 800 ? 1.0 : 5.0 / 7.0;
        const double c = edgeOn_ ? 100 : 400, cap = edgeOn_ ? 1300 : 1600;
        return static_cast<int32_t>(std::min(std::floor(t * k) + c, cap) / 1000);
    }

    // A reference, so the parameters must outlive the pass. It and style_ stay declared ahead of
    // the members that are initialised from them.
    const GlyphParameters& params_;
    const GlyphStyle& style_;
    int32_t width_;
    int32_t height_;
    int32_t margin_;
    GlyphPlane text_;
    GlyphPlane edges_;
    EdgeThickness thickness_;
    std::unique_ptr<platform::Font> main_;
    std::unique_ptr<platform::Font> ruby_;
    std::unique_ptr<platform::Font> narrowRuby_;
    // Borrowed from ruby_ or narrowRuby_, which own the fonts; null when the style has no ruby.
    const platform::Font* rubyFont_ = nullptr;

    int32_t penX_;
    int32_t lineTop_;
    // The larger of two distances: with height 40, ruby size 10 and pitch 100 a line takes 50, and
    // with pitch 150 it takes 60. Ruby therefore cannot run into the line above through a small
    // pitch.
    int32_t lineAdvance_;
    int32_t lastPenX_ = 0;
    GlyphRgb textColour_;
    GlyphRgb edgeColour_;
    GlyphRgb gradientColour_;
    bool edgeOn_;
    bool moveEach_ = false;
    double eachAcross_ = 0;
    double eachDown_ = 0;
    bool inRubyGroup_ = false;
    bool inRubyText_ = false;
    int32_t rubyBaseStart_ = 0;
    int32_t rubyPen_ = 0;
    int32_t rubyGap_ = 0;
    int32_t rubyUnitWidth_ = 0;
};

}  // namespace

// Returns the margin twice, or zeros when the parameters cannot be parsed. The margin is also
// returned when there is no usable buffer or a font could not be created; nothing is drawn then.
std::pair<int32_t, int32_t> DrawGlyphText(uint8_t* buffer, int32_t width, int32_t height, const char* params) {
    const std::optional<GlyphParameters> parsed = ParseGlyphParameters(params);
    if (!parsed) return {0, 0};
    const int32_t margin = GlyphMargin(*parsed);
    if (buffer == nullptr || width < 1 || height < 1) return {margin, margin};
    const GlyphMarkup markup = ParseGlyphMarkup(parsed->text, parsed->style.utf8, parsed->style.ruby);
    // A markup error is shown, but the tokens that came with it are still drawn.
    if (!markup.error.empty()) platform::ShowMessageBox(markup.error, SJ("エラー"));
    GlyphPass pass(*parsed, width, height, margin);
    if (!pass.Ready()) return {margin, margin};
    // The result is not needed: when a message ends the run early, what was drawn up to then is
    // still laid into the buffer.
    pass.Run(markup.tokens);
    pass.CompositeInto(buffer);
    return {margin, margin};
}

}  // namespace zent::morrow
