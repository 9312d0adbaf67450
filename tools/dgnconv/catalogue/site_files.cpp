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
    TemporaryOutput output(path, announce);
    std::optional<Failure> failure = output.failure();
    if (!failure && std::fwrite(bytes.data(), 1, bytes.size(), output.stream()) != bytes.size())
        failure = writeFailure(path, "the write failed");
    if (!failure)
        failure = output.commit();
    if (failure)
        throw std::runtime_error(failure->cause);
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
