// The imaging kernel's files: reads and seeks through the read buffer, on disk and in memory,
// many handles at once and handles shared between threads.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kernels/imaging_kernel.h"
#include "toolkit/imaging/memory_files.h"

namespace {

constexpr int32_t kBuffer = 64 * 1024;  // the kernel's read buffer
constexpr int32_t kFileSize = 3 * kBuffer + 1234;

// Byte i of the test content: every 4-byte group holds its own index, little-endian, so that
// any slice can be checked against its position.
std::vector<uint8_t> indexedContent(int32_t size)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    for (int32_t i = 0; i < size; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>((i / 4) >> (8 * (i % 4)));
    return bytes;
}

// A temporary file of this process's own (test programs run side by side share the folder),
// removed at the end of its scope.
class TempFile {
public:
    TempFile(const std::string& name, const std::vector<uint8_t>& bytes)
        : path_((std::filesystem::path(testing::TempDir()) /
                 (std::to_string(::getpid()) + "-" + name))
                    .string())
    {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    ~TempFile() { std::filesystem::remove(path_); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    const char* path() const { return path_.c_str(); }

private:
    std::string path_;
};

std::vector<uint8_t> slice(const std::vector<uint8_t>& bytes, int64_t from, int64_t count)
{
    from = std::min<int64_t>(from, static_cast<int64_t>(bytes.size()));
    const int64_t to = std::min<int64_t>(from + count, static_cast<int64_t>(bytes.size()));
    return {bytes.begin() + from, bytes.begin() + to};
}

enum class Source { Disk, Memory };

// The same reads must give the same bytes whether a handle serves a file or a memory block.
class FileReads : public testing::TestWithParam<Source> {
protected:
    void SetUp() override
    {
        content_ = indexedContent(kFileSize);
        if (GetParam() == Source::Disk) {
            file_ = std::make_unique<TempFile>("imaging_files_reads.bin", content_);
            handle_ = ikOpen(file_->path(), IK_OPEN_READ_BINARY, IK_PERMISSION_READ);
        } else {
            handle_ = ikOpenMemory(content_.data(), static_cast<uint32_t>(content_.size()));
        }
        ASSERT_GE(handle_, 0);
    }
    void TearDown() override
    {
        if (handle_ >= 0) {
            EXPECT_EQ(ikClose(handle_), IK_SUCCESS);
        }
    }

    std::vector<uint8_t> read(int32_t count)
    {
        std::vector<uint8_t> out(static_cast<size_t>(count) + 16, 0xEE);
        const int32_t got = ikRead(handle_, out.data(), static_cast<uint32_t>(count));
        EXPECT_GE(got, 0);
        EXPECT_TRUE(std::all_of(out.begin() + std::max(got, 0), out.end(),
                                [](uint8_t b) { return b == 0xEE; }))
            << "bytes written past the count read";
        out.resize(static_cast<size_t>(std::max(got, 0)));
        return out;
    }

    std::vector<uint8_t> content_;
    std::unique_ptr<TempFile> file_;
    int32_t handle_ = -1;
};

TEST_P(FileReads, ReadsGiveTheBytesAtThePositionAcrossTheBufferEdges)
{
    struct Case {
        int32_t position;
        int32_t count;
        int32_t expected;
    };
    const Case cases[] = {
        {0, 2, 2},
        {kBuffer - 2, 4, 4},                    // straddles the first buffer's end
        {kBuffer, 1, 1},                        // the first byte of the second buffer
        {10, 2 * kBuffer + 7, 2 * kBuffer + 7}, // larger than the buffer
        {kBuffer - 1, kBuffer + 2, kBuffer + 2},
        {kFileSize - 3, 10, 3},                 // past the end: fewer bytes
        {kFileSize, 5, 0},
        {kFileSize + 100, 5, 0},                // positioned beyond the end
        {0, kFileSize + 1, kFileSize},
        {5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.position << ", " << c.count << " bytes");
        ASSERT_EQ(ikSeek(handle_, c.position, IK_SEEK_SET), c.position);
        EXPECT_EQ(read(c.count), slice(content_, c.position, c.count));
        EXPECT_EQ(ikSeek(handle_, 0, IK_SEEK_CUR), c.position + c.expected);
    }
}

TEST_P(FileReads, ReadsOfEveryShortCountGiveExactlyThoseBytes)
{
    // Short reads inside the buffer are copied in pieces of 16, 8, 4, 2 and 1 bytes, the last
    // one overlapping the one before: every count over a few pieces, and around the length
    // where a plain copy takes over, gives its bytes and writes none beyond them.
    std::vector<int32_t> counts;
    for (int32_t count = 1; count <= 70; ++count)
        counts.push_back(count);
    counts.insert(counts.end(), {511, 512, 513, 1000});
    for (int32_t count : counts) {
        const int32_t position = 1001 + 3 * count;
        ASSERT_EQ(ikSeek(handle_, position, IK_SEEK_SET), position);
        EXPECT_EQ(read(count), slice(content_, position, count)) << count << " bytes";
    }
}

TEST_P(FileReads, SmallSequentialReadsWalkTheWholeFile)
{
    // The element reader's pattern: a header word, the length word, then the rest.
    const int32_t steps[] = {2, 2, 28, 1, 3, 500, 2, 7};
    std::vector<uint8_t> all;
    for (size_t i = 0; static_cast<int32_t>(all.size()) < kFileSize; ++i) {
        const int32_t before = ikSeek(handle_, 0, IK_SEEK_CUR);
        ASSERT_EQ(before, static_cast<int32_t>(all.size()));
        const auto got = read(steps[i % std::size(steps)]);
        ASSERT_FALSE(got.empty());
        all.insert(all.end(), got.begin(), got.end());
    }
    EXPECT_EQ(all, content_);
    EXPECT_TRUE(read(2).empty());
}

TEST_P(FileReads, SeeksMoveThePositionOrRefuseWithoutMoving)
{
    ASSERT_EQ(ikSeek(handle_, 70000, IK_SEEK_SET), 70000);
    // Offset 0 from the current position tells the position and leaves it.
    EXPECT_EQ(ikSeek(handle_, 0, IK_SEEK_CUR), 70000);
    EXPECT_EQ(ikSeek(handle_, 0, IK_SEEK_CUR), 70000);
    EXPECT_EQ(read(4), slice(content_, 70000, 4));

    EXPECT_EQ(ikSeek(handle_, -70004, IK_SEEK_CUR), 0);
    EXPECT_EQ(ikSeek(handle_, 8, IK_SEEK_CUR), 8);
    EXPECT_EQ(ikSeek(handle_, -4, 2), kFileSize - 4);
    EXPECT_EQ(read(8), slice(content_, kFileSize - 4, 4));

    ASSERT_EQ(ikSeek(handle_, 100, IK_SEEK_SET), 100);
    EXPECT_LT(ikSeek(handle_, -101, IK_SEEK_CUR), 0);
    EXPECT_LT(ikSeek(handle_, -1, IK_SEEK_SET), 0);
    EXPECT_LT(ikSeek(handle_, INT32_MAX, IK_SEEK_CUR), 0);
    EXPECT_LT(ikSeek(handle_, 0, 3), 0);
    EXPECT_EQ(ikSeek(handle_, 0, IK_SEEK_CUR), 100) << "a refused seek moved the position";
}

INSTANTIATE_TEST_SUITE_P(BothSources, FileReads, testing::Values(Source::Disk, Source::Memory),
                         [](const auto& info) {
                             return info.param == Source::Disk ? "Disk" : "Memory";
                         });

// A file changed on disk behind an open handle shows which reads went to the disk: bytes
// inside the buffer come from it, a seek inside it does not refill it, a read outside does.
TEST(DiskFile, ReadsAndSeeksInsideTheBufferDoNotGoToTheDisk)
{
    const auto content = indexedContent(kFileSize);
    const TempFile temp("imaging_files_buffer.bin", content);
    const int32_t file = ikOpen(temp.path(), IK_OPEN_READ_BINARY, IK_PERMISSION_READ);
    ASSERT_GE(file, 0);
    uint8_t two[2];
    ASSERT_EQ(ikRead(file, two, 2), 2);

    const int writer = ::open(temp.path(), O_WRONLY);
    ASSERT_GE(writer, 0);
    const uint8_t changed[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    ASSERT_EQ(::pwrite(writer, changed, 4, 1000), 4);
    ::close(writer);

    uint8_t got[4];
    ASSERT_EQ(ikSeek(file, 1000, IK_SEEK_SET), 1000);
    ASSERT_EQ(ikRead(file, got, 4), 4);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 4), slice(content, 1000, 4)) << "buffer refilled";

    ASSERT_EQ(ikSeek(file, 2 * kBuffer, IK_SEEK_SET), 2 * kBuffer);
    ASSERT_EQ(ikRead(file, got, 4), 4);  // leaves the buffer: refilled from there
    ASSERT_EQ(ikSeek(file, 1000, IK_SEEK_SET), 1000);
    ASSERT_EQ(ikRead(file, got, 4), 4);
    EXPECT_EQ(std::vector<uint8_t>(got, got + 4), std::vector<uint8_t>(changed, changed + 4));
    EXPECT_EQ(ikClose(file), IK_SUCCESS);
}

TEST(MemoryFile, ServesTheCallersBlockInPlace)
{
    std::vector<uint8_t> block = indexedContent(64);
    const int32_t file = ikOpenMemory(block.data(), static_cast<uint32_t>(block.size()));
    ASSERT_GE(file, 0);
    block[10] = 0x5A;  // not copied: the change is what a read finds
    uint8_t got[2];
    ASSERT_EQ(ikSeek(file, 9, IK_SEEK_SET), 9);
    ASSERT_EQ(ikRead(file, got, 2), 2);
    EXPECT_EQ(got[1], 0x5A);
    EXPECT_EQ(ikClose(file), IK_SUCCESS);

    const int32_t empty = ikOpenMemory(nullptr, 0);
    ASSERT_GE(empty, 0);
    EXPECT_EQ(ikRead(empty, got, 2), 0);
    EXPECT_EQ(ikClose(empty), IK_SUCCESS);
    EXPECT_LT(ikOpenMemory(nullptr, 4), 0);
}

TEST(Files, UnopenableNamesAndClosedHandlesAreRefused)
{
    EXPECT_LT(ikOpen("/nonexistent/dir/file.dgn", IK_OPEN_READ_BINARY, IK_PERMISSION_READ), 0);
    EXPECT_LT(ikOpen(nullptr, IK_OPEN_READ_BINARY, IK_PERMISSION_READ), 0);

    const auto content = indexedContent(16);
    const int32_t file = ikOpenMemory(content.data(), 16);
    ASSERT_GE(file, 0);
    ASSERT_EQ(ikClose(file), IK_SUCCESS);
    uint8_t byte = 0xEE;
    for (const int32_t handle : {file, -1, 1 << 20}) {
        EXPECT_LT(ikRead(handle, &byte, 1), 0);
        EXPECT_LT(ikSeek(handle, 0, IK_SEEK_CUR), 0);
        EXPECT_EQ(ikClose(handle), IK_ERR_BAD_HANDLE);
    }
    EXPECT_EQ(byte, 0xEE);
}

TEST(Files, ManyHandlesOpenAtOnceKeepTheirOwnPositions)
{
    const auto content = indexedContent(kFileSize);
    const TempFile temp("imaging_files_many.bin", content);
    constexpr int kCount = 300;
    std::vector<int32_t> handles;
    for (int i = 0; i < kCount; ++i) {
        const int32_t file =
            i % 2 == 0 ? ikOpen(temp.path(), IK_OPEN_READ_BINARY, IK_PERMISSION_READ)
                       : ikOpenMemory(content.data(), static_cast<uint32_t>(content.size()));
        ASSERT_GE(file, 0) << "file " << i;
        handles.push_back(file);
    }
    std::vector<int32_t> sorted = handles;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "a handle twice";

    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(ikSeek(handles[i], i * 401, IK_SEEK_SET), i * 401);
    for (int i = kCount - 1; i >= 0; --i) {
        uint8_t got[8];
        ASSERT_EQ(ikRead(handles[i], got, 8), 8);
        EXPECT_EQ(std::vector<uint8_t>(got, got + 8), slice(content, i * 401, 8)) << "file " << i;
    }
    for (const int32_t file : handles)
        EXPECT_EQ(ikClose(file), IK_SUCCESS);
}

// Each call on a handle is atomic: threads sharing one handle together read every 4-byte
// group exactly once, and threads with their own handles each read the whole file.
TEST(Files, HandlesWorkFromSeveralThreads)
{
    const auto content = indexedContent(kFileSize - kFileSize % 4);
    const TempFile temp("imaging_files_threads.bin", content);
    constexpr int kThreads = 8;
    const int32_t groups = static_cast<int32_t>(content.size() / 4);

    const int32_t shared = ikOpen(temp.path(), IK_OPEN_READ_BINARY, IK_PERMISSION_READ);
    ASSERT_GE(shared, 0);
    std::vector<std::atomic<int>> seen(static_cast<size_t>(groups));
    std::atomic<int> torn{0};
    std::atomic<int> wrongCopies{0};
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                // A private handle, read whole in odd-sized steps.
                const int32_t own = t % 2 == 0 ? ikOpen(temp.path(), IK_OPEN_READ_BINARY,
                                                        IK_PERMISSION_READ)
                                               : ikOpenMemory(content.data(),
                                                              static_cast<uint32_t>(content.size()));
                std::vector<uint8_t> all;
                uint8_t chunk[6];
                for (int32_t got; (got = ikRead(own, chunk, sizeof chunk)) > 0;)
                    all.insert(all.end(), chunk, chunk + got);
                if (all != content)
                    ++wrongCopies;
                ikClose(own);

                // The shared handle, a group at a time.
                uint8_t group[4];
                while (ikRead(shared, group, 4) == 4) {
                    const int32_t index = group[0] | group[1] << 8 | group[2] << 16 | group[3] << 24;
                    if (index < 0 || index >= groups)
                        ++torn;
                    else
                        ++seen[static_cast<size_t>(index)];
                }
            });
        }
    }
    EXPECT_EQ(wrongCopies.load(), 0);
    EXPECT_EQ(torn.load(), 0);
    int32_t once = 0;
    for (const auto& count : seen)
        once += count.load() == 1;
    EXPECT_EQ(once, groups);
    EXPECT_EQ(ikClose(shared), IK_SUCCESS);
}

