// Designs converted through the built module into a drawing of the real vector kernel and read
// back object by object: real files written by other programs (all 3D), and a 2D design of
// every kind from the builder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "interface/results.h"
#include "kernels/vector_kernel.h"
#include "tests/builder/dgn_builder.h"
#include "tests/e2e/loaded_module.h"
#include "toolkit/host/module.h"
#include "toolkit/host/session.h"
#include "toolkit/vkx/drawing_access.h"

namespace fs = std::filesystem;

namespace {

const fs::path kSamples = DGN_SAMPLES_DIR;
const fs::path kDesigns = DGN_DESIGNS_DIR;

// A drawing the test owns, filled by fltInfo and read back through the host extensions.
class SampleDrawing {
public:
    SampleDrawing() { vkInitHandle(&handle_); }
    ~SampleDrawing() { vkFreeHandle(&handle_); }
    SampleDrawing(const SampleDrawing&) = delete;
    SampleDrawing& operator=(const SampleDrawing&) = delete;

    VectorHandle* handle() { return &handle_; }

    std::vector<VkxObjectInfo> objects() const
    {
        VkxDrawingInfo info{};
        EXPECT_EQ(vkxGetDrawingInfo(&handle_, &info), VK_SUCCESS);
        std::vector<VkxObjectInfo> objects(static_cast<size_t>(info.objectCount));
        for (int32_t i = 0; i < info.objectCount; ++i) {
            VkxObjectInfo& object = objects[static_cast<size_t>(i)];
            EXPECT_EQ(vkxGetObject(&handle_, i, &object), VK_SUCCESS);
            // The points may be this thread's copy, valid until the next vkxGetObject.
            points_.emplace_back(object.points, object.points + object.pointCount);
            object.points = points_.back().data();
        }
        return objects;
    }

private:
    VectorHandle handle_{};
    mutable std::deque<std::vector<VectorPoint>> points_;
};

class TranslatedObjects : public ::testing::Test {
protected:
    // Converts a sample into `drawing` with fltInfo; skips when the samples are absent.
    void convert(const char* name, SampleDrawing& drawing, const fs::path& folder = kSamples)
    {
        const fs::path path = folder / name;
        if (!fs::exists(path))
            GTEST_SKIP() << "design file " << path << " not found";
        convertFile(path, drawing);
    }

    void convertFile(const fs::path& path, SampleDrawing& drawing)
    {
        dgnhost::Session session(module(), path);
        const dgnhost::InfoResult result = session.info({.drawing = drawing.handle()});
        ASSERT_EQ(result.code, FLT_SUCCESS) << path;
    }

