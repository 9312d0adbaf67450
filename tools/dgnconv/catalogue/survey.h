// What a catalogue needs to know of a converted drawing besides its counts: the texts it holds,
// where each stands, and the scale at which its finest detail shows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kernels/vector_kernel.h"
#include "tools/dgnconv/base/failure.h"

namespace dgnconv::catalogue {

struct PlacedText {
    std::string text;                // UTF-8
    std::array<double, 4> bounds{};  // minX, minY, maxX, maxY in design units
};

struct DrawingSurvey {
    std::vector<PlacedText> texts;   // in drawing order; empty texts left out
    // Pixels per design unit at which the finest detail shows: most texts at least
    // kReadableTextPixels tall and most other objects at least kVisibleObjectPixels across
    // (nine in ten of each, so that a few stray specks do not set the depth); 0 for a drawing
    // with nothing of any size.
    double detailScale = 0;
};

inline constexpr double kReadableTextPixels = 16;
inline constexpr double kVisibleObjectPixels = 8;

// The survey of a drawing, read through the kernel's host extensions: nothing, or the
// kernel's failure.
std::optional<Failure> surveyDrawing(const VectorHandle* drawing, DrawingSurvey& survey);

// The scale at which nine in ten of `sizes` (design units, those above 0) are at least
// `pixels`; 0 when none is above 0. The sizes are reordered.
double scaleShowing(std::vector<double>& sizes, double pixels);

}  // namespace dgnconv::catalogue
