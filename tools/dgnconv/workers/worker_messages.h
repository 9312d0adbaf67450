// The messages between a batch and its workers, written and read here only.
//
// Each message is a frame: its kind (one byte), the length of what follows (32 bits), then its
// fields one after another. Numbers are little-endian, 32 or 64 bits as the field says; a text
// is its length (32 bits) and its bytes. A reader takes frames from whatever bytes have come
// so far, and calls a frame damaged when its kind is unknown, its length passes the bound, or
// its fields do not fill it exactly.
//
//   'F' file       batch -> worker   index                       convert this file
//   'T' temporary  worker -> batch   path                        a temporary output now exists
//   'D' done       worker -> batch   index, outcome              the file is done
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "tools/dgnconv/workers/batch.h"

namespace dgnconv {

struct FileMessage {
    uint32_t index = 0;
};

struct TemporaryMessage {
    std::string path;
};

struct DoneMessage {
    uint32_t index = 0;
    FileOutcome outcome;
};

using WorkerMessage = std::variant<FileMessage, TemporaryMessage, DoneMessage>;

// The longest frame read: a file's text for standard output and standard error is held whole.
inline constexpr std::size_t kMaxFrameBytes = std::size_t{1} << 28;

// The frame of a message.
std::string encodeMessage(const WorkerMessage& message);

// Frames out of a stream of bytes that come in pieces.
class MessageReader {
public:
    // Appends bytes as they were read.
    void append(const char* bytes, std::size_t size);
    // The next whole message, or nothing until more bytes come (or once damaged).
    std::optional<WorkerMessage> next();
    // A frame that no writer here makes was met: nothing after it is read.
    bool damaged() const { return damaged_; }
    // Bytes of a frame not yet whole.
    std::size_t pending() const { return bytes_.size() - at_; }

private:
    std::string bytes_;
    std::size_t at_ = 0;
    bool damaged_ = false;
};

// Writes the whole frame to `fd`, going on after interruptions; false when the other end is
// gone. Reads one whole message from `fd`, waiting for it; nothing at the end of the stream,
// on an error, or for a damaged frame.
bool writeMessage(int fd, const WorkerMessage& message);
std::optional<WorkerMessage> readMessage(int fd);

}  // namespace dgnconv
