/*
 * Describes the wanted font to fontconfig, then opens the best match's file with a FreeType
 * library made for this call; a failure at any step gives two nulls.
 */
#include "toolkit/vector/cairo/own_face.h"

#include <fontconfig/fontconfig.h>

#include <string>

OwnFace openOwnFace(std::string_view family)
{
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return {};
    const std::string name(family);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_MEDIUM);
    // Both substitutions must precede FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return {};
    FcChar8* file = nullptr;
    int index = 0;
    OwnFace own;
    if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch ||
        FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch ||
        FT_Init_FreeType(&own.library) != 0 ||
        FT_New_Face(own.library, reinterpret_cast<const char*>(file), index, &own.face) != 0) {
        // The file name belongs to match, which therefore outlives FT_New_Face. If only the face
        // failed, the library is released here.
        if (own.library != nullptr)
            FT_Done_FreeType(own.library);
        own = {};
    }
    FcPatternDestroy(match);
    return own;
}
