// A captured picture: 8-bit RGB, rows from the top, as PNG files and video
// encoders want them (OpenGL reads from the bottom up).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;  // width x height x 3, top row first

    Picture() = default;
    Picture(int32_t w, int32_t h) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3) {}
    uint8_t* row(int32_t y) { return rgb.data() + static_cast<size_t>(y) * width * 3; }
    const uint8_t* row(int32_t y) const { return rgb.data() + static_cast<size_t>(y) * width * 3; }
};

// Reads the back buffer of the current GL context (the frame not yet
// swapped) into `picture`, which must already have the frame's size.
void picture_read_back(Picture* picture);

// Writes `picture` as an 8-bit RGB PNG through libpng. False with `error`
// set to the reason when the file cannot be written.
bool picture_write_png(const Picture& picture, const std::string& path, std::string* error);

// Reads an 8-bit RGB PNG (as written above); false with `error` set otherwise.
bool picture_read_png(const std::string& path, Picture* picture, std::string* error);

// `picture` shrunk by a whole `factor` in both directions, each pixel the
// mean of its factor x factor block.
Picture picture_shrink(const Picture& picture, int32_t factor);

// Copies `source` into `target` with its top-left corner at (x, y); the
// source must fit.
void picture_paste(const Picture& source, int32_t x, int32_t y, Picture* target);
