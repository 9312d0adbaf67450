// png_compare DIR BASE: compares the pixels of every PNG in DIR with its namesake in BASE, as
// libpng decodes them (the files' bytes may differ by their compression). Prints
// "N of M identical", then each file that differs or is missing; exits 1 when any does.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;
    bool operator==(const Picture&) const = default;
};

std::optional<Picture> read(const fs::path& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    Picture picture{image.width, image.height, std::vector<uint8_t>(PNG_IMAGE_SIZE(image))};
    if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0)
        return std::nullopt;
    return picture;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: png_compare DIR BASE\n");
        return 2;
    }
    std::vector<fs::path> names;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(argv[1], error))
        if (entry.path().extension() == ".png")
            names.push_back(entry.path().filename());
    if (error) {
        std::fprintf(stderr, "png_compare: %s: %s\n", argv[1], error.message().c_str());
        return 2;
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> differing;
    for (const fs::path& name : names) {
        const std::optional<Picture> ours = read(fs::path(argv[1]) / name);
        const std::optional<Picture> base = read(fs::path(argv[2]) / name);
        if (!ours || !base)
            differing.push_back(name.string() + (ours ? " (not in the base)" : " (unreadable)"));
        else if (!(*ours == *base))
            differing.push_back(name.string());
    }
    std::printf("%zu of %zu identical\n", names.size() - differing.size(), names.size());
    for (const std::string& name : differing)
        std::printf("  differs: %s\n", name.c_str());
    return differing.empty() ? 0 : 1;
}
