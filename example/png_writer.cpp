/*
 * Passes the row-major pixels to libpng's simplified write API and returns the outcome as a
 * string, empty on success.
 */
#include "png_writer.h"

#include <png.h>

std::string writePng(const std::string& path, const RgbImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    // Counted in components: a 320-pixel row gives 960. Positive means top row first.
    const png_int_32 stride = static_cast<png_int_32>(PNG_IMAGE_ROW_STRIDE(png));
    if (png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), stride, nullptr))
        return {};
    std::string error = png.message;
    png_image_free(&png);
    return error;
}
