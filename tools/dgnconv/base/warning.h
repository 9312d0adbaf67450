// What a conversion left out of a design that still converted: the module's and the toolkit's
// warnings (toolkit/vkx/warnings.h), carried from the worker to the file's line, --report and
// info --json.
#pragma once

#include <cstdint>
#include <string>

namespace dgnconv {

struct Warning {
    std::string kind;    // "placements-too-deep"
    int64_t count = 0;   // how many of what `words` name
    int64_t offset = -1; // the design file's byte where the first stands; -1 when none
    std::string words;   // what was left out and why; the count follows them
};

// The kind of warning that marks a damaged design: where it breaks off. It makes the file's
// outcome partial rather than a warning of its own.
inline constexpr const char* kDamagedKind = "damaged";

// "placements nested more than 8 deep, not drawn: 3 (first at byte 5120)".
inline std::string warningText(const Warning& warning)
{
    std::string text = warning.words + ": " + std::to_string(warning.count);
    if (warning.offset >= 0)
        text += std::string(warning.count > 1 ? " (first at byte " : " (at byte ") +
                std::to_string(warning.offset) + ")";
    return text;
}

// Where a damaged design breaks off, and what was converted before it.
struct Damage {
    int64_t offset = 0;   // the byte of the element that could not be read
    int64_t objects = 0;  // the objects converted before it
    std::string detail;   // what is wrong there, in words; may be empty
};

// "damaged at byte 5120: drew 416 objects before it (an element of 52 bytes begins there,
// but the file ends at byte 5150)".
inline std::string damageText(const Damage& damage)
{
    return "damaged at byte " + std::to_string(damage.offset) + ": drew " +
           std::to_string(damage.objects) + (damage.objects == 1 ? " object" : " objects") +
           " before it" + (damage.detail.empty() ? "" : " (" + damage.detail + ")");
}

}  // namespace dgnconv
