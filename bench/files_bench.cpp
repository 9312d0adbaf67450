// Reads a file of 32 MiB with the element reader's own calls (a position query, the two
// 2-byte header words, a seek back to the element's start, then the whole element) and
// reports the cost of one kernel call, from disk through the read buffer and from memory: one
// JSON object a line, one line a source.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "kernels/imaging_kernel.h"
#include "toolkit/imaging/memory_files.h"

namespace {

constexpr size_t kFileSize = 32u << 20;

// Elements of 40 to 230 bytes: a type word, a words-to-follow word, then that many words.
std::vector<uint8_t> elements()
{
    std::vector<uint8_t> bytes;
    uint32_t seed = 12345;
    while (bytes.size() + 256 < kFileSize) {
        seed = seed * 1103515245u + 12345u;
        const uint16_t words = static_cast<uint16_t>(18 + (seed >> 16) % 96);
        bytes.insert(bytes.end(), {0x08, 0x03, static_cast<uint8_t>(words), static_cast<uint8_t>(words >> 8)});
        bytes.resize(bytes.size() + 2u * words, 0x11);
    }
    bytes.insert(bytes.end(), {0xFF, 0xFF});
    return bytes;
}

void readLikeTheReader(const char* what, int32_t file)
{
    std::vector<uint8_t> element(1 << 17);
    uint64_t calls = 0, bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const int32_t start = ikSeek(file, 0, IK_SEEK_CUR);
        uint8_t word[2];
        if (ikRead(file, word, 2) != 2 || (word[0] == 0xFF && word[1] == 0xFF))
            break;
        if (ikRead(file, word, 2) != 2)
            break;
        const uint32_t length = 2u * (word[0] | word[1] << 8) + 4;
        ikSeek(file, start, IK_SEEK_SET);
        bytes += static_cast<uint32_t>(ikRead(file, element.data(), length));
        calls += 5;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("{\"source\": \"%s\", \"calls\": %llu, \"ns_a_call\": %.1f, \"mib_per_s\": %.0f}\n", what,
                static_cast<unsigned long long>(calls), seconds * 1e9 / static_cast<double>(calls),
                static_cast<double>(bytes) / seconds / (1 << 20));
}

}  // namespace

int main()
{
    const std::vector<uint8_t> bytes = elements();
    const auto path = std::filesystem::temp_directory_path() / "dgn-files-bench.bin";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    const int32_t disk = ikOpen(path.c_str(), IK_OPEN_READ_BINARY, IK_PERMISSION_READ);
    readLikeTheReader("disk", disk);
    ikClose(disk);
    const int32_t memory = ikOpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
    readLikeTheReader("memory", memory);
    ikClose(memory);
    std::filesystem::remove(path);
    return 0;
}
