// The colours a picture paints its objects in: as the drawing holds them, or, on a light page
// when the host asks for it (vkxSetColourRule), black for every colour too close to the page
// to be seen, as a drawing in white is drawn on paper.
//
// The rules, both in the standard sRGB terms:
//   a page is light when its relative luminance (sRGB decoded, Rec. 709 weights) is above
//   0.179, where black on it stands out more than white does (equal contrast ratios);
//   a colour is too close to the page when their CIELAB distance (CIE 1976, D65 white) is
//   below 15: white on white, and the near-whites and pale greys that thin strokes lose on it.
// Pure yellow, cyan and green on white (distances 97, 51 and 120) keep their colours, and so
// does a grey of #d0d0d0 (16.5); #e0e0e0 (10.8) and anything paler becomes black.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

class PageColours {
public:
    // `background` 0x00BBGGRR, empty when the page starts black (a bitmap, an SVG or PDF page
    // without a background) or is transparent; `forPage` false paints every colour as stored.
    PageColours(std::optional<uint32_t> background, bool forPage);

    // True when some colour may change: a light page and the rule asked for.
    bool active() const { return active_; }
    // The colour to paint for a stored colour 0x00BBGGRR.
    uint32_t operator()(uint32_t colour) const
    {
        if (!active_)
            return colour;
        Entry& entry = cache_[(colour ^ (colour >> 11) ^ (colour >> 19)) % cache_.size()];
        if (!entry.valid || entry.stored != colour)
            entry = {colour, map(colour), true};
        return entry.painted;
    }

    // The two rules, for whoever states or tests them.
    static bool isLight(uint32_t colour);
    static double labDistance(uint32_t a, uint32_t b);

private:
    uint32_t map(uint32_t colour) const;

    struct Entry {
        uint32_t stored = 0;
        uint32_t painted = 0;
        bool valid = false;
    };
    bool active_ = false;
    uint32_t page_ = 0;
    mutable std::array<Entry, 64> cache_{};  // a paint meets few colours, most in runs
};
