#include "tools/dgnconv/png/drawing_deflate.h"

#include <libdeflate.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>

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

// Bits out, first bit lowest, as deflate packs them, straight into `out`. A stretch of
// writing first makes room for the most bytes it may write (`open`) and then works on a copy
// of the writer's state (`Bits`), which the compiler keeps in registers: held in the writer,
// every byte stored would make it load and store that state again.
class BitWriter {
public:
    struct Bits {
        uint8_t* at;
        uint64_t buffer;
        uint32_t filled;

        void put(uint32_t bits, uint32_t count)
        {
            buffer |= uint64_t{bits} << filled;
            filled += count;
            if (filled >= 32) {
                const auto word = static_cast<uint32_t>(buffer);
                at[0] = static_cast<uint8_t>(word);
                at[1] = static_cast<uint8_t>(word >> 8);
                at[2] = static_cast<uint8_t>(word >> 16);
                at[3] = static_cast<uint8_t>(word >> 24);
                at += 4;
                buffer >>= 32;
                filled -= 32;
            }
        }
    };

    explicit BitWriter(std::vector<uint8_t>& out) : out_(out), used_(out.size()) {}

    // Room for `bytes` more bytes (besides the bits pending), until close().
    Bits open(size_t bytes)
    {
        const size_t needed = used_ + bytes + 8;
        if (out_.size() < needed) {
            if (out_.capacity() < needed)
                out_.reserve(std::max(needed, 2 * out_.capacity()));
            out_.resize(needed);
        }
        return {out_.data() + used_, buffer_, filled_};
    }
    void close(const Bits& bits)
    {
        used_ = static_cast<size_t>(bits.at - out_.data());
        buffer_ = bits.buffer;
        filled_ = bits.filled;
    }

    void put(uint32_t bits, uint32_t count)
    {
        Bits open = this->open(0);
        open.put(bits, count);
        close(open);
    }
    // Out to the byte boundary, the last bits padded with zeros.
    void align()
    {
        Bits open = this->open(0);
        for (; open.filled > 0; open.buffer >>= 8) {
            *open.at++ = static_cast<uint8_t>(open.buffer);
            open.filled = open.filled > 8 ? open.filled - 8 : 0;
        }
        open.buffer = 0;
        close(open);
    }
    // Whole bytes, after align().
    void bytes(const uint8_t* data, size_t size)
    {
        if (size == 0)  // an empty stored block's bytes may be no bytes at all (null)
            return;
        Bits open = this->open(size);
        std::memcpy(open.at, data, size);
        open.at += size;
        close(open);
    }
    // `out` cut to the bytes written; the writer is done.
    void finish() { out_.resize(used_); }

private:
    std::vector<uint8_t>& out_;
    size_t used_;
    uint64_t buffer_ = 0;
    uint32_t filled_ = 0;
};

