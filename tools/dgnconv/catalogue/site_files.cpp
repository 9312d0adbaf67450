#include "tools/dgnconv/catalogue/site_files.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "tools/dgnconv/files/temporary_output.h"

namespace dgnconv::catalogue {

void writeWhole(const std::filesystem::path& path, std::string_view bytes,
                const TemporaryHook& announce)
{
    std::string reason;
    try {
        TemporaryOutput output(path, announce);
        if (std::fwrite(bytes.data(), 1, bytes.size(), output.stream()) == bytes.size() &&
            output.commit(reason))
            return;
        if (reason.empty())
            reason = "the write failed";
    } catch (const std::runtime_error& error) {
        reason = error.what();
    }
    throw std::runtime_error("cannot write " + path.string() + ": " + reason);
}

bool writeIfChanged(const std::filesystem::path& path, std::string_view bytes,
                    const TemporaryHook& announce)
{
    std::string held;
    if (readWhole(path, held) && held == bytes)
        return false;
    writeWhole(path, bytes, announce);
    return true;
}

bool readWhole(const std::filesystem::path& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace dgnconv::catalogue
