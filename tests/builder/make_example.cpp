// Writes the bundled example design: make_example [OUTPUT] (default examples/site-plan.dgn).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>

#include "tests/builder/site_plan.h"

// Builds the whole design before opening the output, so an exception while building leaves an
// existing file untouched. Returns 1 after reporting an error on stderr.
int main(int argc, char** argv)
{
    const std::filesystem::path output = argc > 1 ? argv[1] : "examples/site-plan.dgn";
    try {
        const dgnbuild::Bytes bytes = dgnbuild::sitePlan();
        // A bare name such as plan.dgn has no parent to create; the default path gets its examples
        // directory if absent.
        if (output.has_parent_path())
            std::filesystem::create_directories(output.parent_path());
        std::ofstream out(output, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write " + output.string());
        std::printf("%s: %zu bytes\n", output.c_str(), bytes.size());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_example: %s\n", error.what());
        return 1;
    }
    return 0;
}