    static std::map<int32_t, int> countByKind(const std::vector<VkxObjectInfo>& objects)
    {
        std::map<int32_t, int> counts;
        for (const VkxObjectInfo& object : objects)
            ++counts[object.kind];
        return counts;
    }
};

// Many deleted elements and application elements around one live line, in colour 2.
TEST_F(TranslatedObjects, SingleLiveLineOfX)
{
    SampleDrawing drawing;
    convert("x.dgn", drawing);
    if (IsSkipped() || HasFatalFailure())
        return;
    const auto objects = drawing.objects();
    ASSERT_EQ(objects.size(), 1u);
    const VkxObjectInfo& line = objects[0];
    EXPECT_EQ(line.kind, VK_OBJECT_LINE);
    ASSERT_EQ(line.pointCount, 2);
    EXPECT_EQ(line.points[0].x, 71525.0);
    EXPECT_EQ(line.points[0].y, 52193.0);
    EXPECT_EQ(line.points[0].z, 0.0);
    EXPECT_EQ(line.points[1].x, 104652.0);
    EXPECT_EQ(line.points[1].y, 71139.0);
    EXPECT_EQ(line.points[1].z, 0.0);
    EXPECT_EQ(line.pen.colour, 0x00FF00u);
    EXPECT_STREQ(line.layerName, "0");
}

// A 3D design with every kind but shapes, all in colour 3; the texts carry attribute linkage.
TEST_F(TranslatedObjects, EveryKindOfOut)
{
    SampleDrawing drawing;
    convert("out.dgn", drawing);
    if (IsSkipped() || HasFatalFailure())
        return;
    const auto objects = drawing.objects();
    EXPECT_EQ(countByKind(objects),
              (std::map<int32_t, int>{{VK_OBJECT_LINE, 1}, {VK_OBJECT_POLYLINE, 4},
                                      {VK_OBJECT_POLYGON, 1}, {VK_OBJECT_ELLIPSE, 1},
                                      {VK_OBJECT_TEXT, 3}}))
        << "its arc, of axes 2000 and 1000, is a polyline through the half ellipse; its complex "
           "shape of two line strings one polygon";
    for (const VkxObjectInfo& object : objects) {
        EXPECT_EQ(object.pen.colour, 0x0000FFu) << "kind " << object.kind;
        if (object.kind == VK_OBJECT_POLYGON) {
            // Filled as GDAL fills it: its header's fill linkage names colour 7, cyan.
            EXPECT_EQ(object.brush.style, VK_BRUSH_SOLID);
            EXPECT_EQ(object.brush.colour, 0xFFFF00u);
            EXPECT_EQ(object.pointCount, 6);
        }
        if (object.kind == VK_OBJECT_TEXT) {
            EXPECT_GT(object.textLength, 0);
            EXPECT_STREQ(object.fontFace, "Arial");
        }
    }
}

// Two solids whose components are four shapes and eight lines, all in colour 17, which the
// design's own colour table makes red 0, green 120, blue 255 (the default table has black
// there). No shape carries a fill linkage: all are hollow.
TEST_F(TranslatedObjects, ColoursOfE4ComeFromItsOwnTable)
{
    SampleDrawing drawing;
    convert("e4.dgn", drawing);
    if (IsSkipped() || HasFatalFailure())
        return;
    const auto objects = drawing.objects();
    EXPECT_EQ(countByKind(objects),
              (std::map<int32_t, int>{{VK_OBJECT_LINE, 8}, {VK_OBJECT_POLYGON, 4}}));
    for (const VkxObjectInfo& object : objects) {
        EXPECT_EQ(object.pen.colour, 0xFF7800u) << "kind " << object.kind;
        if (object.kind == VK_OBJECT_POLYGON) {
            EXPECT_EQ(object.brush.style, VK_BRUSH_HOLLOW);
            EXPECT_EQ(object.brush.colour, 0u);
        }
    }
}

// A real 2D sheet with its own colour table, fill linkages and rotated arcs: 58 of its 64
// closed elements are filled, its sheet border (colour 0, no linkage) is not, and every arc,
// started from its rotated axis, lies on the sheet.
TEST_F(TranslatedObjects, Samp27IsASheetWithFilledAreasAndArcsOnIt)
{
    SampleDrawing drawing;
    convert("samp27.dgn", drawing, kDesigns);
    if (IsSkipped() || HasFatalFailure())
        return;
    const auto objects = drawing.objects();
    EXPECT_EQ(countByKind(objects),
              (std::map<int32_t, int>{{VK_OBJECT_LINE, 176}, {VK_OBJECT_POLYLINE, 465},
                                      {VK_OBJECT_POLYGON, 62}, {VK_OBJECT_ELLIPSE, 2},
                                      {VK_OBJECT_ARC, 13}, {VK_OBJECT_TEXT, 101}}))
        << "two of its arcs have axes a last bit apart: circular all the same";
    const VkxObjectInfo* border = nullptr;
    std::map<int32_t, int> brushes;
    for (const VkxObjectInfo& object : objects) {
        if (object.kind != VK_OBJECT_POLYGON && object.kind != VK_OBJECT_ELLIPSE)
            continue;
        ++brushes[object.brush.style];
        if (border == nullptr ||
            object.boundsMaxX - object.boundsMinX > border->boundsMaxX - border->boundsMinX)
            border = &object;
    }
    EXPECT_EQ(brushes, (std::map<int32_t, int>{{VK_BRUSH_SOLID, 58}, {VK_BRUSH_HOLLOW, 6}}));
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->boundsMaxX - border->boundsMinX, 26929.0);
    EXPECT_EQ(border->brush.style, VK_BRUSH_HOLLOW);
    EXPECT_EQ(border->pen.colour, 0xFFFFFFu) << "colour 0 is its own, white in this table";

