// Draws the title picture data/vdn.bmp: a castle on a hill at dusk, a banner on
// its keep, and the word VARDANEX. The game reads the file as a 400 × 300,
// 16-colour, uncompressed bitmap with the standard 118-byte header.
//
// Usage: make-title OUTPUT.bmp
//
// The scene is drawn in the screen's colour numbers (0 black, 1 blue, 2 green,
// 4 red, 6 brown, 7 light grey, 8 dark grey, 9 light blue, 10 light green,
// 14 yellow, 15 white ...); a bitmap orders its palette with red and blue the
// other way round, so each pixel is stored with bits 0 and 2 swapped, which
// the game swaps back when it draws the picture.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int W = 400;
constexpr int H = 300;

enum Colour : std::uint8_t {
    Black = 0, Blue = 1, Green = 2, Cyan = 3, Red = 4, Magenta = 5, Brown = 6, LightGrey = 7,
    DarkGrey = 8, LightBlue = 9, LightGreen = 10, LightCyan = 11, LightRed = 12,
    LightMagenta = 13, Yellow = 14, White = 15
};

struct Canvas {
    std::vector<std::uint8_t> px = std::vector<std::uint8_t>(W * H, Black);
    void set(int x, int y, int c) {
        if (x >= 0 && x < W && y >= 0 && y < H) px[static_cast<std::size_t>(y * W + x)] = static_cast<std::uint8_t>(c);
    }
    void box(int x1, int y1, int x2, int y2, int c) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) set(x, y, c);
    }
    // A box filled with two colours in a checkerboard: the in-between shade.
    void dither(int x1, int y1, int x2, int y2, int a, int b) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) set(x, y, (x + y) % 2 ? a : b);
    }
};

// 5 × 7 capitals for the title word.
const std::array<const char*, 7>& glyph(char ch) {
    static const std::array<const char*, 7> V = {"X...X", "X...X", "X...X", "X...X", ".X.X.", ".X.X.", "..X.."};
    static const std::array<const char*, 7> A = {".XXX.", "X...X", "X...X", "XXXXX", "X...X", "X...X", "X...X"};
    static const std::array<const char*, 7> R = {"XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"};
    static const std::array<const char*, 7> D = {"XXXX.", "X...X", "X...X", "X...X", "X...X", "X...X", "XXXX."};
    static const std::array<const char*, 7> N = {"X...X", "XX..X", "X.X.X", "X..XX", "X...X", "X...X", "X...X"};
    static const std::array<const char*, 7> E = {"XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"};
    static const std::array<const char*, 7> X = {"X...X", "X...X", ".X.X.", "..X..", ".X.X.", "X...X", "X...X"};
    switch (ch) {
        case 'V': return V;
        case 'A': return A;
        case 'R': return R;
        case 'D': return D;
        case 'N': return N;
        case 'E': return E;
        default: return X;
    }
}

void word(Canvas& cv, const std::string& text, int x0, int y0, int scale, int fill, int shadow) {
    for (int pass = 0; pass < 2; ++pass) {
        const int off = pass == 0 ? 3 : 0;
        const int c = pass == 0 ? shadow : fill;
        int x = x0;
        for (char ch : text) {
            const auto& g = glyph(ch);
            for (int r = 0; r < 7; ++r)
                for (int k = 0; k < 5; ++k)
                    if (g[static_cast<std::size_t>(r)][k] == 'X')
                        cv.box(x + k * scale + off, y0 + r * scale + off, x + (k + 1) * scale - 1 + off,
                               y0 + (r + 1) * scale - 1 + off, c);
            x += 6 * scale;
        }
    }
}

// A wall or tower of grey stone with mortar lines, crenellated on top.
void stone(Canvas& cv, int x1, int y1, int x2, int y2, bool battlements) {
    cv.box(x1, y1, x2, y2, LightGrey);
    for (int y = y1; y <= y2; ++y) {
        const int course = (y - y1) / 6;
        for (int x = x1; x <= x2; ++x) {
            if ((y - y1) % 6 == 5 || ((x - x1 + (course % 2) * 6) % 12 == 0)) cv.set(x, y, DarkGrey);
        }
    }
    cv.box(x2 - 2, y1, x2, y2, DarkGrey);  // shaded side
    if (battlements) {
        for (int x = x1; x + 5 <= x2 + 1; x += 10) cv.box(x, y1 - 6, x + 5, y1 - 1, LightGrey);
    }
}

void window(Canvas& cv, int x, int y) {
    cv.box(x, y, x + 4, y + 9, Yellow);
    cv.box(x + 1, y, x + 3, y, Brown);
}

