// The FreeType face of the font file that fontconfig chooses for a family as cairo's toy face
// would (upright, medium weight; a missing family becomes a metric-compatible one: "Arial"
// becomes Liberation Sans), on a FreeType library of its own, for a painter or a glyph run that
// must not share a face with other threads.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <string_view>

struct OwnFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// Both null when fontconfig or FreeType fail. The caller frees the face, then the library.
OwnFace openOwnFace(std::string_view family);
