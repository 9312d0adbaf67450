/*
 * Measures and paints UTF-8 text in one font family straight into a cairo image surface, with
 * FreeType for the glyph shapes and pixman for the blending. lease() takes an idle run from a
 * shared pool or builds one, and the lease's deleter puts it back with its caches still filled.
 * show() passes a text through place(), toDevice(), maskOf() and composite(), in that order, as
 * each works on the glyph list that the one before left in State. One FreeType face serves both
 * metrics and images, its scale switched between the two, so a run belongs to one thread at a
 * time. serves() tells whether the cairo, pixman and FreeType versions are the expected ones.
 */
#include "toolkit/vector/cairo/glyph_run.h"

#include "platform/whole_numbers.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <fontconfig/fontconfig.h>
#include <fontconfig/fcfreetype.h>
#include <pixman.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "toolkit/vector/cairo/own_face.h"
#include "toolkit/vector/painting/utf8.h"

// Every step below is cairo's, in cairo's order and arithmetic, so that the same doubles round
// the same way: the face scaled as cairo's FreeType back end scales it, metrics measured at
// the em size as it does with metric hinting off, glyph positions rounded to whole pixels,
// the glyphs' device boxes in cairo's 24.8 fixed point deciding whether they overlap (and so
// whether they are gathered in a mask first), and pixman's glyph compositing with the same
// arguments cairo's image compositor gives it.
namespace {

constexpr int kFixedFractionBits = 8;
// Scaled fonts larger than this cairo fills as outlines.
constexpr double kLargestScale = 10240;
// Sizes whose glyph images are kept, and how many bytes of them; more, and the images kept
// are dropped together.
constexpr size_t kKeptScales = 256;
// Compared after a text is composited, so a single text may take the total past this before the
// images are dropped.
constexpr size_t kKeptImageBytes = size_t{2} << 20;  // a run a thread, up to 64 threads

int32_t fixedFromDouble(double d)
{
    // Round to nearest 1/256, ties to even, as cairo does with its magic number: the sum's
    // low 32 bits of mantissa are the fixed-point number.
    const double biased = d + static_cast<double>((1LL << (52 - kFixedFractionBits)) * 1.5);
    return static_cast<int32_t>(static_cast<uint32_t>(std::bit_cast<uint64_t>(biased)));
}

int32_t fixedFromInt(int i)
{
    // Shifted as unsigned so that a negative pixel is well defined: -3 becomes -768.
    return static_cast<int32_t>(static_cast<uint32_t>(i) << kFixedFractionBits);
}

// Rounds towards minus infinity without shifting a negative number: 257 gives 1, -1 and -256 give
// -1, -257 gives -2.
int fixedFloor(int32_t f)
{
    return f >= 0 ? f >> kFixedFractionBits : -((-f - 1) >> kFixedFractionBits) - 1;
}

// Rounds towards plus infinity: 256 gives 1, 257 gives 2, -1 gives 0, -256 and -257 give -1. The
// negation is done unsigned, where the lowest int32_t cannot overflow.
int fixedCeil(int32_t f)
{
    return f > 0 ? ((f - 1) >> kFixedFractionBits) + 1
                 : -static_cast<int32_t>(static_cast<uint32_t>(-static_cast<uint32_t>(f)) >>
                                         kFixedFractionBits);
}

int roundHalfUp(double d) { return whole::roundHalfUp(d); }

bool isIdentity(const cairo_matrix_t& m)
{
    return m.xx == 1.0 && m.yx == 0.0 && m.xy == 0.0 && m.yy == 1.0 && m.x0 == 0.0 && m.y0 == 0.0;
}

bool isTranslation(const cairo_matrix_t& m)
{
    return m.xx == 1.0 && m.yx == 0.0 && m.xy == 0.0 && m.yy == 1.0;
}

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

// Shrinks `dst` to the pixels both rectangles hold. Rectangles that merely touch share none:
// columns 0 to 10 and 10 to 15 give x1 = x2 = 10, so `dst` becomes empty and the result is false.
bool intersect(Rect& dst, const Rect& src)
{
    int x1 = std::max(dst.x, src.x), y1 = std::max(dst.y, src.y);
    int x2 = std::min(dst.x + dst.width, src.x + src.width);
    int y2 = std::min(dst.y + dst.height, src.y + src.height);
    if (x1 >= x2 || y1 >= y2) {
        dst = {};
        return false;
    }
    dst = {x1, y1, x2 - x1, y2 - y1};
    return true;
}

// A glyph's extents at the em size, in font space: what cairo keeps as its metrics.
struct EmMetrics {
    // In ems, with y growing downwards as in cairo: an xAdvance of 0.5 moves the pen 10 pixels in
    // a 20-pixel font, and a glyph that rises above the baseline has a negative yBearing.
    double xBearing, yBearing, width, height, xAdvance, yAdvance;
};

// The position is in user space after place() and in device space after toDevice(), in the same
// list.
struct Glyph {
    unsigned long index;
    double x, y;
};

}  // namespace

