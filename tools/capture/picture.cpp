/*
 * Moves pictures between the GL frame buffer, PNG files and memory, as RGB rows with the top one
 * first, and shrinks or pastes them. The PNG work is split in two layers: picture_write_png and
 * picture_read_png own the file, the buffers and libpng's structures, while the small png_ helpers
 * hold the setjmp and make the calls that may jump. On an error the handler stores the text, the
 * helper returns false, and the outer function frees the structures and reports the text.
 */
#include "tools/capture/picture.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int RGB_BYTES = 3;

// libpng reports trouble through longjmp; the message is held for the caller.
struct PngErrors {
    std::string text;
};

// libpng requires that its error handler never return; the jump lands in the setjmp of the helper
// now running. The text is stored first, in the record the outer function owns.
void png_error_handler(png_structp png, png_const_charp message) {
    static_cast<PngErrors*>(png_get_error_ptr(png))->text = message;
    png_longjmp(png, 1);
}

// Replaces libpng's default, which prints warnings to standard error.
void png_warning_handler(png_structp, png_const_charp) {}

// Closes the file on every early return; a null handle means there is nothing left to close.
struct File {
    std::FILE* handle;
    ~File() {
        if (handle != nullptr) std::fclose(handle);
    }
};

}  // namespace

void picture_read_back(Picture* picture) {
    // Read as the frame buffers hold it (four bytes a pixel, blue first), a
    // plain copy, and turned into top-down RGB here: far cheaper than asking
    // GL for RGB, which converts pixel by pixel. The bytes are the same.
    static std::vector<uint32_t> bottom_up;  // kept: a large frame's pages are not faulted in afresh
    // One buffer serves all calls, so two must not run at once. The picture's size has to be set
    // by the caller and decides how much is read.
    bottom_up.resize(static_cast<size_t>(picture->width) * picture->height);
    // Rows of four-byte pixels then have no padding, whatever value was set before; an alignment
    // of 8 would pad rows of odd width.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, picture->width, picture->height, GL_BGRA, GL_UNSIGNED_BYTE, bottom_up.data());
    for (int32_t y = 0; y < picture->height; ++y) {
        // GL's first row is the bottom one: at a height of 480, row 0 is taken from row 479.
        const uint32_t* from =
            bottom_up.data() + static_cast<size_t>(picture->height - 1 - y) * picture->width;
        uint8_t* to = picture->row(y);
        for (int32_t x = 0; x < picture->width; ++x, to += RGB_BYTES) {
            // Red 11, green 22, blue 33 and alpha FF in hex read as FF112233; the shifts by 16, 8
            // and 0 pick out red, green and blue, and alpha is dropped.
            const uint32_t bgra = from[x];  // little-endian: blue in the low byte
            to[0] = static_cast<uint8_t>(bgra >> 16);
            to[1] = static_cast<uint8_t>(bgra >> 8);
            to[2] = static_cast<uint8_t>(bgra);
        }
    }
}

namespace {

// The libpng calls proper. Only plain values live in these frames, so the
// longjmp that reports a libpng error cannot leave a C++ object half-done.
bool png_encode(png_structp png, png_infop info, std::FILE* file, const Picture& picture, png_bytepp rows) {
    // Returns zero when first called; an error in a call below comes back here with a nonzero
    // value.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height),
                 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_rows(png, rows, static_cast<png_uint_32>(picture.height));
    png_write_end(png, nullptr);
    return true;
}

bool png_decode_header(png_structp png, png_infop info, std::FILE* file) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_init_io(png, file);
    png_read_info(png, info);
    return true;
}

