#include "tools/dgnconv/png/drawing_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <queue>

namespace dgnconv {

namespace {

constexpr size_t kWindow = 32768;
constexpr size_t kMaxMatch = 258;
// Symbols a block holds before its codes are made: enough that the codes' description (some
// 60 bytes) weighs little, few enough that the codes follow the picture as it changes.
constexpr size_t kBlockSymbols = 32768;
constexpr size_t kStoredMax = 65535;

constexpr int kLitLenCodes = 286;
constexpr int kDistanceCodes = 30;
constexpr int kLengthCodes = 19;

constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10,  11,  13,
                                                  15, 17, 19, 23, 27, 31, 35, 43,  51,  59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
// The order in which the code lengths' own code lengths are written.
constexpr std::array<uint8_t, kLengthCodes> kLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                            11, 4,  12, 3, 13, 2, 14, 1, 15};

// Of each match length, 3 to 258: its code's index among the lengths' codes (0 to 28).
struct LengthCodes {
    std::array<uint8_t, kMaxMatch + 1> index{};
    constexpr LengthCodes()
    {
        for (size_t code = 0; code < kLengthBase.size(); ++code) {
            const size_t end = code + 1 < kLengthBase.size() ? kLengthBase[code + 1] : kMaxMatch + 1;
            for (size_t length = kLengthBase[code]; length < end; ++length)
                index[length] = static_cast<uint8_t>(code);
        }
    }
};
constexpr LengthCodes kLengthCodesOf;

struct DistanceCode {
    uint32_t code;
    uint32_t extraBits;
    uint32_t extra;
};

DistanceCode distanceCode(uint32_t distance)
{
    const uint32_t v = distance - 1;
    if (v < 4)
        return {v, 0, 0};
    const uint32_t top = 31 - static_cast<uint32_t>(__builtin_clz(v));
    return {2 * top + ((v >> (top - 1)) & 1), top - 1, v & ((1u << (top - 1)) - 1)};
}

// Bits out, first bit lowest, as deflate packs them.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    void put(uint32_t bits, uint32_t count)
    {
        buffer_ |= uint64_t{bits} << filled_;
        filled_ += count;
        if (filled_ >= 32) {
            const auto word = static_cast<uint32_t>(buffer_);
            const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                                      static_cast<uint8_t>(word >> 16),
                                      static_cast<uint8_t>(word >> 24)};
            out_.insert(out_.end(), bytes, bytes + 4);
            buffer_ >>= 32;
            filled_ -= 32;
        }
    }
    // Out to the byte boundary, the last bits padded with zeros.
    void align()
    {
        while (filled_ > 0) {
            out_.push_back(static_cast<uint8_t>(buffer_));
            buffer_ >>= 8;
            filled_ = filled_ > 8 ? filled_ - 8 : 0;
        }
        buffer_ = 0;
    }
    void bytes(const uint8_t* data, size_t size) { out_.insert(out_.end(), data, data + size); }

private:
    std::vector<uint8_t>& out_;
    uint64_t buffer_ = 0;
    uint32_t filled_ = 0;
};

// Huffman code lengths of no more than `limit` bits for symbols of `frequencies`; a symbol
// of frequency 0 gets none. When fewer than two symbols occur, two get one bit each, so that
// every code is complete.
void huffmanLengths(const uint32_t* frequencies, int symbols, uint32_t limit, uint8_t* lengths)
{
    std::vector<uint32_t> weights(frequencies, frequencies + symbols);
    int used = 0;
    for (int s = 0; s < symbols; ++s)
        used += weights[s] != 0;
    if (used < 2) {
        std::fill(lengths, lengths + symbols, 0);
        const int only = static_cast<int>(std::find_if(weights.begin(), weights.end(),
                                                       [](uint32_t w) { return w != 0; }) -
                                          weights.begin());
        const int one = only < symbols ? only : 0;
        lengths[one] = 1;
        lengths[one == 0 ? 1 : 0] = 1;
        return;
    }
    for (;;) {
        // The tree: leaves 0 .. symbols-1, inner nodes after them; each node's parent.
        std::vector<int> parent(2 * static_cast<size_t>(symbols), -1);
        using Node = std::pair<uint64_t, int>;  // weight, node
        std::priority_queue<Node, std::vector<Node>, std::greater<>> queue;
        for (int s = 0; s < symbols; ++s)
            if (weights[s] != 0)
                queue.push({weights[s], s});
        int next = symbols;
        while (queue.size() > 1) {
            const Node a = queue.top();
            queue.pop();
            const Node b = queue.top();
            queue.pop();
            parent[static_cast<size_t>(a.second)] = next;
            parent[static_cast<size_t>(b.second)] = next;
            queue.push({a.first + b.first, next++});
        }
        // Depths: a parent's index is always above its children's, so from the root down.
        std::vector<uint32_t> depth(static_cast<size_t>(next), 0);
        for (int node = next - 2; node >= 0; --node)
            if (parent[static_cast<size_t>(node)] >= 0)
                depth[static_cast<size_t>(node)] = depth[static_cast<size_t>(parent[static_cast<size_t>(node)])] + 1;
        uint32_t longest = 0;
        for (int s = 0; s < symbols; ++s) {
            lengths[s] = weights[s] != 0 ? static_cast<uint8_t>(depth[static_cast<size_t>(s)]) : 0;
            longest = std::max<uint32_t>(longest, lengths[s]);
        }
        if (longest <= limit)
            return;
        // Too deep: flatten the weights and build again (all ones make a balanced tree).
        for (uint32_t& weight : weights)
            if (weight != 0)
                weight = weight / 2 + 1;
    }
}