struct GlyphRun::State {
    std::string family;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face's scale as last set, which FreeType is asked to change only when it changes.
    bool haveScale = false;
    cairo_matrix_t currentScale{};
    // The sizes last given to FreeType, by which metricsOf() divides to get back to ems.
    double xScale = 0, yScale = 0;
    std::unordered_map<uint32_t, unsigned long> indices;
    std::unordered_map<unsigned long, EmMetrics> metrics;
    pixman_glyph_cache_t* cache = nullptr;
    // A key for the glyph cache for each scale drawn at lately.
    std::map<std::array<double, 4>, uintptr_t> scaleKeys;
    // Counts on across dropImages(), so a key handed out before a drop is not given to another
    // scale after it.
    uintptr_t lastKey = 0;
    size_t imageBytes = 0;
    // These three are working storage, refilled for each text or glyph and kept so that their
    // memory is reused.
    std::vector<Glyph> glyphs;
    std::vector<pixman_glyph_t> placed;
    std::vector<unsigned char> bitmap;

    ~State()
    {
        if (cache != nullptr)
            pixman_glyph_cache_destroy(cache);
        // The face goes before its library: FT_Done_FreeType() frees the faces still open in it,
        // and a later FT_Done_Face() would touch freed memory.
        if (face != nullptr)
            FT_Done_Face(face);
        if (library != nullptr)
            FT_Done_FreeType(library);
    }

    static constexpr FT_Int32 kLoadFlags =
        FT_LOAD_NO_HINTING | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH | FT_LOAD_COLOR;

