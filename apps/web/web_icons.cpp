// Draws the desktop icon (platform/icon.h) as the PNGs of the browser site:
// the page icon, the home-screen and the install icons. Scaled up by whole
// pixels so it stays crisp. Runs under node at build time (the site's own
// build has no libpng): node's zlib packs the pixels.
//
// Usage: web-icons FOLDER      (writes FOLDER/icon-32.png, -192.png, -512.png)
#include "platform/icon.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// An 8-bit indexed PNG of size x size pixels with a palette of 16 colours.
EM_JS(int, write_png, (const char* path, int size, const std::uint8_t* pixels, const std::uint8_t* palette), {
    const fs = require('fs');
    const zlib = require('zlib');
    const crcTable = new Int32Array(256);
    for (let n = 0; n < 256; n++) {
        let c = n;
        for (let k = 0; k < 8; k++) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
        crcTable[n] = c;
    }
    const crc = (bytes) => {
        let c = -1;
        for (const b of bytes) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
        return (c ^ -1) >>> 0;
    };
    const chunk = (type, data) => {
        const head = Buffer.alloc(8);
        head.writeUInt32BE(data.length, 0);
        head.write(type, 4, 'latin1');
        const tail = Buffer.alloc(4);
        tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), data])), 0);
        return Buffer.concat([head, data, tail]);
    };
    const header = Buffer.alloc(13);
    header.writeUInt32BE(size, 0);
    header.writeUInt32BE(size, 4);
    header[8] = 8;  // bits per index
    header[9] = 3;  // palette
    const raw = Buffer.alloc(size * (size + 1));
    for (let y = 0; y < size; y++) raw.set(HEAPU8.subarray(pixels + y * size, pixels + (y + 1) * size), y * (size + 1) + 1);
    const png = Buffer.concat([
        Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
        chunk('PLTE', Buffer.from(HEAPU8.subarray(palette, palette + 48))),
        chunk('IDAT', zlib.deflateSync(raw, { level: 9 })), chunk('IEND', Buffer.alloc(0)),
    ]);
    try {
        fs.writeFileSync(UTF8ToString(path), png);
        return 1;
    } catch (e) {
        return 0;
    }
});

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: web-icons FOLDER\n");
        return 2;
    }
    const int N = platform::kIconSize;
    const platform::IconPicture picture = platform::drawIcon();
    std::uint8_t palette[48];
    for (int c = 0; c < 16; ++c)
        for (int i = 0; i < 3; ++i) palette[c * 3 + i] = platform::kIconPalette[c][i];
    for (const int size : {32, 192, 512}) {
        const int k = size / N;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)] =
                    picture[static_cast<std::size_t>(y / k)][static_cast<std::size_t>(x / k)];
        const std::string path = std::string(argv[1]) + "/icon-" + std::to_string(size) + ".png";
        if (!write_png(path.c_str(), size, pixels.data(), palette)) {
            std::fprintf(stderr, "web-icons: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