bool png_decode_rows(png_structp png, png_bytepp rows) {
    // Needs its own setjmp, because the one in png_decode_header ended when that function
    // returned.
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool picture_write_png(const Picture& picture, const std::string& path, std::string* error) {
    File file{std::fopen(path.c_str(), "wb")};
    if (file.handle == nullptr) {
        *error = std::string("cannot create: ") + std::strerror(errno);
        return false;
    }
    PngErrors errors;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &errors, png_error_handler, png_warning_handler);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Covers a failure of either creation; destroying a null structure does nothing.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        *error = "out of memory for the PNG encoder";
        return false;
    }
    // The rows point into the picture itself, so no pixels are copied; the const is cast away only
    // to fit libpng's type.
    std::vector<png_bytep> rows(static_cast<size_t>(picture.height));
    for (int32_t y = 0; y < picture.height; ++y)
        rows[static_cast<size_t>(y)] = const_cast<png_bytep>(picture.row(y));
    const bool encoded = png_encode(png, info, file.handle, picture, rows.data());
    png_destroy_write_struct(&png, &info);
    if (!encoded) {
        *error = "cannot write PNG: " + errors.text;
        return false;
    }
    // Closed by hand because buffered bytes may be written only now, and a full disk would show
    // here. The handle is cleared first so that File does not close it again.
    std::FILE* handle = file.handle;
    file.handle = nullptr;
    if (std::fclose(handle) != 0) {
        *error = std::string("cannot write: ") + std::strerror(errno);
        return false;
    }
    return true;
}

bool picture_read_png(const std::string& path, Picture* picture, std::string* error) {
    File file{std::fopen(path.c_str(), "rb")};
    if (file.handle == nullptr) {
        *error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    PngErrors errors;
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &errors, png_error_handler, png_warning_handler);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        *error = "out of memory for the PNG decoder";
        return false;
    }
    bool ok = png_decode_header(png, info, file.handle);
    // Checked before any row is read: a row with alpha has four bytes a pixel and would overrun
    // rows sized for three.
    if (ok && (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8)) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = "not an 8-bit RGB PNG";
        return false;
    }
    // Filled apart from the caller's picture, which is replaced only once every row has been read.
    Picture result;
    if (ok) {
        result = Picture(static_cast<int32_t>(png_get_image_width(png, info)),
                         static_cast<int32_t>(png_get_image_height(png, info)));
        std::vector<png_bytep> rows(static_cast<size_t>(result.height));
        for (int32_t y = 0; y < result.height; ++y) rows[static_cast<size_t>(y)] = result.row(y);
        ok = png_decode_rows(png, rows.data());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        *error = "cannot read PNG: " + errors.text;
        return false;
    }
    *picture = std::move(result);
    return true;
}

Picture picture_shrink(const Picture& picture, int32_t factor) {
    // A remainder is dropped: a width of 7 shrunk by 2 gives 3, and the last column is not used.
    // The factor must be at least 1.
    Picture small(picture.width / factor, picture.height / factor);
    const int32_t area = factor * factor;
    for (int32_t y = 0; y < small.height; ++y) {
        for (int32_t x = 0; x < small.width; ++x) {
            for (int c = 0; c < RGB_BYTES; ++c) {
                // With factor 2, values 10, 10, 11 and 11 sum to 42; adding half the area, 2, and
                // dividing by 4 gives 11.
                int32_t sum = 0;
                for (int32_t dy = 0; dy < factor; ++dy)
                    for (int32_t dx = 0; dx < factor; ++dx)
                        sum += picture.row(y * factor + dy)[(x * factor + dx) * RGB_BYTES + c];
                // Rounded to nearest, so a flat grey stays the same grey.
                small.row(y)[x * RGB_BYTES + c] = static_cast<uint8_t>((sum + area / 2) / area);
            }
        }
    }
    return small;
}

// Nothing is clipped: the source must fit inside the target at x, y, and must be a different
// picture, since memcpy does not allow overlap.
void picture_paste(const Picture& source, int32_t x, int32_t y, Picture* target) {
    const size_t stride = static_cast<size_t>(source.width) * RGB_BYTES;
    for (int32_t row = 0; row < source.height; ++row)
        std::memcpy(target->row(y + row) + x * RGB_BYTES, source.row(row), stride);
}