    // Splits a matrix into a character size, which FreeType takes as two numbers, and a remaining
    // shape (rotation, skew, flip) set as the face's transform. A plain 20-pixel scale gives sizes
    // 20 and 20 and an identity shape. The translation plays no part, so it is not compared
    // either.
    bool setScale(const cairo_matrix_t& scale)
    {
        if (haveScale && scale.xx == currentScale.xx && scale.yx == currentScale.yx &&
            scale.xy == currentScale.xy && scale.yy == currentScale.yy)
            return true;
        // Cleared before the face is touched: if a step below fails, the face may be half changed,
        // and the next call must set it in full even for the old matrix.
        haveScale = false;
        double det = scale.xx * scale.yy - scale.yx * scale.xy;
        if (!std::isfinite(det))
            return false;
        double major = 0, minor = 0;
        if (det != 0) {
            double x = 1, y = 0;
            cairo_matrix_transform_distance(&scale, &x, &y);
            // The major size is the length of the transformed x unit vector, and the minor is what
            // keeps the area: a matrix stretching 30 across and 10 down has a determinant of 300,
            // so 30 and 300 / 30 = 10.
            major = std::hypot(x, y);
            if (det < 0)
                det = -det;
            minor = major != 0 ? det / major : 0.0;
        }
        // Sizes under a pixel are asked for as 1, and the shape carries the rest: a scale of 0.5
        // becomes size 1 with a shape of 0.5. A zero determinant arrives here with both sizes 0
        // and leaves with 1.
        double xs = std::max(major, 1.0), ys = std::max(minor, 1.0);
        cairo_matrix_t normalized = scale;
        cairo_matrix_scale(&normalized, 1.0 / xs, 1.0 / ys);
        FT_Matrix shape;
        shape.xx = static_cast<FT_Fixed>(normalized.xx * 65536.0);
        // FreeType's y axis points up and cairo's down, so the two terms that mix the axes change
        // sign while xx and yy keep theirs.
        shape.yx = -static_cast<FT_Fixed>(normalized.yx * 65536.0);
        shape.xy = -static_cast<FT_Fixed>(normalized.xy * 65536.0);
        shape.yy = static_cast<FT_Fixed>(normalized.yy * 65536.0);
        FT_Set_Transform(face, &shape, nullptr);
        // Sizes go in as 26.6 fixed point, 12.5 becoming 800. A resolution of 0 means 72 dots per
        // inch, at which a point is a pixel.
        if (FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(xs * 64.0 + .5),
                             static_cast<FT_F26Dot6>(ys * 64.0 + .5), 0, 0) != 0)
            return false;
        haveScale = true;
        currentScale = scale;
        xScale = xs;
        yScale = ys;
        return true;
    }

    // A character the font lacks gets index 0, the font's missing-glyph shape, and that answer is
    // kept like any other, so the face is searched once for each code point.
    unsigned long indexOf(uint32_t codePoint)
    {
        auto [it, added] = indices.try_emplace(codePoint, 0);
        if (added)
            it->second = FcFreeTypeCharIndex(face, codePoint);
        return it->second;
    }

    // The returned pointer outlives later calls, since unordered_map does not move its elements
    // when it grows. A first measurement leaves the face at the em scale, so imageOf() has to set
    // its own scale again.
    const EmMetrics* metricsOf(unsigned long index)
    {
        if (auto found = metrics.find(index); found != metrics.end())
            return &found->second;
        cairo_matrix_t em;
        // At this scale one design unit is one pixel: in a face of 2048 units to the em, an
        // advance of 1024 units is measured as 1024 pixels and kept as 0.5.
        cairo_matrix_init_scale(&em, face->units_per_EM, face->units_per_EM);
        if (!setScale(em) || FT_Load_Glyph(face, static_cast<FT_UInt>(index), kLoadFlags) != 0)
            return nullptr;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Glyph_Metrics& m = slot->metrics;
        const double xFactor = xScale == 0 ? 0 : 1 / xScale;
        const double yFactor = yScale == 0 ? 0 : 1 / yScale;
        EmMetrics fs;
        fs.width = (double(m.width) / 64.0) * xFactor;
        fs.height = (double(m.height) / 64.0) * yFactor;
        fs.xBearing = (double(m.horiBearingX) / 64.0) * xFactor;
        fs.yBearing = (double(-m.horiBearingY) / 64.0) * yFactor;
        // For outlines the linear advance is used, a 16.16 number, hence 65536 where the other
        // metrics are 26.6 and divided by 64.
        fs.xAdvance = slot->format != FT_GLYPH_FORMAT_OUTLINE
                          ? (double(m.horiAdvance) / 64.0) * xFactor
                          : (double(slot->linearHoriAdvance) / 65536.0) * xFactor;
        // Text runs horizontally in font space; a rotated font matrix still turns xAdvance into
        // movement along both axes.
        fs.yAdvance = 0 * yFactor;
        return &metrics.emplace(index, fs).first->second;
    }

    // The glyphs of `utf8` at their user-space positions from (x, y), as they advance.
    bool place(const cairo_matrix_t& font, double x, double y, std::string_view utf8)
    {
        glyphs.clear();
        for (size_t i = 0; i < utf8.size();) {
            const std::optional<uint32_t> code = nextCodePoint(utf8, i);
            // Malformed UTF-8 refuses the whole text, before a pixel is touched. The glyphs
            // gathered so far stay in the list until the next place() clears it.
            if (!code)
                return false;
            const unsigned long index = indexOf(*code);
            const EmMetrics* m = metricsOf(index);
            if (m == nullptr)
                return false;
            glyphs.push_back({index, x, y});
            double ax = m->xAdvance, ay = m->yAdvance;
            // Transforming a distance leaves out the font matrix's translation, which must not be
            // added once a glyph; toDevice() applies it once to each position.
            cairo_matrix_transform_distance(&font, &ax, &ay);
            x += ax;
            y += ay;
        }
        return true;
    }

    // The glyphs moved to device space, less those beyond `unbounded` by more than `margin`.
    // False when none is left.
    bool toDevice(const cairo_matrix_t& ctm, const cairo_matrix_t& device,
                  const cairo_matrix_t& font, const Rect& unbounded, double margin)
    {
        // It is the glyph's origin that is tested, not its box, so the margin must cover ink
        // reaching in from outside. show() passes ten times the scale: at 20 pixels, an origin up
        // to 200 pixels outside is kept.
        const double x1 = unbounded.x - margin, y1 = unbounded.y - margin;
        const double x2 = unbounded.x + unbounded.width + margin;
        const double y2 = unbounded.y + unbounded.height + margin;
        size_t kept = 0;
        auto keep = [&](const Glyph& g) {
            // Compacts the list in place: `kept` never runs ahead of the glyph being read, so
            // nothing unread is overwritten. A NaN position fails the comparisons and is dropped.
            if (x1 <= g.x && g.x <= x2 && y1 <= g.y && g.y <= y2)
                glyphs[kept++] = g;
        };
        // The three branches agree on paper but round differently. A position near half a pixel
        // could land on the neighbouring pixel if they were merged into the general one.
        if (isIdentity(ctm) && isIdentity(device) && font.x0 == 0 && font.y0 == 0) {
            for (const Glyph& g : glyphs)
                keep(g);
        } else if (isTranslation(ctm) && isTranslation(device)) {
            const double tx = font.x0 + ctm.x0 + device.x0;
            const double ty = font.y0 + ctm.y0 + device.y0;
            for (const Glyph& g : glyphs)
                keep({g.index, g.x + tx, g.y + ty});
        } else {
            cairo_matrix_t aggregate;
            // cairo_matrix_multiply() applies its first operand first, so a point is moved by the
            // font's translation, then the user matrix, then the device's.
            cairo_matrix_init_translate(&aggregate, font.x0, font.y0);
            cairo_matrix_multiply(&aggregate, &aggregate, &ctm);
            cairo_matrix_multiply(&aggregate, &aggregate, &device);
            for (Glyph g : glyphs) {
                cairo_matrix_transform_point(&aggregate, &g.x, &g.y);
                keep(g);
            }
        }
        glyphs.resize(kept);
        return kept > 0;
    }

    // The whole pixels that the glyphs' boxes (from their metrics, in 24.8 fixed point) reach,
    // and whether any box overlaps those before it.
    Rect maskOf(const cairo_matrix_t& scale, bool& overlap)
    {
        // Starting inside out makes the first glyph's overlap test false, as no box ends beyond
        // INT_MAX, and lets the first box replace all four bounds.
        int32_t x1 = INT_MAX, y1 = INT_MAX, x2 = INT_MIN, y2 = INT_MIN;
        overlap = false;
        for (const Glyph& g : glyphs) {
            // Dereferenced unchecked because place() has already measured each glyph in the list,
            // and metrics are not dropped during a run's life.
            const EmMetrics& m = *metricsOf(g.index);
            double minX = 0, maxX = 0, minY = 0, maxY = 0;
            bool first = true;
            // All four corners are transformed, since under a rotation or a flip any of them may
            // be the outermost.
            for (double hm = 0.0; hm <= 1.0; hm += 1.0)
                for (double wm = 0.0; wm <= 1.0; wm += 1.0) {
                    double cx = m.xBearing + m.width * wm;
                    double cy = m.yBearing + m.height * hm;
                    cairo_matrix_transform_distance(&scale, &cx, &cy);
                    if (first) {
                        minX = maxX = cx;
                        minY = maxY = cy;
                        first = false;
                    } else {
                        minX = std::min(minX, cx);
                        maxX = std::max(maxX, cx);
                        minY = std::min(minY, cy);
                        maxY = std::max(maxY, cy);
                    }
                }
            // The origin is rounded to a whole pixel before the box is added, as composite()
            // rounds it to place the image: 10.4 becomes pixel 10, or 2560, and a left edge at
            // 0.25 then lies at 2624.
            const int32_t gx = fixedFromInt(roundHalfUp(g.x)), gy = fixedFromInt(roundHalfUp(g.y));
            const int32_t bx1 = gx + fixedFromDouble(minX), bx2 = gx + fixedFromDouble(maxX);
            const int32_t by1 = gy + fixedFromDouble(minY), by2 = gy + fixedFromDouble(maxY);
            // The test is against one box around all earlier glyphs, so a glyph lying in a gap
            // between two of them counts as overlapping, which merely sends the text through a
            // mask. Boxes that touch do not overlap, and empty ones, such as a space's, are passed
            // over.
            if (glyphs.size() > 1 && !overlap && bx1 != bx2 && by1 != by2)
                overlap = bx2 > x1 && bx1 < x2 && by2 > y1 && by1 < y2;
            x1 = std::min(x1, bx1);
            x2 = std::max(x2, bx2);
            y1 = std::min(y1, by1);
            y2 = std::max(y2, by2);
        }
        if (glyphs.size() > 1 && !(x1 < x2))
            return {};
        // Rounded outwards to whole pixels: edges at 2624 and 3000 give columns 10 to 12, a width
        // of 2.
        return {fixedFloor(x1), fixedFloor(y1), fixedCeil(x2) - fixedFloor(x1),
                fixedCeil(y2) - fixedFloor(y1)};
    }

    // Composites the glyphs' images in `colour` over the surface, within `bounded` when `cut`,
    // through a mask of their own when they overlap.
    bool composite(cairo_surface_t* surface, const cairo_matrix_t& scale, const Rect& bounded,
                   bool cut, bool overlap, uint32_t colour)
    {
        // The key comes before the cache is checked and frozen, because keyFor() may throw the
        // cache away and make another, or fail to and leave it null.
        const uintptr_t key = keyFor(scale);
        if (cache == nullptr && (cache = pixman_glyph_cache_create()) == nullptr)
            return false;
        // While frozen the cache accepts new images and evicts none, so the pointers gathered in
        // `placed` hold until the thaw below.
        pixman_glyph_cache_freeze(cache);
        placed.clear();
        for (const Glyph& g : glyphs) {
            const void* image = imageOf(key, scale, g.index);
            if (image == nullptr)
                break;
            placed.push_back({roundHalfUp(g.x), roundHalfUp(g.y), image});
        }
        // One missing image means that nothing is painted, rather than part of the text. The
        // function still runs to its end so that the cache is thawed and both images are released.
        bool painted = placed.size() == glyphs.size();
        cairo_surface_flush(surface);
        pixman_image_t* target = pixman_image_create_bits(
            cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24 ? PIXMAN_x8r8g8b8
                                                                          : PIXMAN_a8r8g8b8,
            cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface),
            reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface)),
            cairo_image_surface_get_stride(surface));
        const auto toShort = [](uint32_t c) {
            // Widens a channel from 8 to 16 bits: 255 becomes 65535 and 128 becomes 32896.
            return static_cast<uint16_t>((c / 255.0) * 1.0 * 65535.0 + 0.5);
        };
        // The colour holds red in its lowest byte and blue in its third, so 0x0000ff is red. The
        // text is painted opaque.
        const pixman_color_t solid{toShort(colour & 0xff), toShort((colour >> 8) & 0xff),
                                   toShort((colour >> 16) & 0xff), 0xffff};
        pixman_image_t* source = pixman_image_create_solid_fill(&solid);
        painted = painted && target != nullptr && source != nullptr;
        if (painted && cut) {
            pixman_region32_t region;
            pixman_region32_init_rect(&region, bounded.x, bounded.y,
                                      static_cast<unsigned>(bounded.width),
                                      static_cast<unsigned>(bounded.height));
            painted = pixman_image_set_clip_region32(target, &region);
            pixman_region32_fini(&region);
        }
        const int count = static_cast<int>(placed.size());
        if (painted && overlap) {
            // The mask adds up the coverage of all glyphs before the colour is laid once. Where
            // two glyphs each half cover a pixel, that gives full coverage; blended one after the
            // other they would give three quarters.
            pixman_composite_glyphs(PIXMAN_OP_OVER, source, target,
                                    pixman_glyph_get_mask_format(cache, count, placed.data()),
                                    bounded.x, bounded.y, bounded.x, bounded.y, bounded.x,
                                    bounded.y, bounded.width, bounded.height, cache, count,
                                    placed.data());
        } else if (painted) {
            pixman_composite_glyphs_no_mask(PIXMAN_OP_OVER, source, target, 0, 0, 0, 0, cache,
                                            count, placed.data());
        }
        pixman_glyph_cache_thaw(cache);
        if (source != nullptr)
            pixman_image_unref(source);
        if (target != nullptr)
            pixman_image_unref(target);
        if (painted)
            cairo_surface_mark_dirty_rectangle(surface, bounded.x, bounded.y, bounded.width,
                                               bounded.height);
        // Left until after the thaw, when the pointers in `placed` are no longer needed; the next
        // text clears them before use.
        if (imageBytes > kKeptImageBytes)
            dropImages();
        return painted;
    }

    uintptr_t keyFor(const cairo_matrix_t& scale)
    {
        std::array<double, 4> k{scale.xx, scale.yx, scale.xy, scale.yy};
        if (auto found = scaleKeys.find(k); found != scaleKeys.end())
            return found->second;
        if (scaleKeys.size() >= kKeptScales)
            dropImages();
        return scaleKeys.emplace(k, ++lastKey).first->second;
    }

    // Between texts only: the cache is not frozen and no image of it is in hand.
    void dropImages()
    {
        if (cache != nullptr)
            pixman_glyph_cache_destroy(cache);
        // If this fails the cache stays null, and the next composite() tries again before it uses
        // it.
        cache = pixman_glyph_cache_create();
        scaleKeys.clear();
        imageBytes = 0;
    }

    // The glyph's image at `scale`, drawn as cairo's FreeType back end draws it, in the cache.
    const void* imageOf(uintptr_t key, const cairo_matrix_t& scale, unsigned long index)
    {
        void* fontKey = reinterpret_cast<void*>(key);
        void* glyphKey = reinterpret_cast<void*>(index);
        // Both keys are plain numbers in pointer form, compared by the cache and never followed.
        if (const void* cached = pixman_glyph_cache_lookup(cache, fontKey, glyphKey))
            return cached;
        if (!setScale(scale) || FT_Load_Glyph(face, static_cast<FT_UInt>(index), kLoadFlags) != 0)
            return nullptr;
        FT_GlyphSlot slot = face->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
            return nullptr;
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        // The box is in 1/64 pixel and grows to whole pixels: -10 to 70 becomes -64 to 128, three
        // pixels wide. It serves here to tell a glyph with no ink from one to render.
        box.xMin &= -64;
        box.yMin &= -64;
        box.xMax = (box.xMax + 63) & -64;
        box.yMax = (box.yMax + 63) & -64;
        const auto boxWidth = static_cast<unsigned>((box.xMax - box.xMin) >> 6);
        const auto boxHeight = static_cast<unsigned>((box.yMax - box.yMin) >> 6);
        pixman_image_t* image = nullptr;
        int originX = 0, originY = 0;
        if (boxWidth * boxHeight == 0) {
            // A glyph without ink, such as a space, still gets an image, of no size: composite()
            // takes a null for a failure, and the cache then answers for it next time.
            image = pixman_image_create_bits(PIXMAN_a8, 0, 0, nullptr, 0);
        } else {
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
                return nullptr;
            const FT_Bitmap& ft = slot->bitmap;
            if (ft.pixel_mode != FT_PIXEL_MODE_GRAY)
                return nullptr;
            const int width = static_cast<int>(ft.width), rows = static_cast<int>(ft.rows);
            // pixman wants rows of whole 32-bit words, so a glyph 5 pixels wide takes 8 bytes a
            // row.
            const int pitch = (width + 3) & ~3;
            bitmap.assign(static_cast<size_t>(pitch) * static_cast<size_t>(rows), 0);
            const unsigned char* source = ft.buffer;
            // With a negative pitch the top row lies last in memory. For 3 rows of pitch -8 the
            // start moves on 16 bytes, and the copy then steps back through 16, 8 and 0.
            if (ft.pitch < 0)
                source -= ft.pitch * (rows - 1);
            for (int row = 0; row < rows; ++row)
                std::memcpy(bitmap.data() + static_cast<size_t>(row) * pitch,
                            source + static_cast<ptrdiff_t>(row) * ft.pitch,
                            static_cast<size_t>(width));
            image = pixman_image_create_bits(PIXMAN_a8, width, rows,
                                             reinterpret_cast<uint32_t*>(bitmap.data()), pitch);
            // The origin is measured from the image's top left corner, y down. An image that
            // starts 1 pixel right of the pen and rises 9 above the baseline has origin (-1, 9),
            // so it is laid at x + 1, y - 9.
            originX = -slot->bitmap_left;
            originY = slot->bitmap_top;
        }
        if (image == nullptr)
            return nullptr;
        imageBytes += static_cast<size_t>(pixman_image_get_stride(image)) *
                      static_cast<size_t>(pixman_image_get_height(image));
        const void* glyph =
            pixman_glyph_cache_insert(cache, fontKey, glyphKey, originX, originY, image);
        pixman_image_unref(image);  // the cache keeps a copy
        return glyph;
    }
};

