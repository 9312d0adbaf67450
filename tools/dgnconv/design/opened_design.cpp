/*
 * Holds a design's input, conversion, header and coordinate frame together. The conversion is
 * built on the prepared input, and the header and frame are filled only when neither has failed.
 * The two warnings compare a picture's options with what the drawing holds, and stay empty when
 * that cannot be read.
 */
#include "tools/dgnconv/design/opened_design.h"

#include "kernels/vector_kernel.h"
#include "toolkit/vkx/drawing_access.h"
#include "tools/dgnconv/base/values.h"
#include "tools/dgnconv/design/drawing_reader.h"
#include "tools/dgnconv/design/report.h"

namespace dgnconv {

// Members are built in the order the class declares them, so input_ is ready before conversion_
// takes it and is destroyed after it.
OpenedDesign::OpenedDesign(const dgnhost::Module& module, const std::filesystem::path& file,
                           Units units, TemporaryHook announce)
    : input_(file), conversion_(module, input_, std::move(announce))
{
    if (failure())
        return;
    header_ = readDesignHeader(conversion_.held());
    frame_ = CoordinateFrame::of(header_, units);
}

const std::optional<Failure>& OpenedDesign::failure() const
{
    return input_.failure() ? input_.failure() : conversion_.failure();
}

PictureOptions OpenedDesign::inDesignUnits(PictureOptions picture) const
{
    if (picture.window)
        picture.window = frame_.boxToDesign(*picture.window);
    return picture;
}

int64_t OpenedDesign::objects() const
{
    VkxDrawingInfo drawing{};
    if (vkxGetDrawingInfo(conversion_.drawing(), &drawing) != VK_SUCCESS)
        return -1;
    return drawing.objectCount;
}

std::string OpenedDesign::windowWarning(const PictureOptions& picture) const
{
    if (!picture.window)
        return "";
    VkxDrawingInfo drawing{};
    if (vkxGetDrawingInfo(conversion_.drawing(), &drawing) != VK_SUCCESS || drawing.empty)
        return "";
    const auto& window = *picture.window;
    // Boxes that only touch count as overlapping. The drawing's bounds are in design units, so the
    // window must have been through inDesignUnits() first.
    if (window[0] <= drawing.maxX && window[2] >= drawing.minX && window[1] <= drawing.maxY &&
        window[3] >= drawing.minY)
        return "";
    const Extents extents = frame_.extents({false, drawing.minX, drawing.minY, drawing.maxX, drawing.maxY});
    return conversion_.file().string() + ": warning: --window shows nothing of the drawing, "
           "which lies within (" + numberText(extents.minX) + ", " + numberText(extents.minY) +
           ") to (" + numberText(extents.maxX) + ", " + numberText(extents.maxY) + ") " +
           frame_.label() + "\n";
}

std::string OpenedDesign::levelsWarning(const PictureOptions& picture) const
{
    if (!picture.shownLevels)
        return "";
    std::optional<LevelCounts> levels;
    if (levelsOf(conversion_.drawing(), levels) || !levels || levels->empty())
        return "";
    LevelSet used = 0;
    // One bit per level: objects on levels 3 and 5 set bits 3 and 5, so showing only level 4
    // shares no bit and gives the warning.
    for (const LevelCount& level : *levels)
        used |= LevelSet{1} << level.level;
    if ((used & *picture.shownLevels) != 0)
        return "";
    return conversion_.file().string() + ": warning: the levels shown (--levels, --hide-levels) "
           "hold nothing of the drawing, whose objects are on levels " + levelsText(used) + "\n";
}

}  // namespace dgnconv
