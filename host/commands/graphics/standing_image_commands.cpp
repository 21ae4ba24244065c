// The three standing (character) images: loading, their alpha, removal and drawing order.
#include <string>

#include "host/commands/command_families.h"
#include "host/commands/picture_arguments.h"
#include "host/core/dispatch/dispatcher.h"
#include "host/core/engine/app_context.h"
#include "host/core/script/readers.h"
#include "host/graphics/composition/composition_state.h"
#include "host/graphics/picture_steps.h"
#include "host/graphics/surfaces/image_loader.h"

namespace zent {
namespace {

// Loads, fades, removes and orders the standing images. The commands read their arguments, change
// the scene's images or the drawing order, mark what changed and end by reading the effect
// argument and showing the result. The effect stands last in the script line, so the arguments
// before it must be consumed even when the position letter names nothing. The centres come from
// the screen geometry, which the humanpos command sets.
int CentreOf(int index) {
    const ScreenGeometry& s = Screen();
    return index == kStandingLeft ? s.quarter : index == kStandingCentre ? s.half : s.threeQuarters;
}

// Centred on its position, standing on the bottom edge of the screen.
void PlaceStandingImage(int index, const std::string& tag) {
    StandingImage& image = Scene().standing[static_cast<size_t>(index)];
    // Marks the old picture before its surface is replaced; the second mark below covers the new
    // one.
    MarkStandingImage(image);
    CopyTextBounded(image.tag, tag);
    LoadSurfaceImage(image.surface, tag);
    // Can only be worked out after loading, when the size is known. One cell's width counts, not
    // the whole picture's: centre 320 and a cell 200 wide give x = 220.
    image.x = CentreOf(index) - SurfaceCellWidth(image.surface) / 2;
    image.y = Screen().height - image.surface.desc.height;
    MarkStandingImage(image);
}

void RemoveStandingImage(StandingImage& image) {
    // Has to precede the release, while the image still has an area to mark.
    MarkStandingImage(image);
    SurfaceReleaseDIB(image.surface);
    image.tag[0] = '\0';
}

// A letter that names no position changes nothing, but its arguments are still read.
int CommandLd() {
    TakeTextWindowDownUnlessKept();
    const int index = StandingIndexOf(ReadPositionLetter());
    ExpectComma();
    const std::string tag = ReadStrExpr();
    if (index >= 0) PlaceStandingImage(index, tag);
    return ShowWithEffectArgument();
}

int CommandTal() {
    TakeTextWindowDownUnlessKept();
    const int index = StandingIndexOf(ReadPositionLetter());
    ExpectComma();
    const int32_t alpha = ClampAlpha(ReadIntExpr());
    if (index >= 0) {
        StandingImage& image = Scene().standing[static_cast<size_t>(index)];
        image.surface.alpha = alpha;
        MarkStandingImage(image);
    }
    return ShowWithEffectArgument();
}

int CommandCl() {
    TakeTextWindowDownUnlessKept();
    const char letter = ReadPositionLetter();
    // Stands for all images at once, so it is handled before the letter is looked up as a
    // position.
    if (letter == 'a') {
        for (StandingImage& image : Scene().standing) RemoveStandingImage(image);
    } else if (const int index = StandingIndexOf(letter); index >= 0) {
        RemoveStandingImage(Scene().standing[static_cast<size_t>(index)]);
    }
    return ShowWithEffectArgument();
}

int CommandHumanOrder() {
    Composition().humanOrder = ReadStrExpr();
    MarkWholeScreen();
    return ShowWithEffectArgument();
}

constexpr CommandRow kGameRows[] = {
    {"ld", CommandLd},
    {"tal", CommandTal},
    {"cl", CommandCl},
    {"humanorder", CommandHumanOrder},
};

}  // namespace

void RegisterStandingImageCommands() { RegisterCommands(CommandGroup::Game, kGameRows); }

}  // namespace zent