namespace {

std::mutex poolLock;
// Holds idle runs alone; a leased one is out of the map until its deleter returns it. The
// transparent comparison lets lease() search by string_view without building a string.
std::map<std::string, std::vector<std::unique_ptr<GlyphRun>>, std::less<>> pool;

}  // namespace

TextLibraries GlyphRun::madeFor()
{
    return {DGN_GLYPH_RUNS_CAIRO, DGN_GLYPH_RUNS_PIXMAN, DGN_GLYPH_RUNS_FREETYPE};
}

TextLibraries GlyphRun::builtAgainst()
{
    return {CAIRO_VERSION, PIXMAN_VERSION,
            FREETYPE_MAJOR * 10000 + FREETYPE_MINOR * 100 + FREETYPE_PATCH};
}

// Asks the libraries in use at run time, which may differ from the headers compiled against.
// FreeType tells its version through an open library, so one is opened for the question; if that
// fails its version stays 0.
TextLibraries GlyphRun::loaded()
{
    TextLibraries versions{cairo_version(), pixman_version(), 0};
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) == 0) {
        FT_Int major = 0, minor = 0, patch = 0;
        FT_Library_Version(library, &major, &minor, &patch);
        // Packed as builtAgainst() packs it, so that the two compare: major 2, minor 3, patch 4
        // make 20304.
        versions.freetype = major * 10000 + minor * 100 + patch;
        FT_Done_FreeType(library);
    }
    return versions;
}

