/*
 * Paints a pyramid level by level, row by row, through a single conversion. Each tile is written
 * to its file first, then compared byte for byte with an empty tile of the same size, and removed
 * again if they match. Empty tiles are painted once per size and remembered, and the tiles left
 * out are recorded as runs of indexes. The conversion holds the current frame, so tiles are
 * painted strictly one after another.
 */
#include "tools/dgnconv/catalogue/tile_painter.h"

#include <system_error>

#include "tools/dgnconv/catalogue/site_files.h"

namespace dgnconv::catalogue {

namespace fs = std::filesystem;

namespace {

// Holds the conversion and the plan by reference, so both must outlive it.
class Painter {
public:
    Painter(FileConversion& conversion, const PyramidPlan& plan, fs::path folder,
            PictureOptions picture)
        : conversion_(conversion), plan_(plan), folder_(std::move(folder)), picture_(picture)
    {
        picture_.exact = true;
        picture_.threads = 1;  // a tile is small; the batch runs designs side by side
    }

    std::optional<Failure> paint(const std::array<double, 4>& window, PictureSize size,
                                 const fs::path& file)
    {
        // The frame set here is what the following render paints, so nothing may reframe the
        // conversion between the two calls.
        if (auto failure = conversion_.frame(window, size))
            return failure;
        return conversion_.render(file, OutputFormat::png, picture_);
    }

    // The bytes of an empty tile of this size: a window beside the frame, where nothing is.
    std::optional<Failure> emptyTile(PictureSize size, std::string*& bytes)
    {
        // The returned pointer stays good while other sizes are added, because a std::map does not
        // move its entries.
        auto [found, added] = empty_.try_emplace({size.width, size.height});
        bytes = &found->second;
        if (!added)
            return std::nullopt;
        // The plan's width in design units. With originX and originY 0, width 1000 and scale 2
        // this is 500, and the window spans x -1500 to -1000 and y -500 to 0, two widths clear of
        // the origin.
        const double width = plan_.width / plan_.scale;
        const std::array<double, 4> beside{plan_.originX - 3 * width, plan_.originY - width,
                                           plan_.originX - 2 * width, plan_.originY};
        // Painted through a file like any other tile, so that the bytes compare; tiles/ must
        // therefore exist before the first call, which paintAll sees to.
        const fs::path file = folder_ / "tiles" / ".empty.png";
        if (auto failure = paint(beside, size, file))
            return failure;
        readWhole(file, *bytes);
        std::error_code ignored;
        fs::remove(file, ignored);
        return std::nullopt;
    }

    std::optional<Failure> paintAll(PaintedTiles& painted)
    {
        if (auto failure = siteStep([&] { fs::create_directories(folder_ / "tiles"); }))
            return failure;
        // What the page shows for an empty tile: one, in small.
        std::string* blank = nullptr;
        if (auto failure = emptyTile({2, 2}, blank))
            return failure;
        if (auto failure = writeWhole(folder_ / "tiles" / "blank.png", *blank, conversion_.temporaryHook()))
            return failure;

        painted = {};
        for (int32_t level = 0; level < plan_.levels; ++level) {
            if (auto failure = siteStep([&] { fs::create_directories(folder_ / "tiles" / std::to_string(level)); }))
                return failure;
            std::vector<int64_t>& runs = painted.blankRuns.emplace_back();
            // Counts kept and blank tiles alike, so a tile's index is row * columns + column
            // within its level.
            int64_t index = 0;
            for (int32_t row = 0; row < rows(plan_, level); ++row)
                for (int32_t column = 0; column < columns(plan_, level); ++column, ++index) {
                    const Tile tile = tileAt(plan_, level, column, row);
                    const fs::path file = folder_ / tilePath(level, column, row);
                    if (auto failure = paint(paintedWindow(tile), {tile.width, tile.height}, file))
                        return failure;
                    // Level 0 is tested first, so the thumbnail stays even when it shows only
                    // background.
                    if (level == 0 || !isEmpty(file, {tile.width, tile.height})) {
                        ++painted.kept;
                        continue;
                    }
                    if (auto failure = siteStep([&] { fs::remove(file); }))
                        return failure;
                    ++painted.blank;
                    // `runs` holds pairs, so the last two entries are the current run's first
                    // index and count. Blank tiles 3, 4 and 7 give [3, 1], then [3, 2] as 3 + 1 is
                    // 4, then [3, 2, 7, 1] as 3 + 2 is not 7.
                    if (!runs.empty() && runs[runs.size() - 2] + runs.back() == index)
                        ++runs.back();
                    else
                        runs.insert(runs.end(), {index, 1});
                }
        }
        return std::nullopt;
    }

private:
    // Any failure here answers no, so a tile that cannot be compared is kept rather than removed.
    // The sizes are compared first, which spares reading most tiles that differ.
    bool isEmpty(const fs::path& file, PictureSize size)
    {
        std::string* empty = nullptr;
        if (emptyTile(size, empty))
            return false;
        std::error_code error;
        if (fs::file_size(file, error) != empty->size() || error)
            return false;
        std::string bytes;
        return readWhole(file, bytes) && bytes == *empty;
    }

    FileConversion& conversion_;
    const PyramidPlan& plan_;
    fs::path folder_;
    PictureOptions picture_;
    std::map<std::pair<int32_t, int32_t>, std::string> empty_;
};

}  // namespace

std::string tilePath(int32_t level, int32_t column, int32_t row)
{
    // The level's folder must match the one paintAll creates before painting into it.
    return "tiles/" + std::to_string(level) + "/" + std::to_string(column) + "_" +
           std::to_string(row) + ".png";
}

std::array<double, 4> paintedWindow(const Tile& tile)
{
    // Half a pixel in design units: a window from 0 to 100 painted 50 pixels wide has pixels of 2
    // units, so it becomes 1 to 99, the centres of the first and last pixel.
    const double halfX = (tile.window[2] - tile.window[0]) / tile.width / 2;
    const double halfY = (tile.window[3] - tile.window[1]) / tile.height / 2;
    return {tile.window[0] + halfX, tile.window[1] + halfY, tile.window[2] - halfX,
            tile.window[3] - halfY};
}

std::optional<Failure> paintTiles(FileConversion& conversion, const PyramidPlan& plan,
                                  const fs::path& folder, PictureOptions picture,
                                  PaintedTiles& painted)
{
    return Painter(conversion, plan, folder, picture).paintAll(painted);
}

}  // namespace dgnconv::catalogue