// Huffman code lengths of no more than `limit` bits for symbols of `frequencies` (at most
// kLitLenCodes of them); a symbol of frequency 0 gets none. When fewer than two symbols occur,
// two get one bit each, so that every code is complete.
void huffmanLengths(const uint32_t* frequencies, int symbols, uint32_t limit, uint8_t* lengths)
{
    std::array<uint64_t, kLitLenCodes> weights{};
    std::copy(frequencies, frequencies + symbols, weights.begin());
    int used = 0;
    for (int s = 0; s < symbols; ++s)
        used += weights[static_cast<size_t>(s)] != 0;
    if (used < 2) {
        std::fill(lengths, lengths + symbols, 0);
        const int only = static_cast<int>(
            std::find_if(weights.begin(), weights.begin() + symbols, [](uint64_t w) { return w != 0; }) -
            weights.begin());
        const int one = only < symbols ? only : 0;
        lengths[one] = 1;
        lengths[one == 0 ? 1 : 0] = 1;
        return;
    }
    // The tree: leaves 0 .. symbols-1, inner nodes after them, each node's weight and parent.
    std::array<uint64_t, 2 * kLitLenCodes> weight{};
    std::array<int, 2 * kLitLenCodes> parent{};
    std::array<int, kLitLenCodes> leaves{};
    std::array<uint32_t, 2 * kLitLenCodes> depth{};
    for (;;) {
        // The two lightest nodes are joined until one is left, the lighter (or, of equal
        // weights, the lower numbered) first. The leaves are taken in that order; the inner
        // nodes come out of the joining in it already (each weighs no less than the one
        // before), so two queues give what one priority queue of all the nodes would.
        int leafCount = 0;
        for (int s = 0; s < symbols; ++s) {
            weight[static_cast<size_t>(s)] = weights[static_cast<size_t>(s)];
            parent[static_cast<size_t>(s)] = -1;
            if (weights[static_cast<size_t>(s)] != 0)
                leaves[static_cast<size_t>(leafCount++)] = s;
        }
        std::sort(leaves.begin(), leaves.begin() + leafCount, [&](int a, int b) {
            return weight[static_cast<size_t>(a)] != weight[static_cast<size_t>(b)]
                       ? weight[static_cast<size_t>(a)] < weight[static_cast<size_t>(b)]
                       : a < b;
        });
        int nextLeaf = 0;
        int nextInner = symbols;
        int next = symbols;
        const auto lightest = [&] {
            // A leaf's number is below every inner node's: of equal weights the leaf goes first.
            if (nextLeaf < leafCount &&
                (nextInner == next || weight[static_cast<size_t>(leaves[static_cast<size_t>(nextLeaf)])] <=
                                          weight[static_cast<size_t>(nextInner)]))
                return leaves[static_cast<size_t>(nextLeaf++)];
            return nextInner++;
        };
        for (int joins = leafCount - 1; joins > 0; --joins) {
            const int a = lightest();
            const int b = lightest();
            parent[static_cast<size_t>(a)] = next;
            parent[static_cast<size_t>(b)] = next;
            weight[static_cast<size_t>(next)] = weight[static_cast<size_t>(a)] + weight[static_cast<size_t>(b)];
            parent[static_cast<size_t>(next)] = -1;
            ++next;
        }
        // Depths: a parent's index is always above its children's, so from the root down.
        depth[static_cast<size_t>(next - 1)] = 0;
        for (int node = next - 2; node >= 0; --node)
            depth[static_cast<size_t>(node)] =
                parent[static_cast<size_t>(node)] >= 0 ? depth[static_cast<size_t>(parent[static_cast<size_t>(node)])] + 1 : 0;
        uint32_t longest = 0;
        for (int s = 0; s < symbols; ++s) {
            lengths[s] = weights[static_cast<size_t>(s)] != 0 ? static_cast<uint8_t>(depth[static_cast<size_t>(s)]) : 0;
            longest = std::max<uint32_t>(longest, lengths[s]);
        }
        if (longest <= limit)
            return;
        // Too deep: flatten the weights and build again (all ones make a balanced tree).
        for (uint64_t& w : weights)
            if (w != 0)
                w = w / 2 + 1;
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

// A run of the code lengths' run-length code: 16 repeats the last 3-6 times, 17 and 18 give
// 3-10 and 11-138 zeros.
struct Run {
    uint8_t symbol;
    uint8_t extra;
};

uint32_t runExtraBits(uint8_t symbol) { return symbol == 16 ? 2 : symbol == 17 ? 3 : symbol == 18 ? 7 : 0; }

}  // namespace

// One block of the plan: the bytes and symbols it stands for, and its codes, or stored.
struct DrawingPlan::Block {
    size_t rawBegin = 0;
    size_t rawEnd = 0;
    size_t symbolBegin = 0;
    size_t symbolEnd = 0;
    bool final = false;
    bool stored = false;
    uint64_t codedBits = 0;
    uint8_t lengths[kLitLenCodes + kDistanceCodes] = {};
    uint8_t runLengths[kLengthCodes] = {};
    int litLenCount = 0;
    int distanceCount = 0;
    int lengthCount = 0;
    std::vector<Run> runs;

    // Chooses the codes for symbols of these frequencies (the end of block not yet counted),
    // or storing, whichever is smaller.
    void plan(std::array<uint32_t, kLitLenCodes>& litLen, const std::array<uint32_t, kDistanceCodes>& distances)
    {
        ++litLen[256];
        huffmanLengths(litLen.data(), kLitLenCodes, 15, lengths);
        huffmanLengths(distances.data(), kDistanceCodes, 15, lengths + kLitLenCodes);
        litLenCount = kLitLenCodes;
        while (litLenCount > 257 && lengths[litLenCount - 1] == 0)
            --litLenCount;
        distanceCount = kDistanceCodes;
        while (distanceCount > 1 && lengths[kLitLenCodes + distanceCount - 1] == 0)
            --distanceCount;

        // The code lengths, run-length coded.
        uint8_t all[kLitLenCodes + kDistanceCodes];
        std::memcpy(all, lengths, static_cast<size_t>(litLenCount));
        std::memcpy(all + litLenCount, lengths + kLitLenCodes, static_cast<size_t>(distanceCount));
        const int total = litLenCount + distanceCount;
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
        huffmanLengths(runFrequencies.data(), kLengthCodes, 7, runLengths);
        lengthCount = kLengthCodes;
        while (lengthCount > 4 && runLengths[kLengthOrder[static_cast<size_t>(lengthCount - 1)]] == 0)
            --lengthCount;

        // The coded block's size in bits, against the stored block's.
        codedBits = 3 + 14 + 3 * uint64_t(lengthCount);
        for (const Run& run : runs)
            codedBits += runLengths[run.symbol] + runExtraBits(run.symbol);
        for (int s = 0; s < kLitLenCodes; ++s)
            codedBits += uint64_t(litLen[static_cast<size_t>(s)]) *
                         (lengths[s] + (s >= 257 ? kLengthExtra[static_cast<size_t>(s - 257)] : 0));
        for (int d = 0; d < kDistanceCodes; ++d)
            codedBits += uint64_t(distances[static_cast<size_t>(d)]) *
                         (lengths[kLitLenCodes + d] + (d >= 4 ? d / 2 - 1 : 0));
        const uint64_t raw = rawEnd - rawBegin;
        const uint64_t storedBlocks = std::max<uint64_t>(1, (raw + kStoredMax - 1) / kStoredMax);
        stored = storedBlocks * (3 + 7 + 32) + 8 * raw <= codedBits;
        if (stored)
            runs = {};
    }

    // Where the stream's bit count stands after this block, from `bits`.
    uint64_t end(uint64_t bits) const
    {
        if (!stored)
            return bits + codedBits;
        size_t at = rawBegin;
        do {
            const size_t size = std::min(kStoredMax, rawEnd - at);
            bits = (bits + 3 + 7) / 8 * 8 + 32 + 8 * uint64_t(size);
            at += size;
        } while (at < rawEnd);
        return bits;
    }

    void write(BitWriter& bits, const uint8_t* data, std::span<const Symbol> symbols) const
    {
        if (stored) {
            writeStored(bits, {data + rawBegin, rawEnd - rawBegin});
            return;
        }
        uint16_t codes[kLitLenCodes + kDistanceCodes];
        canonicalCodes(lengths, kLitLenCodes, codes);
        canonicalCodes(lengths + kLitLenCodes, kDistanceCodes, codes + kLitLenCodes);
        uint16_t runCodes[kLengthCodes];
        canonicalCodes(runLengths, kLengthCodes, runCodes);
        // Every bit of the block fits in `codedBits`.
        BitWriter::Bits out = bits.open(static_cast<size_t>(codedBits / 8 + 1));
        out.put(final ? 1 : 0, 1);
        out.put(2, 2);  // dynamic codes
        out.put(static_cast<uint32_t>(litLenCount - 257), 5);
        out.put(static_cast<uint32_t>(distanceCount - 1), 5);
        out.put(static_cast<uint32_t>(lengthCount - 4), 4);
        for (int i = 0; i < lengthCount; ++i)
            out.put(runLengths[kLengthOrder[static_cast<size_t>(i)]], 3);
        for (const Run& run : runs) {
            out.put(runCodes[run.symbol], runLengths[run.symbol]);
            if (run.symbol >= 16)
                out.put(run.extra, runExtraBits(run.symbol));
        }
        const uint16_t* distanceCodes = codes + kLitLenCodes;
        const uint8_t* distanceLengths = lengths + kLitLenCodes;
        for (const Symbol& symbol : symbols.subspan(symbolBegin, symbolEnd - symbolBegin)) {
            if (symbol.length == 0) {
                out.put(codes[symbol.value], lengths[symbol.value]);
                continue;
            }
            const size_t index = kLengthCodesOf.index[symbol.length];
            out.put(codes[257 + index], lengths[257 + index]);
            if (kLengthExtra[index] != 0)
                out.put(symbol.length - kLengthBase[index], kLengthExtra[index]);
            const DistanceCode distance = distanceCode(symbol.value);
            out.put(distanceCodes[distance.code], distanceLengths[distance.code]);
            if (distance.extraBits != 0)
                out.put(distance.extra, distance.extraBits);
        }
        out.put(codes[256], lengths[256]);
        bits.close(out);
    }

    void writeStored(BitWriter& bits, std::span<const uint8_t> raw) const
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
};

namespace {

// How many bytes from `at` repeat those `distance` back, up to `limit`. Asked twice for every
// byte of a picture, and worth a call's cost only when kept inline.
[[gnu::always_inline]] inline size_t matchLength(const uint8_t* at, size_t distance, size_t limit)
{
    const uint8_t* from = at - distance;
    size_t length = 0;
#if defined(__SSE2__)
    // Sixteen bytes a step: the ground of a drawing repeats for the longest matches there are.
    while (length + 16 <= limit) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + length));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + length));
        const auto unlike = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b))) ^ 0xFFFFu;
        if (unlike != 0)
            return length + static_cast<size_t>(__builtin_ctz(unlike));
        length += 16;
    }