bool GlyphRun::servesWith(const TextLibraries& built, const TextLibraries& loaded)
{
    return built == madeFor() && loaded == madeFor();
}

bool GlyphRun::serves()
{
    // Worked out at the first call and kept; the language makes that first initialisation happen
    // once even when several threads arrive together.
    static const bool serves = servesWith(builtAgainst(), loaded());
    return serves;
}

GlyphRun::GlyphRun(std::unique_ptr<State> state) : state_(std::move(state)) {}
GlyphRun::~GlyphRun() = default;

void GlyphRun::Deleter::operator()(GlyphRun* run) const
{
    // Owned from the start, so that if the map or the vector cannot grow, the run is freed as the
    // exception unwinds.
    std::unique_ptr<GlyphRun> owned(run);
    try {
        std::lock_guard lock(poolLock);
        pool[run->state_->family].push_back(std::move(owned));
    } catch (const std::exception&) {
        // Not kept for the next painter; freed here.
    }
}

GlyphRun::Lease GlyphRun::lease(std::string_view family)
{
    {
        std::lock_guard lock(poolLock);
        if (auto found = pool.find(family); found != pool.end() && !found->second.empty()) {
            // The run returned last is taken first, and comes with the metrics and images its
            // earlier holder gathered.
            GlyphRun* run = found->second.back().release();
            found->second.pop_back();
            return Lease(run);
        }
    }
    // Built after the lock is released, so that opening a font does not hold up other threads.
    // Several threads asking for one family at once each get a run of their own.
    auto state = std::make_unique<State>();
    state->family.assign(family);
    const OwnFace own = openOwnFace(family);
    state->library = own.library;
    state->face = own.face;
    if (state->face == nullptr || (state->face->face_flags & FT_FACE_FLAG_SCALABLE) == 0)
        return nullptr;
    state->cache = pixman_glyph_cache_create();
    if (state->cache == nullptr)
        return nullptr;
    return Lease(new GlyphRun(std::move(state)));
}