    std::map<uint32_t, int> colours;
    for (const VkxObjectInfo& object : objects) {
        ++colours[object.pen.colour];
        if (object.kind != VK_OBJECT_ARC)
            continue;
        SCOPED_TRACE("arc at " + std::to_string(object.angles[0]));
        EXPECT_LE(std::fabs(object.angles[1]), 360.0);
        EXPECT_GE(object.boundsMinX, border->boundsMinX);
        EXPECT_LE(object.boundsMaxX, border->boundsMaxX);
        EXPECT_GE(object.boundsMinY, border->boundsMinY);
        EXPECT_LE(object.boundsMaxY, border->boundsMaxY);
    }
    // At their true size every text starts on the sheet, inside its border, and none reaches
    // out of it by more than a fortieth of the sheet, as the kernel bounds a text (its
    // character width times its characters, more than narrow glyphs cover). Three times too
    // tall, the title ran off the sheet by a third of it.
    const double widthOfSheet = border->boundsMaxX - border->boundsMinX;
    const double slack = widthOfSheet / 40;
    int texts = 0;
    for (const VkxObjectInfo& object : objects) {
        if (object.kind != VK_OBJECT_TEXT)
            continue;
        ++texts;
        SCOPED_TRACE(std::string("text ") + object.text);
        EXPECT_GE(object.centre.x, border->boundsMinX);
        EXPECT_LE(object.centre.x, border->boundsMaxX);
        EXPECT_GE(object.centre.y, border->boundsMinY);
        EXPECT_LE(object.centre.y, border->boundsMaxY);
        EXPECT_GE(object.boundsMinX, border->boundsMinX - slack);
        EXPECT_LE(object.boundsMaxX, border->boundsMaxX + slack);
        EXPECT_GE(object.boundsMinY, border->boundsMinY - slack);
        EXPECT_LE(object.boundsMaxY, border->boundsMaxY + slack);
    }
    EXPECT_EQ(texts, 101);

    // Yellow, red, white, green and orange, as the design's table gives its colours.
    EXPECT_EQ(colours, (std::map<uint32_t, int>{{0x00FFFF, 535}, {0x0000FF, 209},
                                                {0xFFFFFF, 59}, {0x00FF00, 14}, {0x007FFF, 2}}));
}

// The file's words, read here on their own: little-endian 16-bit words, and a placement's
// stored range (six 32-bit integers high word first, each with its top bit flipped).
uint16_t wordAt(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

double rangeAt(const std::vector<uint8_t>& b, size_t at)
{
    const uint32_t v = (static_cast<uint32_t>(wordAt(b, at)) << 16 | wordAt(b, at + 2)) ^ 0x80000000u;
    return static_cast<double>(static_cast<int32_t>(v));
}

struct StoredElement {
    int type;
    bool deleted;
    std::vector<uint8_t> bytes;
};

std::vector<StoredElement> elementsOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    std::vector<StoredElement> elements;
    for (size_t at = 0; at + 4 <= file.size() && (wordAt(file, at) & 0x7F00) != 0x7F00;) {
        const size_t length = wordAt(file, at + 2) * 2u + 4u;
        elements.push_back({(wordAt(file, at) >> 8) & 0x7F, (wordAt(file, at) & 0x8000) != 0,
                            std::vector<uint8_t>(file.begin() + static_cast<long>(at),
                                                 file.begin() + static_cast<long>(at + length))});
        at += length;
    }
    return elements;
}