// Canonical codes of `lengths`, bit-reversed for a writer that sends the lowest bit first.
void canonicalCodes(const uint8_t* lengths, int symbols, uint16_t* codes)
{
    std::array<uint16_t, 16> count{};
    for (int s = 0; s < symbols; ++s)
        ++count[lengths[s]];
    count[0] = 0;
    std::array<uint16_t, 16> next{};
    uint32_t code = 0;
    for (size_t bits = 1; bits < 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = static_cast<uint16_t>(code);
    }
    for (int s = 0; s < symbols; ++s) {
        const uint32_t length = lengths[s];
        if (length == 0) {
            codes[s] = 0;
            continue;
        }
        uint32_t value = next[length]++;
        uint32_t reversed = 0;
        for (uint32_t b = 0; b < length; ++b, value >>= 1)
            reversed = reversed << 1 | (value & 1);
        codes[s] = static_cast<uint16_t>(reversed);
    }
}

struct Symbol {
    uint16_t length;    // 0 for a literal
    uint16_t value;     // the literal, or the match's distance
};

// One block's symbols, with their frequencies, written with its own codes or stored.
class Block {
public:
    void literal(uint8_t byte)
    {
        symbols_.push_back({0, byte});
        ++litLen_[byte];
    }
    void match(uint32_t length, uint32_t distance)
    {
        symbols_.push_back({static_cast<uint16_t>(length), static_cast<uint16_t>(distance)});
        ++litLen_[257 + kLengthCodesOf.index[length]];
        ++distances_[distanceCode(distance).code];
    }
    bool full() const { return symbols_.size() >= kBlockSymbols; }

