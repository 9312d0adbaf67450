// A writer for a named pipe, on a thread of the test: it opens the pipe once a reader has
// (without blocking, so that the test cannot hang when dgnconv never reads), after `delay`,
// writes all of `bytes` and closes it; after 20 s with no reader it gives up.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

inline std::thread pipeWriter(const std::filesystem::path& pipe, std::string bytes,
                              std::chrono::milliseconds delay = std::chrono::milliseconds(0))
{
    return std::thread([pipe, bytes = std::move(bytes), delay] {
        std::this_thread::sleep_for(delay);
        int into = -1;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((into = open(pipe.c_str(), O_WRONLY | O_NONBLOCK)) < 0 &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (into < 0)
            return;
        fcntl(into, F_SETFL, 0);
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t wrote = write(into, bytes.data() + done, bytes.size() - done);
            if (wrote <= 0)
                break;
            done += static_cast<size_t>(wrote);
        }
        close(into);
    });
}