// The real 3D map's 16 shared-cell definitions draw nothing where they are stored, and each of
// its 485 placements draws its definition where the file's own range for the placement says it
// lies: the box of every placement drawn of lines and circles is its stored range, to a unit.
TEST_F(TranslatedObjects, Samp7DrawsEachSharedCellWhereItsPlacementsRangeSays)
{
    SampleDrawing drawing;
    convert("samp7.dgn", drawing, kDesigns);
    if (IsSkipped() || HasFatalFailure())
        return;
    const auto objects = drawing.objects();
    const auto elements = elementsOf(kDesigns / "samp7.dgn");

    // Objects in file order: one for each graphic element (a curve of six vertices or more),
    // a placement's from its definition's elements; a definition's own elements none. A
    // complex chain or shape is one object with the components its word count frames.
    auto drawn = [](const StoredElement& e) {
        switch (e.type) {
        case 3: case 4: case 6: case 12: case 14: case 15: case 16: case 17: case 21: return 1;
        case 11: return static_cast<int16_t>(wordAt(e.bytes, 36)) >= 6 ? 1 : 0;
        default: return 0;
        }
    };
    // The elements after a complex header that are its components (every one of samp7's
    // complex elements fills its count exactly).
    auto components = [&](size_t i) {
        const StoredElement& e = elements[i];
        if (e.type != 12 && e.type != 14)
            return size_t{0};
        size_t words = (e.bytes.size() - 38) / 2, count = 0;
        while (words < wordAt(e.bytes, 36))
            words += elements[i + ++count].bytes.size() / 2;
        EXPECT_EQ(words, wordAt(e.bytes, 36)) << "complex element " << i;
        return count;
    };
    std::map<std::string, int> definitions;  // objects each definition draws
    size_t next = 0;
    int placements = 0, checked = 0;
    for (size_t i = 0; i < elements.size(); ++i) {
        const StoredElement& e = elements[i];
        if (e.deleted)
            continue;
        if (e.type == 34) {
            const std::string name(reinterpret_cast<const char*>(&e.bytes[164]));
            size_t words = (e.bytes.size() - 38) / 2;
            int count = 0;
            while (words < wordAt(e.bytes, 36)) {
                const StoredElement& part = elements[++i];
                words += part.bytes.size() / 2;
                count += part.deleted ? 0 : drawn(part);
                for (size_t k = part.deleted ? 0 : components(i); k > 0; --k)
                    words += elements[++i].bytes.size() / 2;
            }
            EXPECT_EQ(words, wordAt(e.bytes, 36)) << name;
            definitions[name] = count;
            continue;
        }
        if (e.type != 35) {
            next += static_cast<size_t>(drawn(e));
            i += components(i);
            continue;
        }
        ++placements;
        const std::string name(reinterpret_cast<const char*>(&e.bytes[164]));
        ASSERT_TRUE(definitions.count(name)) << name;
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        bool box = true;
        for (int k = 0; k < definitions[name]; ++k, ++next) {
            ASSERT_LT(next, objects.size());
            const VkxObjectInfo& o = objects[next];
            box = box && o.kind != VK_OBJECT_TEXT && o.kind != VK_OBJECT_ARC &&
                  (o.kind != VK_OBJECT_ELLIPSE || o.radii[0] == o.radii[1]);
            minX = std::min(minX, o.boundsMinX), maxX = std::max(maxX, o.boundsMaxX);
            minY = std::min(minY, o.boundsMinY), maxY = std::max(maxY, o.boundsMaxY);
        }
        if (!box || definitions[name] == 0)
            continue;
        ++checked;
        SCOPED_TRACE("placement of " + name + ", element " + std::to_string(i));
        EXPECT_NEAR(minX, rangeAt(e.bytes, 4), 1.0);
        EXPECT_NEAR(minY, rangeAt(e.bytes, 8), 1.0);
        EXPECT_NEAR(maxX, rangeAt(e.bytes, 16), 1.0);
        EXPECT_NEAR(maxY, rangeAt(e.bytes, 20), 1.0);
    }
    EXPECT_EQ(definitions.size(), 16u);
    EXPECT_EQ(placements, 485);
    EXPECT_EQ(next, objects.size()) << "every object accounted for";
    EXPECT_EQ(checked, 378) << "its complex shapes of arcs are polygons: their boxes are checked too";
}

