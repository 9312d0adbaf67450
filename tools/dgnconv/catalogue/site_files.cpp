/*
 * Reads and writes the site's files whole. A write goes to a TemporaryOutput and gets its real
 * name at commit(), so an earlier failure returns before that happens.
 */
#include "tools/dgnconv/catalogue/site_files.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "tools/dgnconv/files/checked_write.h"
#include "tools/dgnconv/files/temporary_output.h"

namespace dgnconv::catalogue {

std::optional<Failure> writeWhole(const std::filesystem::path& path, std::string_view bytes,
                                  const TemporaryHook& announce)
{
    TemporaryOutput output(path, announce);
    if (output.failure())
        return output.failure();
    if (auto failure = CheckedWrite(output.stream(), path).write(bytes.data(), bytes.size()))
        return failure;
    return output.commit();
}

std::optional<Failure> writeIfChanged(const std::filesystem::path& path, std::string_view bytes,
                                      const TemporaryHook& announce)
{
    std::string held;
    // A missing or unreadable file counts as changed, so the write is tried and reports any
    // failure itself.
    if (readWhole(path, held) && held == bytes)
        return std::nullopt;
    return writeWhole(path, bytes, announce);
}

// When the file cannot be opened, bytes keeps what it held; otherwise its content is replaced, and
// an empty file gives true.
bool readWhole(const std::filesystem::path& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace dgnconv::catalogue
