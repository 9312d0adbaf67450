// The frames between a batch and its workers: what is written is read back whole, in pieces
// as pipes deliver them, and a frame no writer makes is called damaged.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "tools/dgnconv/workers/worker_messages.h"

using namespace dgnconv;

namespace {

// `errBytes` of standard error text: more than a pipe holds, or few enough to stay in one.
DoneMessage sampleDone(std::size_t errBytes = 100000)
{
    DoneMessage done;
    done.index = 70000;
    FileOutcome& outcome = done.outcome;
    outcome.ok = false;
    outcome.outOfMemory = true;
    outcome.code = -9;
    outcome.words = "not a DGN design file";
    outcome.objects = -1;
    outcome.bytesWritten = int64_t{5} << 32;
    outcome.out = std::string("a\0b\n", 4);
    outcome.err = std::string(errBytes, 'e');
    return done;
}

void expectSame(const WorkerMessage& got, const WorkerMessage& sent)
{
    ASSERT_EQ(got.index(), sent.index());
    if (const auto* file = std::get_if<FileMessage>(&sent)) {
        EXPECT_EQ(std::get<FileMessage>(got).index, file->index);
    }
    if (const auto* temporary = std::get_if<TemporaryMessage>(&sent)) {
        EXPECT_EQ(std::get<TemporaryMessage>(got).path, temporary->path);
    }
    if (const auto* done = std::get_if<DoneMessage>(&sent)) {
        const DoneMessage& back = std::get<DoneMessage>(got);
        EXPECT_EQ(back.index, done->index);
        EXPECT_EQ(back.outcome.ok, done->outcome.ok);
        EXPECT_EQ(back.outcome.outOfMemory, done->outcome.outOfMemory);
        EXPECT_EQ(back.outcome.code, done->outcome.code);
        EXPECT_EQ(back.outcome.words, done->outcome.words);
        EXPECT_EQ(back.outcome.objects, done->outcome.objects);
        EXPECT_EQ(back.outcome.bytesWritten, done->outcome.bytesWritten);
        EXPECT_EQ(back.outcome.out, done->outcome.out);
        EXPECT_EQ(back.outcome.err, done->outcome.err);
    }
}

}  // namespace

TEST(WorkerMessages, AFrameIsItsKindItsLengthAndItsLittleEndianFields)
{
    EXPECT_EQ(encodeMessage(FileMessage{0x01020304}), std::string("F\x04\0\0\0\x04\x03\x02\x01", 9));
    EXPECT_EQ(encodeMessage(TemporaryMessage{"/o/.a.png.x.part"}),
              std::string("T\x14\0\0\0\x10\0\0\0/o/.a.png.x.part", 25));
}

TEST(WorkerMessages, EveryKindReadsBackWholeEvenOneByteAtATime)
{
    const std::vector<WorkerMessage> sent{FileMessage{7}, TemporaryMessage{"out/.plan.png.Xy12.part"},
                                          sampleDone(), FileMessage{0xFFFFFFFF}};
    std::string stream;
    for (const WorkerMessage& message : sent)
        stream += encodeMessage(message);

    for (std::size_t piece : {stream.size(), std::size_t{1}, std::size_t{4096}}) {
        MessageReader reader;
        std::vector<WorkerMessage> got;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            reader.append(stream.data() + at, std::min(piece, stream.size() - at));
            while (auto message = reader.next())
                got.push_back(std::move(*message));
        }
        EXPECT_FALSE(reader.damaged());
        EXPECT_EQ(reader.pending(), 0u);
        ASSERT_EQ(got.size(), sent.size()) << "pieces of " << piece;
        for (std::size_t i = 0; i < sent.size(); ++i)
            expectSame(got[i], sent[i]);
    }
}

TEST(WorkerMessages, AFrameNoWriterMakesIsDamagedAndEndsTheReading)
{
    const std::string file = encodeMessage(FileMessage{3});
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"an unknown kind", "X" + file.substr(1)},
        {"a length past the bound", std::string("D\xFF\xFF\xFF\x7F", 5)},
        {"fields shorter than the frame", std::string("F\x05\0\0\0\x03\0\0\0\0", 10)},
        {"fields longer than the frame", std::string("F\x03\0\0\0\x03\0\0", 8)},
        {"a text longer than its frame", std::string("T\x04\0\0\0\x09\0\0\0", 9)},
        // A text whose length passes every byte there is: read as it says, it would be a
        // block the size of the address space, or a read far past the frame.
        {"a text longer than any frame", std::string("T\x04\0\0\0\xFF\xFF\xFF\xFF", 9)},
        {"a done frame's text past its end", [] {
             std::string done = encodeMessage(DoneMessage{7, FileOutcome{}});
             // The first text's length (after index, flags, code, objects and bytes).
             const std::size_t at = 5 + 4 + 4 + 4 + 8 + 8;
             done.replace(at, 4, std::string("\xF0\xFF\xFF\x7F", 4));
             return done;
         }()},
    };
    for (const auto& c : cases) {
        MessageReader reader;
        const std::string bytes = c.bytes + file;
        reader.append(bytes.data(), bytes.size());
        EXPECT_FALSE(reader.next()) << c.what;
        EXPECT_TRUE(reader.damaged()) << c.what;
        EXPECT_FALSE(reader.next()) << c.what << ": nothing after it is read";
    }
    // A frame not yet whole is no damage: it waits for the rest.
    MessageReader reader;
    reader.append(file.data(), file.size() - 1);
    EXPECT_FALSE(reader.next());
    EXPECT_FALSE(reader.damaged());
    reader.append(file.data() + file.size() - 1, 1);
    EXPECT_TRUE(reader.next());
}

TEST(WorkerMessages, APipeCarriesFramesOneAtATimeUntilItsEnd)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_TRUE(writeMessage(ends[1], FileMessage{1}));
    ASSERT_TRUE(writeMessage(ends[1], sampleDone(1000)));
    ASSERT_TRUE(writeMessage(ends[1], FileMessage{2}));
    // The first read takes its frame only: the next frames stay in the pipe for the next reads.
    expectSame(*readMessage(ends[0]), FileMessage{1});
    ASSERT_EQ(write(ends[1], "F\x04\0", 3), 3);
    close(ends[1]);
    expectSame(*readMessage(ends[0]), sampleDone(1000));
    expectSame(*readMessage(ends[0]), FileMessage{2});
    EXPECT_FALSE(readMessage(ends[0])) << "a frame cut off by the end of the stream";
    EXPECT_FALSE(readMessage(ends[0])) << "the end";
    close(ends[0]);
}