#endif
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

DrawingPlan::DrawingPlan(std::span<const uint8_t> history, std::span<const uint8_t> bytes,
                         DrawingLayout layout, bool last)
    : bytes_(bytes), data_(bytes.data()), last_(last)
{
    // The history and the bytes side by side, so that a match may run from one into the other.
    size_t before = 0;
    if (!history.empty()) {
        before = std::min(history.size(), kWindow);
        joined_.reserve(before + bytes.size());
        joined_.insert(joined_.end(), history.end() - static_cast<ptrdiff_t>(before), history.end());
        joined_.insert(joined_.end(), bytes.begin(), bytes.end());
        data_ = joined_.data() + before;
    }
    // The two places looked at: the pixel on the left, the pixel above (when the window
    // reaches it). A match of the far one must be longer to pay for its distance's bits.
    // (The pixels above on the left and right find more of a diagonal line, but drawings'
    // pictures came out larger with them: their distances' codes cost more than they gain.)
    const size_t left = std::clamp<size_t>(layout.pixelBytes, 1, kWindow);
    const size_t above = layout.rowBytes > left && layout.rowBytes <= kWindow ? layout.rowBytes : 0;
    constexpr size_t kLeftShortest = 3;
    constexpr size_t kAboveShortest = 4;

    const uint8_t* const data = data_;
    // A symbol a byte at most: room once, of which only the pages written are touched.
    symbols_.reserve(bytes.size());
    std::array<uint32_t, kLitLenCodes> litLen{};
    std::array<uint32_t, kDistanceCodes> distances{};
    const auto endBlock = [&](size_t rawEnd, bool final) {
        Block& block = blocks_.emplace_back();
        block.rawBegin = blocks_.size() > 1 ? blocks_[blocks_.size() - 2].rawEnd : 0;
        block.rawEnd = rawEnd;
        block.symbolBegin = blocks_.size() > 1 ? blocks_[blocks_.size() - 2].symbolEnd : 0;
        block.final = final;
        block.plan(litLen, distances);
        // A stored block needs its bytes only.
        if (block.stored)
            symbols_.resize(block.symbolBegin);
        block.symbolEnd = symbols_.size();
        litLen.fill(0);
        distances.fill(0);
    };
    const size_t size = bytes.size();
    size_t blockSymbols = 0;
    size_t at = 0;
    size_t blockStart = 0;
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
            symbols_.push_back({static_cast<uint16_t>(best), static_cast<uint16_t>(distance)});
            ++litLen[257 + kLengthCodesOf.index[best]];
            ++distances[distanceCode(static_cast<uint32_t>(distance)).code];
            at += best;
        } else {
            symbols_.push_back({0, data[at]});
            ++litLen[data[at]];
            ++at;
        }
        if (++blockSymbols == kBlockSymbols) {
            endBlock(at, false);
            blockSymbols = 0;
            blockStart = at;
        }
    }
    if (last || at != blockStart)
        endBlock(at, last);

    uint64_t bits = 0;
    for (const Block& block : blocks_)
        bits = block.end(bits);
    if (!last)
        bits = (bits + 3 + 7) / 8 * 8 + 32;  // the sync flush
    size_ = static_cast<size_t>((bits + 7) / 8);
}

