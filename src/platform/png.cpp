/*
 * Expands an indexed frame to RGB and writes it with libpng. The two writers share toRgb() and
 * writeRows() and differ in how they open the file: writePng() replaces what is there, createPng()
 * insists on a new name and reports an errno. Each removes the file it opened if writing fails.
 */
#include "platform/png.h"

#include "platform/platform.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Writes the rows with libpng. Kept apart from the caller so that nothing
// with a destructor lives in the frame libpng may longjmp out of.
bool writeRows(std::FILE* file, int width, int height, std::vector<png_bytep>& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // A libpng error in the calls below jumps back here with a nonzero result, so this must be set
    // up before them. Neither png nor info changes afterwards, so both are still valid for the
    // cleanup.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The frame as RGB rows, and libpng's row pointers into them.
struct RgbImage {
    std::vector<std::uint8_t> rgb;
    // These point into rgb: moving the struct keeps them valid, but a copy's rows would still
    // point into the original.
    std::vector<png_bytep> rows;
};

RgbImage toRgb(int width, int height, const std::uint8_t* indices, const std::uint8_t (*palette)[3]) {
    RgbImage image;
    // The cast comes first so that the product is computed in std::size_t and not in int.
    image.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i) {
        const std::uint8_t* c = palette[indices[i]];
        image.rgb[3 * i] = c[0];
        image.rgb[3 * i + 1] = c[1];
        image.rgb[3 * i + 2] = c[2];
    }
    image.rows.resize(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) image.rows[y] = image.rgb.data() + static_cast<std::size_t>(y) * width * 3;
    return image;
}

}  // namespace

bool writePng(const std::string& path, int width, int height, const std::uint8_t* indices,
              const std::uint8_t (*palette)[3]) {
    if (width <= 0 || height <= 0 || !indices || !palette) return false;
    // Converted before the file is opened, so running out of memory here leaves no file behind.
    RgbImage image = toRgb(width, height, indices, palette);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = writeRows(file, width, height, image.rows);
    // Closing flushes the last bytes, so a full disk may show up only here.
    if (std::fclose(file) != 0) ok = false;
    if (!ok) std::remove(path.c_str());
    return ok;
}

int createPng(const std::string& path, int width, int height, const std::uint8_t* indices,
              const std::uint8_t (*palette)[3]) {
    if (width <= 0 || height <= 0 || !indices || !palette) return EINVAL;
    RgbImage image = toRgb(width, height, indices, palette);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    std::FILE* file = ::fdopen(fd, "wb");
    // Until fdopen() succeeds the descriptor has to be closed by hand; after that fclose() does
    // it.
    if (!file) {
        const int err = errno;
        ::close(fd);
        ::unlink(path.c_str());
        return err;
    }
    bool ok = writeRows(file, width, height, image.rows);
    // writeRows() reports only success or failure, so its errors become EIO. The checks below set
    // err only while ok holds, which keeps the first failure.
    int err = ok ? 0 : EIO;
    if (std::fflush(file) != 0 && ok) err = errno, ok = false;
    if (std::fclose(file) != 0 && ok) err = errno, ok = false;
    if (!ok) ::unlink(path.c_str());
    return ok ? 0 : (err ? err : EIO);
}

bool writePng(const std::string& path, Platform& platform) {
    std::uint8_t palette[256][3];
    for (int i = 0; i < 256; ++i) platform.getPalette(i, palette[i][0], palette[i][1], palette[i][2]);
    return writePng(path, platform.width(), platform.height(), platform.frame(), palette);
}

}  // namespace platform
