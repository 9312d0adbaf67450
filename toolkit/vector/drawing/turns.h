// The cosine and sine of a turn, remembered: the texts of a design turn by a few hundred
// angles at most, and every turned text wants them when it is added and again for its box.
// The values are the library's own, bit for bit; a turn by 0 needs none (cos 0 is 1 and
// sin(±0) is ±0).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vk {

struct Turn {
    double c;
    double s;
};

inline Turn turnOf(double radians)
{
    if (radians == 0.0)
        return {1.0, radians};
    struct Kept {
        uint64_t bits = 0;  // of the angle; 0 (the angle 0) is never kept
        Turn turn{1.0, 0.0};
    };
    constexpr unsigned kKept = 1024;
    thread_local Kept kept[kKept];
    uint64_t bits;
    std::memcpy(&bits, &radians, sizeof bits);
    const uint64_t mixed = bits * 0x9E3779B97F4A7C15ull;
    Kept& slot = kept[static_cast<unsigned>(mixed >> 54) % kKept];
    if (slot.bits != bits) {
        slot.bits = bits;
        slot.turn = {std::cos(radians), std::sin(radians)};
    }
    return slot.turn;
}

}  // namespace vk