    // Writes the block of the bytes `raw` (what its symbols stand for), final or not.
    void write(BitWriter& bits, std::span<const uint8_t> raw, bool final)
    {
        ++litLen_[256];
        uint8_t lengths[kLitLenCodes + kDistanceCodes] = {};
        huffmanLengths(litLen_.data(), kLitLenCodes, 15, lengths);
        huffmanLengths(distances_.data(), kDistanceCodes, 15, lengths + kLitLenCodes);
        int litLenCount = kLitLenCodes;
        while (litLenCount > 257 && lengths[litLenCount - 1] == 0)
            --litLenCount;
        int distanceCount = kDistanceCodes;
        while (distanceCount > 1 && lengths[kLitLenCodes + distanceCount - 1] == 0)
            --distanceCount;

        // The code lengths, run-length coded: 16 repeats the last 3-6 times, 17 and 18 give
        // 3-10 and 11-138 zeros.
        uint8_t all[kLitLenCodes + kDistanceCodes];
        std::memcpy(all, lengths, static_cast<size_t>(litLenCount));
        std::memcpy(all + litLenCount, lengths + kLitLenCodes, static_cast<size_t>(distanceCount));
        const int total = litLenCount + distanceCount;
        struct Run { uint8_t symbol; uint8_t extra; };
        std::vector<Run> runs;
        std::array<uint32_t, kLengthCodes> runFrequencies{};
        for (int at = 0; at < total;) {
            const uint8_t length = all[at];
            int same = 1;
            while (at + same < total && all[at + same] == length)
                ++same;
            int left = same;
            if (length == 0) {
                while (left >= 11) {
                    const int take = std::min(left, 138);
                    runs.push_back({18, static_cast<uint8_t>(take - 11)});
                    left -= take;
                }
                if (left >= 3) {
                    runs.push_back({17, static_cast<uint8_t>(left - 3)});
                    left = 0;
                }
            } else {
                runs.push_back({length, 0});
                --left;
                while (left >= 3) {
                    const int take = std::min(left, 6);
                    runs.push_back({16, static_cast<uint8_t>(take - 3)});
                    left -= take;
                }
            }
            for (; left > 0; --left)
                runs.push_back({length, 0});
            at += same;
        }
        for (const Run& run : runs)
            ++runFrequencies[run.symbol];
        uint8_t runLengths[kLengthCodes] = {};
        huffmanLengths(runFrequencies.data(), kLengthCodes, 7, runLengths);
        int lengthCount = kLengthCodes;
        while (lengthCount > 4 && runLengths[kLengthOrder[static_cast<size_t>(lengthCount - 1)]] == 0)
            --lengthCount;

        // The coded block's size in bits, against the stored block's.
        uint64_t coded = 3 + 14 + 3 * uint64_t(lengthCount);
        for (const Run& run : runs)
            coded += runLengths[run.symbol] + (run.symbol == 16 ? 2 : run.symbol == 17 ? 3 : run.symbol == 18 ? 7 : 0);
        for (int s = 0; s < kLitLenCodes; ++s)
            coded += uint64_t(litLen_[static_cast<size_t>(s)]) *
                     (lengths[s] + (s >= 257 ? kLengthExtra[static_cast<size_t>(s - 257)] : 0));
        for (int d = 0; d < kDistanceCodes; ++d)
            coded += uint64_t(distances_[static_cast<size_t>(d)]) *
                     (lengths[kLitLenCodes + d] + (d >= 4 ? d / 2 - 1 : 0));
        const uint64_t storedBlocks = std::max<uint64_t>(1, (raw.size() + kStoredMax - 1) / kStoredMax);
        const uint64_t stored = storedBlocks * (3 + 7 + 32) + 8 * uint64_t(raw.size());
        if (stored <= coded) {
            writeStored(bits, raw, final);
        } else {
            uint16_t codes[kLitLenCodes + kDistanceCodes];
            canonicalCodes(lengths, kLitLenCodes, codes);
            canonicalCodes(lengths + kLitLenCodes, kDistanceCodes, codes + kLitLenCodes);
            uint16_t runCodes[kLengthCodes];
            canonicalCodes(runLengths, kLengthCodes, runCodes);
            bits.put(final ? 1 : 0, 1);
            bits.put(2, 2);  // dynamic codes
            bits.put(static_cast<uint32_t>(litLenCount - 257), 5);
            bits.put(static_cast<uint32_t>(distanceCount - 1), 5);
            bits.put(static_cast<uint32_t>(lengthCount - 4), 4);
            for (int i = 0; i < lengthCount; ++i)
                bits.put(runLengths[kLengthOrder[static_cast<size_t>(i)]], 3);
            for (const Run& run : runs) {
                bits.put(runCodes[run.symbol], runLengths[run.symbol]);
                if (run.symbol >= 16)
                    bits.put(run.extra, run.symbol == 16 ? 2 : run.symbol == 17 ? 3 : 7);
            }
            const uint16_t* distanceCodes = codes + kLitLenCodes;
            const uint8_t* distanceLengths = lengths + kLitLenCodes;
            for (const Symbol& symbol : symbols_) {
                if (symbol.length == 0) {
                    bits.put(codes[symbol.value], lengths[symbol.value]);
                    continue;
                }
                const size_t index = kLengthCodesOf.index[symbol.length];
                bits.put(codes[257 + index], lengths[257 + index]);
                if (kLengthExtra[index] != 0)
                    bits.put(symbol.length - kLengthBase[index], kLengthExtra[index]);
                const DistanceCode distance = distanceCode(symbol.value);
                bits.put(distanceCodes[distance.code], distanceLengths[distance.code]);
                if (distance.extraBits != 0)
                    bits.put(distance.extra, distance.extraBits);
            }
            bits.put(codes[256], lengths[256]);
        }
        symbols_.clear();
        litLen_.fill(0);
        distances_.fill(0);
    }

    static void writeStored(BitWriter& bits, std::span<const uint8_t> raw, bool final)
    {
        size_t at = 0;
        do {
            const size_t size = std::min(kStoredMax, raw.size() - at);
            const bool end = at + size == raw.size();
            bits.put(final && end ? 1 : 0, 1);
            bits.put(0, 2);
            bits.align();
            const uint8_t head[4] = {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                                     static_cast<uint8_t>(~size), static_cast<uint8_t>(~size >> 8)};
            bits.bytes(head, 4);
            bits.bytes(raw.data() + at, size);
            at += size;
        } while (at < raw.size());
    }

