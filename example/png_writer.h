// The worked example's picture: an 8-bit RGB image, written as PNG by libpng.
#ifndef MEXKIT_EXAMPLE_PNG_WRITER_H
#define MEXKIT_EXAMPLE_PNG_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // row-major, 3 bytes a pixel

    RgbImage(int w, int h, uint8_t fill) : width(w), height(h), pixels(size_t(w) * h * 3, fill) {}
    void set(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        uint8_t* p = &pixels[(size_t(y) * width + x) * 3];
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
};

// Writes the image to path. Returns an empty string on success, otherwise
// what went wrong (libpng's message).
std::string writePng(const std::string& path, const RgbImage& image);

#endif
