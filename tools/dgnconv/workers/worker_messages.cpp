/*
 * Turns messages into frames and back for the pipes between a batch and its workers. Encoding
 * gathers the fields first and puts the head in front once their size is known; decoding reads the
 * same fields in the same order and accepts a frame only if they fill it. MessageReader keeps the
 * bytes that came in pieces, with a position that moves on only past a whole, good frame.
 * readMessage waits for one frame on a descriptor and passes it through a MessageReader, so both
 * ways of reading apply the same checks.
 */
#include "tools/dgnconv/workers/worker_messages.h"

#include <unistd.h>

#include <cerrno>

namespace dgnconv {

namespace {

constexpr char kFile = 'F';
constexpr char kTemporary = 'T';
constexpr char kDone = 'D';
constexpr std::size_t kFrameHead = 5;  // kind, length

// Separate bits of the one flags number in a done frame: an outcome both ok and partial is sent as
// 1 | 4 = 5.
constexpr uint32_t kOk = 1;
constexpr uint32_t kOutOfMemory = 2;
constexpr uint32_t kPartial = 4;

class FieldWriter {
public:
    // Lowest byte first: number(0x0102, 4) appends 02 01 00 00.
    FieldWriter& number(uint64_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            fields_ += static_cast<char>(value >> (8 * i) & 0xFF);
        return *this;
    }
    FieldWriter& u32(uint32_t value) { return number(value, 4); }
    FieldWriter& i32(int32_t value) { return number(static_cast<uint32_t>(value), 4); }
    FieldWriter& i64(int64_t value) { return number(static_cast<uint64_t>(value), 8); }
    FieldWriter& text(const std::string& value)
    {
        u32(static_cast<uint32_t>(value.size()));
        fields_ += value;
        return *this;
    }
    // A second writer encodes the length, so the fields stay as they are. A file message becomes 9
    // bytes: 'F', the length 4 in four bytes, then the index.
    std::string frame(char kind) const
    {
        std::string frame(1, kind);
        FieldWriter length;
        length.u32(static_cast<uint32_t>(fields_.size()));
        return frame + length.fields_ + fields_;
    }

private:
    std::string fields_;
};

// Reads the fields of one frame; any read past its end makes the frame bad.
class FieldReader {
public:
    FieldReader(const char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

    uint64_t number(int bytes)
    {
        // Subtracting cannot wrap, because at_ never passes size_. A failed read gives 0 and
        // leaves at_ alone, and bad_ stays set whatever is read later.
        if (size_ - at_ < static_cast<std::size_t>(bytes)) {
            bad_ = true;
            return 0;
        }
        uint64_t value = 0;
        // Through unsigned char, a byte of 0x80 or more does not spread its sign into the higher
        // bits.
        for (int i = 0; i < bytes; ++i)
            value |= uint64_t{static_cast<unsigned char>(bytes_[at_ + i])} << (8 * i);
        at_ += bytes;
        return value;
    }
    uint32_t u32() { return static_cast<uint32_t>(number(4)); }
    int32_t i32() { return static_cast<int32_t>(u32()); }
    int64_t i64() { return static_cast<int64_t>(number(8)); }
    std::string text()
    {
        const std::size_t length = u32();
        // A length that could not be read comes back as 0 and would pass for an empty text, hence
        // the look at bad_. The length is held against the bytes left before any string of that
        // size is made.
        if (bad_ || size_ - at_ < length) {
            bad_ = true;
            return {};
        }
        std::string value(bytes_ + at_, length);
        at_ += length;
        return value;
    }
    // Every field read and nothing left over.
    bool whole() const { return !bad_ && at_ == size_; }

private:
    const char* bytes_;
    std::size_t size_;
    std::size_t at_ = 0;
    bool bad_ = false;
};

// Single reads are not checked here: past the end they give zeros and empty texts, and whole()
// settles it once at the end.
std::optional<WorkerMessage> decodeFields(char kind, const char* bytes, std::size_t size)
{
    FieldReader fields(bytes, size);
    std::optional<WorkerMessage> message;
    switch (kind) {
    case kFile:
        message = FileMessage{fields.u32()};
        break;
    case kTemporary:
        message = TemporaryMessage{fields.text()};
        break;
    case kDone: {
        DoneMessage done;
        // The order of these reads must stay that of the writes in encodeMessage; flags are read
        // once and serve three members.
        done.index = fields.u32();
        const uint32_t flags = fields.u32();
        FileOutcome& outcome = done.outcome;
        outcome.ok = (flags & kOk) != 0;
        outcome.outOfMemory = (flags & kOutOfMemory) != 0;
        outcome.code = fields.i32();
        outcome.objects = fields.i64();
        outcome.bytesWritten = fields.i64();
        outcome.out = fields.text();
        outcome.err = fields.text();
        outcome.words = fields.text();
        outcome.partial = (flags & kPartial) != 0;
        // Bounded before the loop, since failed reads do not stop it: a damaged count of
        // 4,000,000,000 would add that many empty warnings.
        const uint32_t warnings = fields.u32();
        // Each warning takes at least 20 bytes: more than the frame holds is a damaged frame.
        if (warnings > size / 20)
            return std::nullopt;
        for (uint32_t i = 0; i < warnings; ++i) {
            Warning warning;
            warning.kind = fields.text();
            warning.count = fields.i64();
            warning.offset = fields.i64();
            warning.words = fields.text();
            outcome.warnings.push_back(std::move(warning));
        }
        message = std::move(done);
        break;
    }
    default:
        return std::nullopt;
    }
    if (!fields.whole())
        return std::nullopt;
    return message;
}

// The caller must have four bytes at `bytes`; the reader is told so and cannot check it.
uint32_t lengthAt(const char* bytes)
{
    FieldReader reader(bytes, 4);
    return reader.u32();
}

}  // namespace

std::string encodeMessage(const WorkerMessage& message)
{
    FieldWriter fields;
    if (const auto* file = std::get_if<FileMessage>(&message))
        return fields.u32(file->index).frame(kFile);
    if (const auto* temporary = std::get_if<TemporaryMessage>(&message))
        return fields.text(temporary->path).frame(kTemporary);
    const auto& done = std::get<DoneMessage>(message);
    const FileOutcome& outcome = done.outcome;
    fields.u32(done.index)
        .u32((outcome.ok ? kOk : 0) | (outcome.outOfMemory ? kOutOfMemory : 0) |
             (outcome.partial ? kPartial : 0))
        .i32(outcome.code)
        .i64(outcome.objects)
        .i64(outcome.bytesWritten)
        .text(outcome.out)
        .text(outcome.err)
        .text(outcome.words)
        .u32(static_cast<uint32_t>(outcome.warnings.size()));
    for (const Warning& warning : outcome.warnings)
        fields.text(warning.kind).i64(warning.count).i64(warning.offset).text(warning.words);
    return fields.frame(kDone);
}

void MessageReader::append(const char* bytes, std::size_t size)
{
    // What was read already goes before the buffer grows.
    if (at_ > 0 && at_ >= bytes_.size() / 2) {
        // Erasing only once half is read moves no more bytes than it drops: with 100 held and 60
        // read, 40 move; with 30 read, nothing moves yet.
        bytes_.erase(0, at_);
        at_ = 0;
    }
    bytes_.append(bytes, size);
}

std::optional<WorkerMessage> MessageReader::next()
{
    if (damaged_ || pending() < kFrameHead)
        return std::nullopt;
    const char kind = bytes_[at_];
    const std::size_t length = lengthAt(bytes_.data() + at_ + 1);
    // Judged from the head alone, so that a damaged length is not waited for as if its bytes were
    // still to come.
    if (length > kMaxFrameBytes || (kind != kFile && kind != kTemporary && kind != kDone)) {
        damaged_ = true;
        return std::nullopt;
    }
    // at_ still points at the head, so the next call starts this frame again with more bytes.
    if (pending() - kFrameHead < length)
        return std::nullopt;
    auto message = decodeFields(kind, bytes_.data() + at_ + kFrameHead, length);
    if (!message) {
        damaged_ = true;
        return std::nullopt;
    }
    at_ += kFrameHead + length;
    return message;
}

bool writeMessage(int fd, const WorkerMessage& message)
{
    const std::string bytes = encodeMessage(message);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A pipe may take only part: if 4 of 9 bytes go out, the next turn offers the other 5.
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        // A pipe without a reader gives an error here only while SIGPIPE is ignored, as Workers
        // arranges in the batch; a worker has the default action back, and the signal ends it
        // first.
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return true;
}

std::optional<WorkerMessage> readMessage(int fd)
{
    const auto readAll = [fd](char* into, std::size_t size) {
        for (std::size_t done = 0; done < size;) {
            const ssize_t got = ::read(fd, into + done, size - done);
            if (got < 0 && errno == EINTR)
                continue;
            // Zero is the end of the stream, even in the middle of a frame.
            if (got <= 0)
                return false;
            done += static_cast<std::size_t>(got);
        }
        return true;
    };
    // The head first, then exactly its fields: the next frame stays in the stream.
    std::string frame(kFrameHead, '\0');
    if (!readAll(frame.data(), kFrameHead))
        return std::nullopt;
    const std::size_t length = lengthAt(frame.data() + 1);
    // Checked before the resize, or four damaged bytes could ask for almost 4 GiB.
    if (length > kMaxFrameBytes)
        return std::nullopt;
    frame.resize(kFrameHead + length);
    if (!readAll(frame.data() + kFrameHead, length))
        return std::nullopt;
    // The reader gets exactly one complete frame, so nothing from next() means a damaged one here,
    // not a wait for more.
    MessageReader reader;
    reader.append(frame.data(), frame.size());
    return reader.next();
}

}  // namespace dgnconv