    Block() { symbols_.reserve(kBlockSymbols); }

private:
    std::vector<Symbol> symbols_;
    std::array<uint32_t, kLitLenCodes> litLen_{};
    std::array<uint32_t, kDistanceCodes> distances_{};
};

// How many bytes from `at` repeat those `distance` back, up to `limit`.
size_t matchLength(const uint8_t* at, size_t distance, size_t limit)
{
    const uint8_t* from = at - distance;
    size_t length = 0;
    while (length + 4 <= limit) {
        uint32_t a;
        uint32_t b;
        std::memcpy(&a, at + length, 4);
        std::memcpy(&b, from + length, 4);
        if (a != b)
            return length + static_cast<size_t>(__builtin_ctz(a ^ b) / 8);
        length += 4;
    }
    while (length < limit && at[length] == from[length])
        ++length;
    return length;
}

}  // namespace

void deflateDrawing(std::span<const uint8_t> history, std::span<const uint8_t> bytes,
                    DrawingLayout layout, bool last, std::vector<uint8_t>& out)
{
    // The history and the bytes side by side, so that a match may run from one into the other.
    std::vector<uint8_t> joined;
    const uint8_t* data = bytes.data();
    size_t before = 0;
    if (!history.empty()) {
        before = std::min(history.size(), kWindow);
        joined.reserve(before + bytes.size());
        joined.insert(joined.end(), history.end() - static_cast<ptrdiff_t>(before), history.end());
        joined.insert(joined.end(), bytes.begin(), bytes.end());
        data = joined.data() + before;
    }
    // The two places looked at: the pixel on the left, the pixel above (when the window
    // reaches it). A match of the far one must be longer to pay for its distance's bits.
    // (The pixels above on the left and right find more of a diagonal line, but drawings'
    // pictures came out larger with them: their distances' codes cost more than they gain.)
    const size_t left = std::clamp<size_t>(layout.pixelBytes, 1, kWindow);
    const size_t above = layout.rowBytes > left && layout.rowBytes <= kWindow ? layout.rowBytes : 0;
    constexpr size_t kLeftShortest = 3;
    constexpr size_t kAboveShortest = 4;

    out.reserve(out.size() + bytes.size() / 8 + 64);
    BitWriter bits(out);
    Block block;
    const size_t size = bytes.size();
    size_t blockStart = 0;
    size_t at = 0;
    while (at < size) {
        const size_t limit = std::min(kMaxMatch, size - at);
        const size_t reach = at + before;
        size_t best = 0;
        size_t distance = 0;
        if (left <= reach) {
            const size_t length = matchLength(data + at, left, limit);
            if (length >= kLeftShortest) {
                best = length;
                distance = left;
            }
        }
        if (above != 0 && above <= reach && best < limit) {
            const size_t length = matchLength(data + at, above, limit);
            if (length >= kAboveShortest && length > best) {
                best = length;
                distance = above;
            }
        }
        if (distance != 0) {
            block.match(static_cast<uint32_t>(best), static_cast<uint32_t>(distance));
            at += best;
        } else {
            block.literal(data[at]);
            ++at;
        }
        if (block.full()) {
            block.write(bits, {data + blockStart, at - blockStart}, false);
            blockStart = at;
        }
    }
    if (last || at != blockStart)
        block.write(bits, {data + blockStart, at - blockStart}, last);
    if (!last) {
        // A sync flush: an empty stored block brings the stream to a byte boundary.
        bits.put(0, 3);
        bits.align();
        const uint8_t marker[4] = {0x00, 0x00, 0xFF, 0xFF};
        bits.bytes(marker, 4);
    } else {
        bits.align();
    }
}

std::vector<uint8_t> zlibDrawing(std::span<const uint8_t> bytes, DrawingLayout layout)
{
    // Deflate with a 32 KB window, and the fastest level's class for a reader's interest.
    std::vector<uint8_t> out = {0x78, 0x01};
    deflateDrawing({}, bytes, layout, true, out);
    const auto adler = static_cast<uint32_t>(
        adler32_z(adler32(0, nullptr, 0), bytes.data(), bytes.size()));
    out.insert(out.end(), {static_cast<uint8_t>(adler >> 24), static_cast<uint8_t>(adler >> 16),
                           static_cast<uint8_t>(adler >> 8), static_cast<uint8_t>(adler)});
    return out;
}

}  // namespace dgnconv
