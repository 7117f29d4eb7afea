/*
 * Decodes a PNG with libpng's simplified API in two steps: the header gives size and format, then
 * the pixels are converted to RGB.
 */
#include "support/png_reader.h"

#include <png.h>

DecodedPng decodePng(const std::filesystem::path& file) {
    DecodedPng decoded;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) {
        return decoded;
    }
    decoded.width = image.width;
    decoded.height = image.height;
    decoded.format = image.format;
    // Changed only after the file's own format is saved, and before PNG_IMAGE_SIZE, which depends
    // on it.
    image.format = PNG_FORMAT_RGB;
    decoded.pixels.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, decoded.pixels.data(), 0, nullptr)) {
        decoded.pixels.clear();
    }
    return decoded;
}
