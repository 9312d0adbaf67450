/*
 * Builds two designs in memory and writes them as files for the host test to load. One comes ready
 * made from sitePlan(); the other is put together by styles(), which adds its elements to a
 * Builder between the signature and the end of design. writeMadeDesigns() passes the bytes of each
 * through a new Builder, which writes the file.
 */
#include "tests/windows/made_designs.h"

#include "tests/builder/dgn_builder.h"
#include "tests/builder/site_plan.h"

namespace {

using namespace dgnbuild;

// The parameters run colour, weight, style, but symbology is filled in the opposite order.
Header in(int colour, int weight = 0, int style = 0)
{
    Header header;
    header.symbology = {style, weight, colour};
    return header;
}

// The eight line styles at two weights, an ellipse turned by 30 degrees, an arc swept
// clockwise, a filled triangle and texts in nine justifications turned by 45 degrees.
Bytes styles()
{
    Builder file;
    file.signature();
    for (int style = 0; style < 8; ++style) {
        // Rows go down by 400, from y = 4000 for style 0 to y = 1200 for style 7.
        const int32_t y = 4000 - 400 * style;
        file.line({0, y}, {3000, y}, in(1 + style, 0, style));
        file.line({3400, y}, {6400, y + 300}, in(1 + style, 4, style));
    }
    file.ellipse({.primary = 900, .secondary = 400, .rotation = angleUnits(30),
                  .centre = {1500, -1200}},
                 in(3, 2));
    // The negative sweep takes the arc from 180 degrees back to 60.
    file.arc({.start = angleUnits(180), .sweep = angleUnits(-120), .primary = 700, .secondary = 700,
              .centre = {4800, -1200}},
             in(5, 1));
    // The last point repeats the first to close the triangle.
    file.shape({{0, -3000}, {2000, -3000}, {1000, -2200}, {0, -3000}}, in(6));
    int justification = 0;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row, ++justification) {
            // The codes are not consecutive, so the running index looks them up: column 1, row 2
            // is index 5, which gives code 8 at (4200, -4400).
            const uint8_t codes[] = {0, 1, 2, 6, 7, 8, 12, 13, 14};
            file.text({.justification = codes[justification], .lengthMultiplier = 12000,
                       .heightMultiplier = 12000, .rotation = angleUnits(45),
                       .origin = {3000 + 1200 * column, -2600 - 900 * row},
                       .characters = "Ab"},
                      in(2 + justification % 6));
        }
    file.endOfDesign();
    return file.bytes();
}

}  // namespace

std::vector<std::filesystem::path> writeMadeDesigns(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    struct Made {
        const char* name;
        Bytes bytes;
    };
    const Made made[] = {{"made-site-plan.dgn", sitePlan()}, {"made-styles.dgn", styles()}};
    std::vector<std::filesystem::path> paths;
    for (const Made& design : made) {
        Builder file;
        file.raw(design.bytes);
        paths.push_back(folder / design.name);
        file.write(paths.back());
    }
    return paths;
}