DrawingPlan::~DrawingPlan() = default;

void DrawingPlan::write(std::vector<uint8_t>& out) const
{
    BitWriter bits(out);
    for (const Block& block : blocks_)
        block.write(bits, data_, symbols_);
    if (!last_) {
        // A sync flush: an empty stored block brings the stream to a byte boundary.
        bits.put(0, 3);
        bits.align();
        const uint8_t marker[4] = {0x00, 0x00, 0xFF, 0xFF};
        bits.bytes(marker, 4);
    } else {
        bits.align();
    }
    bits.finish();
}

std::vector<uint8_t> DrawingPlan::zlib() const
{
    // Deflate with a 32 KB window, and the fastest level's class for a reader's interest.
    std::vector<uint8_t> out = {0x78, 0x01};
    out.reserve(size_ + kZlibFraming);
    write(out);
    // libdeflate's Adler-32 is zlib's, several times as fast.
    const uint32_t adler = libdeflate_adler32(1, bytes_.data(), bytes_.size());
    out.insert(out.end(), {static_cast<uint8_t>(adler >> 24), static_cast<uint8_t>(adler >> 16),
                           static_cast<uint8_t>(adler >> 8), static_cast<uint8_t>(adler)});
    return out;
}

void deflateDrawing(std::span<const uint8_t> history, std::span<const uint8_t> bytes,
                    DrawingLayout layout, bool last, std::vector<uint8_t>& out)
{
    DrawingPlan(history, bytes, layout, last).write(out);
}

std::vector<uint8_t> zlibDrawing(std::span<const uint8_t> bytes, DrawingLayout layout)
{
    return DrawingPlan({}, bytes, layout, true).zlib();
}

}  // namespace dgnconv
