// Shared cells through whole conversions: definitions (type 34) make no objects of their own;
// placements (type 35) draw their definition's elements moved, scaled and turned.
#include <cmath>
#include <numbers>

#include "interface/results.h"
#include "tests/unit/translator_fixture.h"

using namespace translator_test;
using dgnbuild::Builder;
using dgnbuild::Dimension;
using dgnbuild::SharedCell;
using recording::callsNamed;
using recording::countOf;

namespace {

// Turned by `degrees` and scaled by `scale`, seen from above; z kept.
std::array<double, 9> turnAndScale(double degrees, double scale)
{
    const double a = degrees * std::numbers::pi / 180;
    return {scale * std::cos(a), -scale * std::sin(a), 0, scale * std::sin(a), scale * std::cos(a), 0,
            0, 0, scale};
}

std::string warningKind(const Call& warning)
{
    const auto& kind = warning.records.at(0);
    return std::string(kind.begin(), kind.end());
}

class SharedCells : public TranslatorTest {
protected:
    // Converts the design and gives the objects added, in order.
    std::vector<const Call*> run(const Builder& file)
    {
        EXPECT_EQ(convert(file), FLT_SUCCESS);
        return objects();
    }

    // A group of a line along x, an arc, a text and an ellipse, in the given layout.
    static Builder group(Dimension dimension)
    {
        Builder parts(dimension);
        parts.line({0, 0}, {10, 0}, {.symbology = {.colour = 3}})
            .arc({.start = 0, .sweep = 32400000, .primary = 5, .secondary = 5, .centre = {0, 0}})
            .text({.lengthMultiplier = 1000, .heightMultiplier = 2000, .origin = {1, 1},
                   .characters = "T"})
            .ellipse({.primary = 4, .secondary = 2, .centre = {10, 0}});
        return parts;
    }
};

TEST_F(SharedCells, ADefinitionWithoutPlacementsDrawsNothing)
{
    for (Dimension dimension : {Dimension::Two, Dimension::Three}) {
        restart();
        Builder file(dimension);
        file.signature()
            .sharedCellDefinition({.name = "TREE"}, group(dimension))
            .line({5, 5}, {6, 6})
            .endOfDesign();
        const auto drawn = run(file);
        ASSERT_EQ(drawn.size(), 1u) << "only the line after the definition";
        EXPECT_EQ(drawn[0]->arg(2), VK_OBJECT_LINE);
        EXPECT_EQ(added<LineDescriptor>(drawn[0]).start.x, 5.0);
    }
}

// Every element of the group lands where the placement's origin and matrix put it: points
// mapped, sizes scaled, angles turned.
TEST_F(SharedCells, APlacementDrawsItsDefinitionScaledAndTurned)
{
    for (Dimension dimension : {Dimension::Two, Dimension::Three}) {
        restart();
        Builder file(dimension);
        file.signature()
            .sharedCellDefinition({.name = "SYMBOL"}, group(dimension))
            .sharedCell({.name = "SYMBOL", .matrix = turnAndScale(90, 3), .origin = {1000, 2000, 7}})
            .endOfDesign();
        const auto drawn = run(file);
        ASSERT_EQ(drawn.size(), 4u);
        const auto line = added<LineDescriptor>(drawn[0]);
        EXPECT_DOUBLE_EQ(line.start.x, 1000.0);
        EXPECT_DOUBLE_EQ(line.start.y, 2000.0);
        EXPECT_NEAR(line.end.x, 1000.0, 1e-9);
        EXPECT_DOUBLE_EQ(line.end.y, 2030.0);
        EXPECT_EQ(line.start.z, dimension == Dimension::Three ? 7.0 : 0.0);
        EXPECT_EQ(line.pen.colour, 0x0000FFu) << "its own symbology";

        const auto arc = added<ArcDescriptor>(drawn[1]);
        EXPECT_DOUBLE_EQ(arc.centre.x, 1000.0);
        EXPECT_DOUBLE_EQ(arc.radius, 15.0);
        EXPECT_DOUBLE_EQ(arc.startAngle, 90.0);
        EXPECT_DOUBLE_EQ(arc.sweepAngle, 90.0);

        const auto text = added<TextDescriptor>(drawn[2]);
        EXPECT_DOUBLE_EQ(text.origin.x, 997.0);
        EXPECT_DOUBLE_EQ(text.origin.y, 2003.0);
        EXPECT_DOUBLE_EQ(text.height, 36.0);
        EXPECT_DOUBLE_EQ(text.width, 18.0);

        const auto ellipse = added<EllipseDescriptor>(drawn[3]);
        EXPECT_NEAR(ellipse.centre.x, 1000.0, 1e-9);
        EXPECT_DOUBLE_EQ(ellipse.centre.y, 2030.0);
        EXPECT_DOUBLE_EQ(ellipse.primaryRadius, 12.0);
        EXPECT_DOUBLE_EQ(ellipse.secondaryRadius, 6.0);

        // The text and the ellipse are turned by the placement's quarter turn about their own
        // placed points.
        const auto turns = callsNamed("vkRotateObject");
        ASSERT_EQ(turns.size(), 2u);
        for (const Call* turn : turns)
            EXPECT_DOUBLE_EQ(turn->recordAs<VectorRotation>(0).angles[2], 90.0);
        EXPECT_DOUBLE_EQ(turns[0]->recordAs<VectorPoint>(2).x, 997.0);
        EXPECT_DOUBLE_EQ(turns[1]->recordAs<VectorPoint>(2).y, 2030.0);
    }
}

// A mirror reverses an arc: seen in the design it runs the other way from the mirrored start.
TEST_F(SharedCells, AMirroringPlacementReversesArcs)
{
    Builder parts;
    parts.arc({.start = 0, .sweep = 9000000, .primary = 5, .secondary = 5});
    Builder file;
    file.signature()
        .sharedCellDefinition({.name = "M"}, parts)
        .sharedCell({.name = "M", .matrix = {-1, 0, 0, 0, 1, 0, 0, 0, 1}})
        .endOfDesign();
    const auto drawn = run(file);
    ASSERT_EQ(drawn.size(), 1u);
    const auto arc = added<ArcDescriptor>(drawn[0]);
    EXPECT_DOUBLE_EQ(arc.startAngle, 180.0);
    EXPECT_DOUBLE_EQ(arc.sweepAngle, -25.0);
}

// What a placement cannot draw it leaves out, and the conversion goes on to the next element.
TEST_F(SharedCells, PlacementsOfNoUsableDefinitionDrawNothing)
{
    Builder line;
    line.line({0, 0}, {1, 1});
    Builder lines;
    lines.line({0, 0}, {1, 1}).line({2, 2}, {3, 3});
    const SharedCell cell{.name = "CELL"};
    const struct {
        const char* name;
        Builder file;
    } cases[] = {
        {"no definition of that name",
         Builder().signature().sharedCellDefinition({.name = "OTHER"}, line).sharedCell(cell)},
        {"a name differing in case",
         Builder().signature().sharedCellDefinition({.name = "cell"}, line).sharedCell(cell)},
        {"a definition whose count passes its elements",
         Builder().signature().sharedCellDefinition(cell, line, 200).sharedCell(cell)},
        {"a definition whose count ends inside an element",
         Builder().signature().sharedCellDefinition(cell, lines, 45 + 26 + 2).sharedCell(cell)},
        {"a definition too short for its name",
         Builder().signature().element(dgnbuild::kSharedCellDefinition, Bytes(100, 0)).sharedCell(cell)},
        {"a placement too short for its name",
         Builder().signature().sharedCellDefinition(cell, line).element(dgnbuild::kSharedCell, Bytes(120, 0))},
    };
    for (const auto& c : cases) {
        restart();
        Builder file = c.file;
        file.line({40, 40}, {41, 41}).endOfDesign();
        const auto drawn = run(file);
        ASSERT_EQ(drawn.size(), 1u) << c.name;
        EXPECT_EQ(added<LineDescriptor>(drawn[0]).start.x, 40.0) << c.name;
    }
}

// A definition's elements end at its count: the element after them is the design's own, and
// one that is not complex ends a definition short (which then draws nothing).
TEST_F(SharedCells, TheCountAndTheComplexBitBoundADefinition)
{
    Builder parts;
    parts.line({0, 0}, {1, 1});
    Builder file;
    file.signature()
        .sharedCellDefinition({.name = "A"}, parts)
        .line({10, 10}, {11, 11}, {.complex = true})  // past the count: drawn where it is
        .sharedCellDefinition({.name = "B"}, parts, 45 + 26 + 26)
        .line({20, 20}, {21, 21})                     // not complex: ends B short, drawn
        .sharedCell({.name = "A", .origin = {100, 100}})
        .sharedCell({.name = "B", .origin = {200, 200}})
        .endOfDesign();
    const auto drawn = run(file);
    std::vector<double> starts;
    for (const Call* call : drawn)
        starts.push_back(added<LineDescriptor>(call).start.x);
    EXPECT_EQ(starts, (std::vector<double>{10, 20, 100}));
    // B, ended short, is told; A, whole, is not.
    const auto warnings = callsNamed("vkxAddWarning");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warningKind(*warnings[0]), "definitions-cut-short");
    EXPECT_EQ(warnings[0]->arg(2), 1);
}

