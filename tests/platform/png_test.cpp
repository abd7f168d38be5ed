/*
 * Writes palette frames as PNG files and reads them back with libpng to compare size and colours.
 * One test passes plain arrays, another a headless platform with its own frame and palette. The
 * last expects false for pictures that can't be written, and no file left behind by an empty one.
 */
#include "platform/headless/headless.h"
#include "platform/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <vector>

namespace {

struct Image {
    int width = 0, height = 0;
    // Three bytes a pixel, rows from the top with no padding between them.
    std::vector<std::uint8_t> rgb;
};

// Reads a PNG back as 8-bit RGB with libpng's simplified API.
bool readPng(const std::string& path, Image& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Must be set before PNG_IMAGE_SIZE, which takes the number of channels from it: 3 x 2 pixels
    // need 18 bytes.
    image.format = PNG_FORMAT_RGB;
    out.width = int(image.width);
    out.height = int(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    bool ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

TEST(Png, WritesTheFrameThroughThePalette) {
    // Uses both ends of the palette, 0 and 255, and two rows that differ, so that a swapped row or
    // a palette cut short would show.
    const std::uint8_t indices[] = {0, 1, 2, 255, 1, 0};
    std::uint8_t palette[256][3] = {};
    palette[1][0] = 200;
    palette[2][1] = 150;
    palette[255][0] = 1, palette[255][1] = 2, palette[255][2] = 3;
    const std::string path = "png_test_small.png";
    ASSERT_TRUE(platform::writePng(path, 3, 2, indices, palette));
    Image img;
    ASSERT_TRUE(readPng(path, img));
    std::remove(path.c_str());
    EXPECT_EQ(img.width, 3);
    EXPECT_EQ(img.height, 2);
    const std::vector<std::uint8_t> want = {0, 0, 0, 200, 0, 0, 0, 150, 0,
                                            1, 2, 3, 200, 0, 0, 0, 0, 0};
    EXPECT_EQ(img.rgb, want);
}

TEST(Png, WritesAPlatformsFrameAtItsSize) {
    platform::HeadlessPlatform p;
    p.setMode(640, 480);
    p.setPalette(14, 255, 255, 85);
    // The last pixel of the frame, so its colour must come back as the last three bytes of the
    // picture.
    p.frame()[479 * 640 + 639] = 14;
    const std::string path = "png_test_frame.png";
    ASSERT_TRUE(platform::writePng(path, p));
    Image img;
    ASSERT_TRUE(readPng(path, img));
    std::remove(path.c_str());
    EXPECT_EQ(img.width, 640);
    EXPECT_EQ(img.height, 480);
    const std::size_t last = img.rgb.size() - 3;
    EXPECT_EQ(img.rgb[last], 255);
    EXPECT_EQ(img.rgb[last + 2], 85);
    EXPECT_EQ(img.rgb[0], 0);
}

TEST(Png, FailsWithoutLeavingAFile) {
    const std::uint8_t indices[] = {0};
    std::uint8_t palette[256][3] = {};
    EXPECT_FALSE(platform::writePng("no-such-dir/x.png", 1, 1, indices, palette));
    EXPECT_FALSE(platform::writePng("png_test_empty.png", 0, 1, indices, palette));
    EXPECT_EQ(std::fopen("png_test_empty.png", "rb"), nullptr);
    platform::HeadlessPlatform unset;  // no mode yet: nothing to write
    EXPECT_FALSE(platform::writePng("png_test_unset.png", unset));
}

}  // namespace
