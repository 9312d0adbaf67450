// A PNG file read back whole with libpng, for checking what was written.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

struct PngImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<Rgb> pixels;  // top row first
    Rgb at(uint32_t x, uint32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The pixels as red, green, blue, alpha, top row first; with whether the file itself holds an
// alpha channel. Nothing when the file is missing or is not a PNG that libpng reads.
struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = false;
    std::vector<uint8_t> bytes;
};
inline std::optional<RgbaImage> readPngRgba(const std::filesystem::path& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return std::nullopt;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::optional<RgbaImage> result;
    if (png_image_begin_read_from_stdio(&image, file) != 0) {
        RgbaImage read;
        read.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
        image.format = PNG_FORMAT_RGBA;
        read.bytes.resize(PNG_IMAGE_SIZE(image));
        if (png_image_finish_read(&image, nullptr, read.bytes.data(), 0, nullptr) != 0) {
            read.width = image.width;
            read.height = image.height;
            result = std::move(read);
        }
    }
    png_image_free(&image);
    std::fclose(file);
    return result;
}

// Nothing when the file is missing or is not a PNG that libpng reads.
inline std::optional<PngImage> readPng(const std::filesystem::path& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return std::nullopt;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::optional<PngImage> result;
    if (png_image_begin_read_from_stdio(&image, file) != 0) {
        image.format = PNG_FORMAT_RGB;
        std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
        if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) != 0) {
            PngImage read;
            read.width = image.width;
            read.height = image.height;
            for (size_t i = 0; i + 2 < bytes.size(); i += 3)
                read.pixels.push_back({bytes[i], bytes[i + 1], bytes[i + 2]});
            result = std::move(read);
        }
    }
    png_image_free(&image);
    std::fclose(file);
    return result;
}

// The pixels a metre of the file's pHYs chunk (horizontally), as libpng reads it; nothing
// when the file has none or cannot be read.
inline std::optional<uint32_t> pngPixelsPerMetre(const std::filesystem::path& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return std::nullopt;
    std::optional<uint32_t> result;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_read_info(png, info);
        png_uint_32 x = 0, y = 0;
        int unit = 0;
        if (png_get_pHYs(png, info, &x, &y, &unit) != 0 && unit == PNG_RESOLUTION_METER)
            result = x;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return result;
}