// Placements within definitions compose; one that names the definition it is in draws nothing,
// and a chain deeper than the bound stops there.
TEST_F(SharedCells, NestingComposesAndIsBounded)
{
    Builder inner;
    inner.line({1, 0}, {2, 0});
    Builder outer;
    outer.sharedCell({.name = "INNER", .matrix = turnAndScale(0, 2), .origin = {10, 0}})
        .sharedCell({.name = "OUTER"})  // itself
        .line({0, 0}, {0, 1});
    Builder file;
    file.signature()
        .sharedCellDefinition({.name = "INNER"}, inner)
        .sharedCellDefinition({.name = "OUTER"}, outer)
        .sharedCell({.name = "OUTER", .matrix = turnAndScale(0, 3), .origin = {1000, 0}})
        .endOfDesign();
    const auto drawn = run(file);
    ASSERT_EQ(drawn.size(), 2u);
    const auto nested = added<LineDescriptor>(drawn[0]);
    EXPECT_DOUBLE_EQ(nested.start.x, 1000 + 3 * (10 + 2 * 1));
    EXPECT_DOUBLE_EQ(nested.end.x, 1000 + 3 * (10 + 2 * 2));
    EXPECT_DOUBLE_EQ(added<LineDescriptor>(drawn[1]).end.y, 3.0);

    // C0 holds a line, each Ck a placement of Ck-1: placing C20 would nest 21 deep.
    restart();
    Builder chain;
    chain.signature();
    Builder base;
    base.line({0, 0}, {1, 0});
    chain.sharedCellDefinition({.name = "C0"}, base);
    for (int k = 1; k <= 20; ++k) {
        Builder link;
        link.sharedCell({.name = "C" + std::to_string(k - 1)});
        chain.sharedCellDefinition({.name = "C" + std::to_string(k)}, link);
    }
    chain.sharedCell({.name = "C20"}).sharedCell({.name = "C3"}).endOfDesign();
    EXPECT_EQ(run(chain).size(), 1u) << "only the shallow chain reaches its line";
    // The drawing is told of the one placement left out, where the chain's top stands.
    const auto warnings = callsNamed("vkxAddWarning");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warningKind(*warnings[0]), "placements-too-deep");
    EXPECT_EQ(warnings[0]->arg(2), 1);
    EXPECT_GT(warnings[0]->arg(3), 0);
}

