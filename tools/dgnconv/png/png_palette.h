// The colours of a picture as its rows come, in the order they first appear, for writing it
// with a palette: a drawing's picture often holds no more than 256 colours (a pen or two
// anti-aliased on the ground), and a byte a pixel compresses in a third of the time of three,
// into a smaller file that reads back as the same pixels.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace dgnconv {

class PngPalette {
public:
    static constexpr size_t kMostColours = 256;

    // The index of `colour` (any 24-bit value), which is added when new; false, and the
    // palette given up for good, at colour 257.
    bool indexOf(uint32_t colour, uint8_t& index)
    {
        if (full_)
            return false;
        if (colour == lastColour_ && !colours_.empty()) {
            index = lastIndex_;
            return true;
        }
        // Open addressing over twice as many slots as colours: a slot holds colour + 1, or 0.
        size_t slot = firstSlot(colour);
        for (;; slot = (slot + 1) & (kSlots - 1)) {
            if (slots_[slot] == colour + 1) {
                index = indices_[slot];
                break;
            }
            if (slots_[slot] == 0) {
                if (colours_.size() == kMostColours) {
                    full_ = true;
                    return false;
                }
                slots_[slot] = colour + 1;
                indices_[slot] = index = static_cast<uint8_t>(colours_.size());
                colours_.push_back(colour);
                break;
            }
        }
        lastColour_ = colour;
        lastIndex_ = index;
        return true;
    }

    // The index of `colour` when it sits where its hash points (as nearly every colour held
    // does), else -1 for indexOf() to settle: one load and a comparison that is nearly always
    // true, cheap enough for every pixel.
    int quickIndex(uint32_t colour) const
    {
        const size_t slot = firstSlot(colour);
        return slots_[slot] == colour + 1 ? indices_[slot] : -1;
    }

    bool full() const { return full_; }
    // The colours by index, as given.
    const std::vector<uint32_t>& colours() const { return colours_; }

private:
    static constexpr int kSlotBits = 9;
    static constexpr size_t kSlots = size_t{1} << kSlotBits;

    static size_t firstSlot(uint32_t colour) { return (colour * 2654435761u) >> (32 - kSlotBits); }

    std::array<uint32_t, kSlots> slots_{};
    std::array<uint8_t, kSlots> indices_{};
    std::vector<uint32_t> colours_;
    uint32_t lastColour_ = 0;
    uint8_t lastIndex_ = 0;
    bool full_ = false;
};

}  // namespace dgnconv