// The 2D layouts, which none of the real files holds, through the real kernel.
TEST_F(TranslatedObjects, TwoDimensionalDesignOfEveryKind)
{
    const std::vector<dgnbuild::IntPoint> triangle = {{0, 0}, {400, 0}, {200, 300}};
    dgnbuild::Builder file;
    file.signature()
        .line({-5, 70000}, {100, 200}, {.symbology = {.colour = 2}})
        .lineString(triangle, {.linkage = dgnbuild::Bytes(8, 0)})
        .shape({{0, 0}, {10, 0}, {10, 10}, {0, 0}}, {.properties = 0x8000})
        .curve({{-100, 0}, {0, 100}, {100, 0}, {200, 100}, {300, 0}, {400, 100}})
        .bsplinePoles(triangle)
        .ellipse({.primary = 30, .secondary = 20, .rotation = 4500000, .centre = {50.5, 60}})
        .arc({.start = 16380000, .sweep = 32400000, .primary = 4, .secondary = 4,
              .centre = {-7, 8}})
        .text({.justification = 7, .lengthMultiplier = 1000, .heightMultiplier = 1500,
               .rotation = 32400000, .origin = {300, 400}, .characters = "odd"})
        .endOfDesign();
    const fs::path path =
        fs::temp_directory_path() / ("dgn-e2e-objects-" + std::to_string(getpid()) + ".dgn");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.bytes().data()),
               static_cast<std::streamsize>(file.size()));
    SampleDrawing drawing;
    convertFile(path, drawing);
    fs::remove(path);
    if (HasFatalFailure())
        return;

    const auto objects = drawing.objects();
    std::vector<int32_t> kinds;
    for (const VkxObjectInfo& object : objects)
        kinds.push_back(object.kind);
    ASSERT_EQ(kinds, (std::vector<int32_t>{VK_OBJECT_LINE, VK_OBJECT_POLYLINE, VK_OBJECT_POLYGON,
                                           VK_OBJECT_POLYLINE, VK_OBJECT_POLYLINE,
                                           VK_OBJECT_ELLIPSE, VK_OBJECT_ARC, VK_OBJECT_TEXT}));

    const VkxObjectInfo& line = objects[0];
    ASSERT_EQ(line.pointCount, 2);
    EXPECT_EQ(line.points[0].x, -5.0);
    EXPECT_EQ(line.points[0].y, 70000.0);
    EXPECT_EQ(line.points[1].x, 100.0);
    EXPECT_EQ(line.pen.colour, 0x00FF00u);

    ASSERT_EQ(objects[1].pointCount, 3);
    EXPECT_EQ(objects[1].points[2].y, 300.0);
    EXPECT_EQ(objects[2].pointCount, 4);
    EXPECT_EQ(objects[2].brush.style, VK_BRUSH_HOLLOW);

    // The curve starts at its third vertex, ends at its last but two, smoothly between.
    const VkxObjectInfo& curve = objects[3];
    ASSERT_GT(curve.pointCount, 10);
    EXPECT_EQ(curve.points[0].x, 100.0);
    EXPECT_EQ(curve.points[0].y, 0.0);
    EXPECT_EQ(curve.points[curve.pointCount - 1].x, 200.0);
    EXPECT_EQ(curve.points[curve.pointCount - 1].y, 100.0);

    const VkxObjectInfo& ellipse = objects[5];
    EXPECT_EQ(ellipse.centre.x, 50.5);
    EXPECT_EQ(ellipse.radii[0], 30.0);
    EXPECT_EQ(ellipse.radii[1], 20.0);
    EXPECT_EQ(ellipse.rotation.angles[2], 12.5) << "turned by its own rotation";

    const VkxObjectInfo& arc = objects[6];
    EXPECT_EQ(arc.centre.x, -7.0);
    EXPECT_EQ(arc.radii[0], 4.0);
    EXPECT_EQ(arc.angles[0], 45.5);
    EXPECT_EQ(arc.angles[1], 90.0);

    const VkxObjectInfo& text = objects[7];
    EXPECT_STREQ(text.text, "odd");
    EXPECT_EQ(text.alignment, VK_ALIGN_LEFT + VK_ALIGN_BOTTOM);
    EXPECT_EQ(text.width, 6.0);
    EXPECT_EQ(text.height, 9.0);
    EXPECT_EQ(text.centre.x, 300.0);
    EXPECT_EQ(text.centre.y, 400.0);
    EXPECT_STREQ(text.fontFace, "Arial");
    EXPECT_EQ(text.rotation.angles[2], 90.0);
}

}  // namespace