// Maps that do not commute compose in their order: the inner placement's map first, then the
// outer's. Here the inner one stretches x and moves, the outer one turns a quarter and moves.
TEST_F(SharedCells, NestedMapsComposeInnerFirst)
{
    for (Dimension dimension : {Dimension::Two, Dimension::Three}) {
        restart();
        Builder inner(dimension);
        inner.line({1, 0}, {1, 1});
        Builder outer(dimension);
        outer.sharedCell({.name = "INNER", .matrix = {2, 0, 0, 0, 1, 0, 0, 0, 1}, .origin = {10, 0}});
        Builder file(dimension);
        file.signature()
            .sharedCellDefinition({.name = "INNER"}, inner)
            .sharedCellDefinition({.name = "OUTER"}, outer)
            .sharedCell({.name = "OUTER", .matrix = turnAndScale(90, 1), .origin = {1000, 0}})
            .endOfDesign();
        const auto drawn = run(file);
        ASSERT_EQ(drawn.size(), 1u);
        // (1, 0) -> inner (12, 0) -> outer (1000, 12); (1, 1) -> (12, 1) -> (999, 12).
        const auto line = added<LineDescriptor>(drawn[0]);
        EXPECT_NEAR(line.start.x, 1000.0, 1e-9);
        EXPECT_NEAR(line.start.y, 12.0, 1e-9);
        EXPECT_NEAR(line.end.x, 999.0, 1e-9);
        EXPECT_NEAR(line.end.y, 12.0, 1e-9);
    }
}