void drawScene(Canvas& cv) {
    // Dusk sky: dark at the top, lighter towards the horizon.
    cv.box(0, 0, W - 1, 89, Blue);
    cv.dither(0, 90, W - 1, 139, Blue, LightBlue);
    cv.box(0, 140, W - 1, 209, LightBlue);
    // Stars and the moon.
    const int stars[][2] = {{20, 12}, {57, 30}, {90, 8}, {131, 41}, {170, 18}, {240, 33}, {262, 9},
                            {301, 52}, {333, 21}, {380, 44}, {12, 70}, {205, 62}, {358, 75}, {110, 77}};
    for (auto& s : stars) cv.set(s[0], s[1], White);
    for (int y = -14; y <= 14; ++y)
        for (int x = -14; x <= 14; ++x)
            if (x * x + y * y <= 196) cv.set(340 + x, 110 + y, (x + 5) * (x + 5) + (y - 3) * (y - 3) <= 120 ? LightBlue : White);

    // The title word across the sky.
    word(cv, "VARDANEX", 30, 22, 7, Yellow, Red);

    // Far hills, the castle hill, the meadow.
    for (int x = 0; x < W; ++x) {
        const int far = 200 + static_cast<int>(12 * std::sin(x / 37.0) + 6 * std::sin(x / 13.0));
        cv.box(x, far, x, 239, Green);
        const double d = (x - 200) / 150.0;
        const int hill = 215 + static_cast<int>(40 * d * d);
        cv.box(x, hill < 240 ? hill : 240, x, 239, LightGreen);
    }
    cv.box(0, 240, W - 1, H - 1, LightGreen);
    cv.dither(0, 240, W - 1, 245, Green, LightGreen);
    // The road up to the gate.
    for (int y = 240; y < H; ++y) {
        const int half = 6 + (y - 240) / 3;
        const int mid = 200 + (y - 240) / 2;
        cv.box(mid - half, y, mid + half, y, Brown);
    }

    // Trees on the meadow, smaller towards the horizon.
    const int trees[][3] = {{30, 285, 14}, {62, 270, 11}, {88, 292, 15}, {40, 255, 8}, {340, 280, 13},
                            {368, 262, 10}, {312, 294, 15}, {355, 250, 7}, {20, 246, 6}, {385, 244, 6}};
    for (auto& t : trees) {
        const int x = t[0], y = t[1], size = t[2];
        cv.box(x - 1, y - size / 3, x + 1, y, Brown);
        for (int i = 0; i < 2 * size; ++i) {
            const int half = 1 + i / 3;
            const int row = y - size / 3 - 2 * size + i;
            cv.box(x - half, row, x + half, row, Green);
            if (i % 5 == 4) cv.box(x - half, row, x - half / 2, row, DarkGrey);  // the shaded side
        }
    }

    // The castle: curtain wall between two towers, the keep behind.
    stone(cv, 150, 150, 250, 220, true);   // keep
    stone(cv, 110, 185, 290, 240, true);   // curtain wall
    stone(cv, 95, 165, 130, 240, true);    // left tower
    stone(cv, 270, 165, 305, 240, true);   // right tower
    // Pointed roofs on the towers.
    for (int i = 0; i < 26; ++i) {
        cv.box(112 - i * 18 / 26, 132 + i, 113 + i * 18 / 26, 132 + i, Red);
        cv.box(287 - i * 18 / 26, 132 + i, 288 + i * 18 / 26, 132 + i, Red);
    }
    // The gate with its portcullis.
    cv.box(186, 205, 214, 240, Black);
    for (int i = 0; i < 14; ++i) cv.box(187 + i, 199 + i / 3, 213 - i, 204, Black);
    for (int x = 188; x <= 212; x += 5) cv.box(x, 208, x, 240, DarkGrey);
    for (int y = 212; y <= 236; y += 6) cv.box(187, y, 213, y, DarkGrey);
    // Lit windows.
    window(cv, 110, 190);
    window(cv, 285, 190);
    window(cv, 170, 165);
    window(cv, 198, 165);
    window(cv, 226, 165);

    // The banner on the keep: a pole and a red flag with a yellow cross.
    cv.box(199, 104, 200, 145, Brown);
    cv.box(201, 106, 238, 128, Red);
    for (int y = 106; y <= 128; ++y) cv.set(239 + (y % 4 == 0 ? 1 : 0), y, Red);
    cv.box(213, 106, 217, 128, Yellow);
    cv.box(201, 115, 238, 119, Yellow);

    // A frame of dark grey round the picture.
    for (int x = 0; x < W; ++x) cv.set(x, 0, DarkGrey), cv.set(x, H - 1, DarkGrey);
    for (int y = 0; y < H; ++y) cv.set(0, y, DarkGrey), cv.set(W - 1, y, DarkGrey);
}

int toBitmapIndex(int c) { return (c & 0b1010) | ((c & 1) << 2) | ((c >> 2) & 1); }

void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, unsigned v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::vector<std::uint8_t> encode(const Canvas& cv) {
    // The sixteen colours in a bitmap's standard order, as red, green, blue;
    // a bitmap stores each entry as blue, green, red, 0.
    static const std::uint8_t palette[16][3] = {
        {0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128},
        {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},
        {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    const unsigned rowBytes = W / 2;
    const unsigned pixelBytes = rowBytes * H;
    std::vector<std::uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, 118 + pixelBytes);
    put32(out, 0);
    put32(out, 118);
    put32(out, 40);
    put32(out, W);
    put32(out, H);
    put16(out, 1);
    put16(out, 4);
    put32(out, 0);  // no compression
    put32(out, pixelBytes);
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 16);
    put32(out, 16);
    for (auto& p : palette) {
        out.push_back(p[2]);
        out.push_back(p[1]);
        out.push_back(p[0]);
        out.push_back(0);
    }
    for (int y = H - 1; y >= 0; --y) {
        for (int x = 0; x < W; x += 2) {
            const int left = toBitmapIndex(cv.px[static_cast<std::size_t>(y * W + x)]);
            const int right = toBitmapIndex(cv.px[static_cast<std::size_t>(y * W + x + 1)]);
            out.push_back(static_cast<std::uint8_t>(left * 16 + right));
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-title OUTPUT.bmp\n");
        return 2;
    }
    Canvas cv;
    drawScene(cv);
    const std::vector<std::uint8_t> bytes = encode(cv);
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !ok) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
