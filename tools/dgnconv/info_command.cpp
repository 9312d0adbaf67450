/*
 * Prints a line of picture facts for each file named, or a line that says why there is none. Files
 * are taken in order, each through a session of its own on the one module, and a failure, whether
 * reported by code or thrown, ends only that file's turn.
 */
#include <exception>

#include "commands.h"
#include "filter/results.h"

namespace dgnconv {

std::string describeResult(int32_t code)
{
    switch (code) {
    case FLT_SUCCESS: return "success";
    case FLT_ERR_NO_MEMORY: return "out of memory";
    case FLT_ERR_FILE_READ: return "read error or file ends before the end of the design";
    case FLT_ERR_INVALID_FORMAT: return "not a DGN design file";
    case FLT_ERR_INVALID_PARAMETER: return "invalid parameter";
    case FLT_ERR_FILE_OPEN: return "cannot open the file";
    default: return "error";
    }
}

// The status starts as kExitOk and is only ever changed to kExitFileFailed, so one failed file
// marks the whole run even when later files succeed.
int runInfo(const dgnhost::Module& module, const InfoCommand& command, std::FILE* out)
{
    int status = kExitOk;
    for (const std::string& file : command.files) {
        try {
            dgnhost::Session session(module, file);
            const dgnhost::InfoResult result = session.info(command.options);
            if (!result.ok()) {
                std::fprintf(out, "%s: failed with code %d (%s)\n", file.c_str(), result.code,
                             describeResult(result.code).c_str());
                status = kExitFileFailed;
                continue;
            }
            const FileInfo& info = result.info;
            std::fprintf(out,
                         "%s: format %d, %d x %d pixels, %d bits per pixel, image size %u bytes\n",
                         file.c_str(), info.format, info.width, info.height, info.bitsPerPixel,
                         info.imageSize);
        } catch (const std::exception& error) {
            std::fprintf(out, "%s\n", error.what());  // the message names the file
            status = kExitFileFailed;
        }
    }
    return status;
}

}  // namespace dgnconv