// A mirror reverses the sense of a text's and an ellipse's own angle as it does an arc's: an
// angle a from the group's x axis lies at turn - a in the design.
TEST_F(SharedCells, AMirroringPlacementReversesTextAndEllipseAngles)
{
    Builder parts;
    parts.text({.lengthMultiplier = 1000, .heightMultiplier = 1000, .rotation = 30 * 360000,
                .origin = {1, 0}, .characters = "T"})
        .ellipse({.primary = 4, .secondary = 2, .rotation = 20 * 360000, .centre = {5, 0}});
    struct Case {
        const char* name;
        std::array<double, 9> matrix;
        double text;     // degrees the text is turned by, as placed
        double ellipse;
    };
    const Case cases[] = {
        {"mirrored in x", {-1, 0, 0, 0, 1, 0, 0, 0, 1}, 150, 160},
        {"mirrored in y", {1, 0, 0, 0, -1, 0, 0, 0, 1}, -30, -20},
        {"turned, not mirrored", {0, -1, 0, 1, 0, 0, 0, 0, 1}, 120, 110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        Builder file;
        file.signature()
            .sharedCellDefinition({.name = "M"}, parts)
            .sharedCell({.name = "M", .matrix = c.matrix})
            .endOfDesign();
        const auto drawn = run(file);
        ASSERT_EQ(drawn.size(), 2u);
        const auto turns = callsNamed("vkRotateObject");
        ASSERT_EQ(turns.size(), 2u);
        auto degrees = [](double angle) { return std::remainder(angle, 360.0); };
        EXPECT_NEAR(degrees(turns[0]->recordAs<VectorRotation>(0).angles[2]), degrees(c.text), 1e-9);
        EXPECT_NEAR(degrees(turns[1]->recordAs<VectorRotation>(0).angles[2]), degrees(c.ellipse),
                    1e-9);
    }
}

// Placements within placements that would draw more elements than a run's bound stop there,
// and the drawing is told; elements outside placements are still drawn. The elements here are
// of a type that makes no object, so that millions of them cost little.
TEST_F(SharedCells, ThePlacedElementsBoundIsTold)
{
    Builder leaves;
    for (int i = 0; i < 64; ++i)
        leaves.element(2, {});
    auto nest = [](const std::string& name, const std::string& of) {
        Builder links;
        for (int i = 0; i < 64; ++i)
            links.sharedCell({.name = of});
        return std::pair{name, links};
    };
    for (const bool past : {false, true}) {
        SCOPED_TRACE(past ? "past the bound" : "within it");
        restart();
        Builder file;
        file.signature().sharedCellDefinition({.name = "D0"}, leaves);
        for (const auto& [name, links] : {nest("D1", "D0"), nest("D2", "D1"), nest("D3", "D2")})
            file.sharedCellDefinition({.name = name}, links);
        // D2 draws 64 x 64 x 65 + 64 elements, D3 64 times as many: past the bound.
        file.sharedCell({.name = past ? "D3" : "D2"}).line({0, 0}, {1, 1}).endOfDesign();
        ASSERT_EQ(run(file).size(), 1u) << "the line after the placement";
        const auto warnings = callsNamed("vkxAddWarning");
        if (!past) {
            EXPECT_TRUE(warnings.empty());
            continue;
        }
        ASSERT_FALSE(warnings.empty());
        for (const Call* warning : warnings)
            EXPECT_EQ(warningKind(*warning), "placements-cut-short");
    }
}

// Placements within placements multiply what one element costs: the points that placed objects
// hold are bounded, counted in whole objects, and once the bound is reached the run's
// placements are cut and the drawing is told, while the design's own elements are all still
// drawn.
TEST_F(SharedCells, PlacedPointsAreBoundedAndTheCutIsKept)
{
    // A curve placed 4 times a level, three levels deep: 64 curves.
    std::vector<dgnbuild::IntPoint> vertices;
    for (int i = 0; i < 40; ++i)
        vertices.push_back({i * 100, (i % 2) * 300});
    Builder curve;
    curve.curve(vertices);
    Builder file;
    file.signature().sharedCellDefinition({.name = "L0"}, curve);
    for (int level = 1; level <= 3; ++level) {
        Builder placements;
        for (int k = 0; k < 4; ++k)
            placements.sharedCell({.name = "L" + std::to_string(level - 1), .origin = {0, 5000 * k}});
        file.sharedCellDefinition({.name = "L" + std::to_string(level)}, placements);
    }
    file.sharedCell({.name = "L3"}).line({0, 0}, {1, 1}).endOfDesign();

    struct Case {
        int32_t budget;
        size_t curves;  // whole curves drawn within it
        bool cut;
    };
    size_t perCurve = 0;
    for (const Case& c : {Case{1 << 23, 64, false}, Case{0, 10, true}, Case{0, 0, true}}) {
        restart();
        ConversionState run{};
        run.drawing = &drawing;
        dgnStateInit(&run);
        // The second case allows ten and a half curves, the third half of one.
        run.sharedCells.pointsBudget =
            c.budget != 0 ? c.budget : static_cast<int32_t>(perCurve * c.curves + perCurve / 2);
        EXPECT_EQ(dgnConvert(&run, recording::openBytes(file.bytes())), FLT_SUCCESS);
        dgnStateFree(&run);
        const auto warnings = callsNamed("vkxAddWarning");
        EXPECT_EQ(!warnings.empty(), c.cut) << c.curves;
        for (const Call* warning : warnings)
            EXPECT_EQ(warningKind(*warning), "placements-cut-short");

        const auto drawn = objects();
        ASSERT_EQ(drawn.size(), c.curves + 1) << "the curves within the bound, then the line";
        for (size_t i = 0; i < c.curves; ++i) {
            ASSERT_EQ(drawn[i]->arg(2), VK_OBJECT_POLYLINE);
            if (perCurve == 0)
                perCurve = drawn[i]->points.size();
            EXPECT_EQ(drawn[i]->points.size(), perCurve) << "a placed object is drawn whole";
        }
        EXPECT_GT(perCurve, vertices.size()) << "a curve holds more points than its vertices";
        EXPECT_EQ(drawn.back()->arg(2), VK_OBJECT_LINE) << "the design's own element is kept";
    }
}

// Each placement draws anew: the definition's kept elements are not changed by drawing them.
TEST_F(SharedCells, EveryPlacementDrawsTheSameElements)
{
    Builder file(Dimension::Three);
    file.signature().sharedCellDefinition({.name = "G"}, group(Dimension::Three));
    for (int k = 0; k < 3; ++k)
        file.sharedCell({.name = "G", .origin = {100 * k, 0, 0}});
    file.endOfDesign();
    const auto drawn = run(file);
    ASSERT_EQ(drawn.size(), 12u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(added<LineDescriptor>(drawn[4 * k]).end.x, 100.0 * k + 10) << k;
        EXPECT_DOUBLE_EQ(added<TextDescriptor>(drawn[4 * k + 2]).height, 12.0) << k;
    }
    EXPECT_EQ(countOf("vkAddLayer"), 1u);
}

// A failure of the kernel while a placement draws ends the conversion with its code.
TEST_F(SharedCells, KernelFailuresInsideAPlacementArePassedOn)
{
    recording::failCall("vkAddObject", -7, 2);
    Builder file;
    file.signature()
        .sharedCellDefinition({.name = "G"}, group(Dimension::Two))
        .sharedCell({.name = "G"})
        .line({0, 0}, {1, 1})
        .endOfDesign();
    EXPECT_EQ(convert(file), -7);
    EXPECT_EQ(countOf("vkAddObject"), 2u);
}

}  // namespace