// Sums from `x` instead of from zero, so the result rounds as positions along the text would. From
// x = 100 with advances of 10 and 12, `last` reaches 110 and the result is 122 - 100 = 22. An
// empty text gives 0, and so does one that is malformed or cannot be measured.
double GlyphRun::advance(const cairo_matrix_t& font, double x, std::string_view utf8)
{
    State& s = *state_;
    double first = x, last = x, lastAdvance = 0;
    bool any = false;
    for (size_t i = 0; i < utf8.size();) {
        const std::optional<uint32_t> code = nextCodePoint(utf8, i);
        const EmMetrics* m = code ? s.metricsOf(s.indexOf(*code)) : nullptr;
        if (m == nullptr)
            return 0;
        double ax = m->xAdvance, ay = m->yAdvance;
        cairo_matrix_transform_distance(&font, &ax, &ay);
        if (any)
            last += lastAdvance;
        lastAdvance = ax;
        any = true;
    }
    return any ? (last + lastAdvance) - first : 0.0;
}

// True means the text is dealt with, even when nothing of it reaches the surface; false means that
// not a pixel was painted.
bool GlyphRun::show(cairo_surface_t* surface, const Clip& clip, const cairo_matrix_t& ctm,
                    const cairo_matrix_t& font, double x, double y, std::string_view utf8,
                    uint32_t colour)
{
    State& s = *state_;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32)
        return false;
    double offsetX, offsetY, deviceScaleX, deviceScaleY;
    cairo_surface_get_device_offset(surface, &offsetX, &offsetY);
    cairo_surface_get_device_scale(surface, &deviceScaleX, &deviceScaleY);
    cairo_matrix_t device;
    cairo_matrix_init(&device, deviceScaleX, 0, 0, deviceScaleY, offsetX, offsetY);

    // The scaled font's matrix: the font matrix, then the user-to-device matrix unmoved.
    cairo_matrix_t fontCtm, scale;
    cairo_matrix_multiply(&fontCtm, &ctm, &device);
    // Without the translation, a text at the same size has the same scale wherever it stands, and
    // so shares its key and its images.
    fontCtm.x0 = fontCtm.y0 = 0;
    cairo_matrix_multiply(&scale, &font, &fontCtm);
    const double maxScale = std::max(std::fabs(scale.xx) + std::fabs(scale.xy),
                                     std::fabs(scale.yx) + std::fabs(scale.yy));
    // Written as a negated comparison so that a NaN scale is refused too. A zero determinant would
    // flatten the glyphs to a line.
    if (!(maxScale <= kLargestScale) || scale.xx * scale.yy - scale.yx * scale.xy == 0)
        return false;
    if (!s.place(font, x, y, utf8))
        return false;

    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const Rect held{clip.x, clip.y, clip.width, clip.height};
    if (clip.reach > 0 && (held.width <= 0 || held.height <= 0))
        return false;
    Rect unbounded{0, 0, width, height};
    // The clip grows by its reach on each side before it cuts the surface: x = 10, width 100 and a
    // reach of 2 give columns 8 to 112. With no reach, an empty clip ends here with nothing to
    // paint.
    if (!intersect(unbounded, {held.x - clip.reach, held.y - clip.reach,
                               held.width + 2 * clip.reach, held.height + 2 * clip.reach}) ||
        !s.toDevice(ctm, device, font, unbounded, 10 * maxScale))
        return true;
    bool overlap = false;
    const Rect mask = s.maskOf(scale, overlap);
    Rect bounded = unbounded;
    if (!intersect(bounded, mask))
        return true;
    if (clip.reach > 0) {
        // Within a clip whose edges cut pixels, only a text whose images (which may reach a
        // pixel beyond its box) lie in whole pixels of it: the clip then changes nothing.
        const bool inside = mask.x - 1 >= held.x && mask.y - 1 >= held.y &&
                            mask.x + mask.width + 1 <= held.x + held.width &&
                            mask.y + mask.height + 1 <= held.y + held.height;
        if (!inside)
            return false;
        // The clip is known to change nothing here, so the surface alone bounds the text, and
        // `cut` below then looks at the surface's edges.
        bounded = {0, 0, width, height};
        intersect(bounded, mask);
    }
    // Glyphs that the clip (or the surface) cuts are composited within what is left of their
    // box; others whole, though their images may reach a pixel beyond their box.
    const bool cut = (mask.width > bounded.width || mask.height > bounded.height) &&
                     !(bounded.x <= 0 && bounded.y <= 0 && bounded.x + bounded.width >= width &&
                       bounded.y + bounded.height >= height);
    return s.composite(surface, scale, bounded, cut, overlap, colour);
}
