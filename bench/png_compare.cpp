// png_compare OURS BASE: compares the pixels of two PNGs, or of every PNG in the folder OURS
// with its namesake in the folder BASE, as libpng decodes them (the files' bytes may differ by
// their compression). Prints one JSON object:
//
//     {"files": M, "identical": N, "differing": [{"name": ..., "pixels": P, "largest": L,
//      "at": [X, Y], "beyond16": B}], ...}
//
// where P counts the pixels whose red, green or blue differs, L is the largest difference
// of one channel, in levels, (X, Y) the first pixel that differs by L and B the pixels that
// differ by more than 16 levels; a file missing in BASE, unreadable or of another size has
// "pixels": -1. Exits 0 when every picture is identical, 1 when any is not, 2 on bad use.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

struct Difference {
    long pixels = 0;  // -1: the two cannot be compared
    int largest = 0;
    const char* why = "";
    long x = 0, y = 0;
    long beyond16 = 0;
};

Difference compare(const fs::path& ours, const fs::path& base)
{
    const std::optional<Picture> a = read(ours);
    if (!a)
        return {-1, 0, "unreadable"};
    const std::optional<Picture> b = read(base);
    if (!b)
        return {-1, 0, "not in the base"};
    if (a->width != b->width || a->height != b->height)
        return {-1, 0, "another size"};
    Difference difference;
    for (size_t at = 0; at < a->rgb.size(); at += 3) {
        int largest = 0;
        for (size_t channel = at; channel < at + 3; ++channel)
            largest = std::max(largest, std::abs(a->rgb[channel] - b->rgb[channel]));
        if (largest > 0) {
            ++difference.pixels;
            difference.beyond16 += largest > 16;
            if (largest > difference.largest) {
                difference.largest = largest;
                difference.x = long(at / 3 % a->width);
                difference.y = long(at / 3 / a->width);
            }
        }
    }
    return difference;
}

// A JSON string of a file name (names here are plain, but a quote or a backslash stays valid).
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    }
    return out + '"';
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: png_compare OURS BASE (two PNGs, or two folders of them)\n");
        return 2;
    }
    const fs::path ours = argv[1];
    const fs::path base = argv[2];
    std::vector<fs::path> names;
    std::error_code error;
    const bool folders = fs::is_directory(ours, error);
    if (folders) {
        for (const fs::directory_entry& entry : fs::directory_iterator(ours, error))
            if (entry.path().extension() == ".png")
                names.push_back(entry.path().filename());
        if (error) {
            std::fprintf(stderr, "png_compare: %s: %s\n", argv[1], error.message().c_str());
            return 2;
        }
        std::sort(names.begin(), names.end());
    }

    long identical = 0;
    std::string differing;
    auto one = [&](const fs::path& a, const fs::path& b, const std::string& name) {
        const Difference difference = compare(a, b);
        if (difference.pixels == 0) {
            ++identical;
            return;
        }
        differing += (differing.empty() ? "" : ", ") + std::string("{\"name\": ") + quoted(name) +
                     ", \"pixels\": " + std::to_string(difference.pixels) +
                     ", \"largest\": " + std::to_string(difference.largest) +
                     ", \"at\": [" + std::to_string(difference.x) + ", " +
                     std::to_string(difference.y) + "], \"beyond16\": " +
                     std::to_string(difference.beyond16) +
                     (difference.pixels < 0 ? ", \"why\": " + quoted(difference.why) : "") + "}";
    };
    if (folders)
        for (const fs::path& name : names)
            one(ours / name, base / name, name.string());
    else
        one(ours, base, ours.filename().string());
    const size_t files = folders ? names.size() : 1;
    std::printf("{\"files\": %zu, \"identical\": %ld, \"differing\": [%s]}\n", files, identical,
                differing.c_str());
    return identical == static_cast<long>(files) ? 0 : 1;
}