// A handle that one thread has used alone (and so reads without the lock) is taken over by
// another, again and again, while the first reads on: every call stays whole. And a handle
// closed by another thread than its reader is closed for the reader too.
TEST(Files, AHandleOneThreadReadAloneIsSharedAndClosedFromAnother)
{
    const auto content = indexedContent(kBuffer);
    const int32_t groups = static_cast<int32_t>(content.size() / 4);
    int32_t wrongRounds = 0;
    for (int round = 0; round < 40; ++round) {
        const int32_t file = ikOpenMemory(content.data(), static_cast<uint32_t>(content.size()));
        ASSERT_GE(file, 0);
        std::vector<std::atomic<int>> seen(static_cast<size_t>(groups));
        std::atomic<int> readAlone{0};
        const auto readGroups = [&] {
            uint8_t group[4];
            while (ikRead(file, group, 4) == 4) {
                const int32_t index = group[0] | group[1] << 8 | group[2] << 16 | group[3] << 24;
                if (index >= 0 && index < groups)
                    ++seen[static_cast<size_t>(index)];
                ++readAlone;
            }
        };
        {
            std::jthread first(readGroups);
            while (readAlone.load() < 100 + round * 50)  // a different moment each round
                std::this_thread::yield();
            readGroups();
        }
        int32_t once = 0;
        for (const auto& count : seen)
            once += count.load() == 1;
        wrongRounds += once != groups;
        EXPECT_EQ(ikClose(file), IK_SUCCESS);
    }
    EXPECT_EQ(wrongRounds, 0);

    const int32_t file = ikOpenMemory(content.data(), static_cast<uint32_t>(content.size()));
    ASSERT_GE(file, 0);
    std::atomic<int> step{0};  // 1: the reader has read; 2: closed; 3: the reader tried again
    const auto waitFor = [&step](int value) {
        for (int now = step.load(); now < value; now = step.load())
            step.wait(now);
    };
    const auto reach = [&step](int value) {
        step.store(value);
        step.notify_all();
    };
    std::vector<uint8_t> got(16);
    int32_t readAfterClose = 0, seekAfterClose = 0;
    std::jthread reader([&] {
        for (int i = 0; i < 4; ++i)
            ikRead(file, got.data() + 4 * i, 4);
        reach(1);
        waitFor(2);
        uint8_t more[4];
        readAfterClose = ikRead(file, more, 4);
        seekAfterClose = ikSeek(file, 0, IK_SEEK_SET);
        reach(3);
    });
    waitFor(1);
    EXPECT_EQ(ikClose(file), IK_SUCCESS);
    reach(2);
    waitFor(3);
    EXPECT_EQ(got, slice(content, 0, 16));
    EXPECT_EQ(readAfterClose, -1);
    EXPECT_EQ(seekAfterClose, -1);
}

}  // namespace
