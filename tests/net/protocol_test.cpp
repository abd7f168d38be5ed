// The messages between host and players: what is read back, and what is
// refused as not exactly one well-formed message.
#include "net/client.h"
#include "net/host_platform.h"
#include "net/protocol.h"
#include "platform/headless/headless.h"
#include "platform/headless/keyfile.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using net::ClientMessage;
using net::HostMessage;

// Each message is built by the net function that sends it and parsed by readClientMessage, so a
// change to one side alone shows up here. ASSERT_TRUE ends the test before an empty result is
// dereferenced; keep it ahead of the field checks.
TEST(NetProtocol, PlayerMessagesReadBack) {
    const auto hello = net::readClientMessage(net::helloMessage({3, "0123456789abcdef0123", "Anna"}));
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->type, ClientMessage::Type::Hello);
    EXPECT_EQ(hello->hello.seat, 3);
    EXPECT_EQ(hello->hello.code, "0123456789abcdef0123");
    EXPECT_EQ(hello->hello.name, "Anna");

    // A key with a scan code and no character, as an arrow key has; the character must come back
    // as 0. The epoch's four bytes all differ, so bytes written and read in different orders would
    // change the value.
    platform::KeyEvent up;
    up.scanCode = 0x48;
    const auto key = net::readClientMessage(net::keyMessage(up, 0x01020304u));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->type, ClientMessage::Type::Key);
    EXPECT_EQ(key->epoch, 0x01020304u);
    EXPECT_TRUE(key->key.pressed);
    EXPECT_EQ(key->key.scanCode, 0x48);
    EXPECT_EQ(key->key.character, 0);

    // x = 639 is the last column of a 640-wide screen and must still be taken. The epoch has every
    // bit set, which would catch a reader that sign-extends or narrows it.
    platform::KeyEvent click;
    click.click = true;
    click.x = 639;
    click.y = 250;
    const auto c = net::readClientMessage(net::keyMessage(click, 0xFFFFFFFFu));
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->key.click);
    EXPECT_EQ(c->epoch, 0xFFFFFFFFu);
    EXPECT_EQ(c->key.x, 639);
    EXPECT_EQ(c->key.y, 250);
}

// What this version adds: the seat's secret in the hello and the welcome,
// the welcome's note, and the wait of a shared screen in the status and in
// every key; a refusal a player can act on says why.
TEST(NetProtocol, SecretsWaitsAndReasonsReadBack) {
    const auto hello = net::readClientMessage(net::helloMessage({2, "code", "Bob", "0123456789abcdef0123"}));
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->hello.secret, "0123456789abcdef0123");
    // Epoch and wait lie next to each other and have the same width. Different values (5 and
    // 0x0A0B0C0D) make a swap of the two visible.
    const auto key = net::readClientMessage(net::keyMessage(platform::keyEventFor(" "), 5, 0x0A0B0C0Du));
    ASSERT_TRUE(key);
    EXPECT_EQ(key->epoch, 5u);
    EXPECT_EQ(key->wait, 0x0A0B0C0Du);

    const auto welcome = net::readHostMessage(net::welcomeMessage(0, "", "empire 2 was given to the computer"));
    ASSERT_TRUE(welcome);
    EXPECT_EQ(welcome->seat, 0);
    EXPECT_EQ(welcome->note, "empire 2 was given to the computer");
    const auto seated = net::readHostMessage(net::welcomeMessage(2, "0123456789abcdef0123"));
    ASSERT_TRUE(seated);
    EXPECT_EQ(seated->secret, "0123456789abcdef0123");
    // In order: owner 0, epoch 9, the text, wait 41. Owner 0 is a screen that belongs to no single
    // empire.
    net::Status status{0, 9, "The host's and every seat's keys play.", 41};
    const auto s = net::readHostMessage(net::statusMessage(status));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->status.wait, 41u);
    EXPECT_EQ(s->status.text, status.text);

    std::string why;
    // The bytes C3 AB are one accented letter in UTF-8, and neither is plain ASCII. helloMessage
    // builds the message all the same: the refusal, and its reason in `why`, come from the reader.
    EXPECT_FALSE(net::readClientMessage(net::helloMessage({2, "code", "Zo\xC3\xAB"}), &why));
    EXPECT_EQ(why, "bad name: plain letters only (A-Z, a-z, digits, punctuation): no accents");
    std::string older = net::helloMessage({2, "code", "Bob"});
    // Byte 0 is the type letter and byte 1 the version. The rest keeps the current layout, so the
    // version alone is at fault.
    older[1] = 2;
    EXPECT_FALSE(net::readClientMessage(older, &why));
    EXPECT_EQ(why, "another version of the game (the host's speaks version 3)");
    // `why` still holds the version text from the call before, so an empty string here shows that
    // the reader clears it when it has no reason to give.
    EXPECT_FALSE(net::readClientMessage("Zzz", &why));
    EXPECT_EQ(why, "");
}

TEST(NetProtocol, MalformedPlayerMessagesAreRefused) {
    const std::string hello = net::helloMessage({1, "code", "Anna"});
    // Byte strings holding zeros are given with their length, since a plain literal would end at
    // the first zero. Literals are split after a hex escape because a following "a" or "c" would
    // be read as another hex digit. Numbers go low byte first: a click at 80 02 is x = 0x0280 =
    // 640, one past the last column, while 7f 02 in the good messages below is 639. A whole key is
    // 12 bytes: type, pressed, scan code, character, then four each for epoch and wait.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"unknown type", "Z"},
        {"short key", std::string("K\x01", 2)},
        {"key without its epoch (the first version's key)", std::string("K\x01\x1e" "a", 4)},
        {"key with its epoch cut short", std::string("K\x01\x1e" "a" "\x01\x00\x00", 7)},
        {"key without its wait (the second version's key)", std::string("K\x01\x1e" "a" "\x01\x00\x00\x00", 8)},
        {"key with a byte more", std::string("K\x01\x1e" "a" "\x01\x00\x00\x00" "\x01\x00\x00\x00" "x", 13)},
        {"pressed not 0 or 1", std::string("K\x02\x1e" "a" "\x01\x00\x00\x00" "\x01\x00\x00\x00", 12)},
        {"click without its epoch", std::string("C\x10\x00\x10\x00", 5)},
        {"click off the screen", std::string("C\x80\x02\x00\x00" "\x01\x00\x00\x00" "\x01\x00\x00\x00", 13)},
        {"hello cut short", hello.substr(0, hello.size() - 1)},
        {"hello of the first version", std::string("H\x01\x01\x04" "code\x04" "Anna", 13)},
        {"hello of the second version", std::string("H\x02\x01\x04" "code\x04" "Anna", 13)},
        {"hello of a later version", std::string("H\x04\x01\x04" "code\x04" "Anna\x00", 14)},
        {"seat 10", std::string("H\x03\x0a\x04" "code\x04" "Anna\x00", 14)},
        {"no name", std::string("H\x03\x01\x04" "code\x00\x00", 10)},
        {"name of 17", net::helloMessage({1, "code", std::string(17, 'a')})},
        {"control character in the name", net::helloMessage({1, "code", "An\nna"})},
        {"over-long", std::string(net::kMaxClientMessage + 1, 'K')},
    };
    for (const auto& c : cases) EXPECT_FALSE(net::readClientMessage(c.bytes)) << c.what;
    // The cases above each differ by their fault alone from what is read.
    for (const std::string& good : {std::string("H\x03\x09\x04" "code\x04" "Anna\x00", 14),
                                   std::string("K\x01\x1e" "a" "\x01\x00\x00\x00" "\x01\x00\x00\x00", 12),
                                   std::string("C\x7f\x02\x00\x00" "\x01\x00\x00\x00" "\x01\x00\x00\x00", 13)})
        EXPECT_TRUE(net::readClientMessage(good)) << good;
}

TEST(NetProtocol, HostMessagesReadBack) {
    // Row 7 repeats the colours 0 to 15, and the last row, 479, has one pixel set at column 3.
    // Every other row stays 0, so pixels taken from a wrong row would not match.
    std::vector<std::uint8_t> frame(640 * 480, 0);
    for (int x = 0; x < 640; ++x) frame[std::size_t(7 * 640 + x)] = std::uint8_t(x % 16);
    frame[479 * 640 + 3] = 12;
    const auto f = net::readHostMessage(net::frameMessage(frame.data(), 640, 480, {7, 479}));
    ASSERT_TRUE(f);
    ASSERT_EQ(f->type, HostMessage::Type::Frame);
    EXPECT_EQ(f->rows, (std::vector<std::uint16_t>{7, 479}));
    // Only the listed rows travel, packed one after another in the order of `rows`. Row 479 is
    // second, so its column 3 is found at 640 + 3, not at its place on the screen.
    ASSERT_EQ(f->pixels.size(), 2u * 640);
    EXPECT_TRUE(std::equal(f->pixels.begin(), f->pixels.begin() + 640, frame.begin() + 7 * 640));
    EXPECT_EQ(f->pixels[640 + 3], 12);
    // A whole screen of text packs small: the point of sending it deflated.
    EXPECT_LT(net::frameMessage(frame.data(), 640, 480, std::vector<std::uint16_t>(1, 0)).size(), 100u);

    net::Palette p;
    // Three bytes to a colour, so index 45 is the first component of colour 15.
    p.rgb[3 * 15] = 255;
    const auto pal = net::readHostMessage(net::paletteMessage(p));
    ASSERT_TRUE(pal);
    EXPECT_TRUE(pal->palette == p);

    const auto s = net::readHostMessage(net::statusMessage({2, 77, "Empire 2's turn (Bob)."}));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->status.owner, 2);
    EXPECT_EQ(s->status.epoch, 77u);
    EXPECT_EQ(s->status.text, "Empire 2's turn (Bob).");

    const auto t = net::readHostMessage(net::toneMessage(440.0, 0.125));
    ASSERT_TRUE(t);
    // 440 and 0.125 are exact in binary, so plain equality is right for these doubles.
    EXPECT_EQ(t->frequency, 440.0);
    EXPECT_EQ(t->seconds, 0.125);

    // Rows out of order, a row past the screen, pixels that do not inflate to
    // the rows given: refused.
    std::string bad = net::frameMessage(frame.data(), 640, 480, {7, 479});
    std::string swapped = bad;
    // The header takes 7 bytes: type, width, height and row count. The two row numbers follow at
    // 7-8 and 9-10, and swapping both bytes of each turns 7, 479 into 479, 7 with all else intact.
    std::swap(swapped[7], swapped[9]);
    std::swap(swapped[8], swapped[10]);
    EXPECT_FALSE(net::readHostMessage(swapped));
    EXPECT_FALSE(net::readHostMessage(bad.substr(0, bad.size() - 3)));
    // The first 9 bytes announce row 7 alone; what follows byte 11 of `bad` is the pixels of two
    // rows. They inflate to 1280 bytes where 640 are due.
    EXPECT_FALSE(net::readHostMessage(net::frameMessage(frame.data(), 640, 480, {7}).substr(0, 9) + bad.substr(11)));
}

// A frame header as any host may write it: width, height, the count of rows,
// the rows, then whatever bytes follow.
std::string rawFrame(unsigned width, unsigned height, unsigned n, const std::vector<unsigned>& rows,
                     const std::string& tail) {
    std::string out(1, 'F');
    // Low byte first: 640 is written as 80 02. Values must stay within 65535, as anything above
    // the low 16 bits is lost.
    const auto u16 = [&out](unsigned v) {
        out.push_back(char(v & 0xFF));
        out.push_back(char(v >> 8));
    };
    u16(width);
    u16(height);
    // The count is written as given and not checked against `rows`, so that a test can announce
    // more rows than it sends.
    u16(n);
    for (unsigned row : rows) u16(row);
    return out + tail;
}

TEST(NetProtocol, FramesLargerThanAPlayerShowsAreRefused) {
    const std::vector<std::uint8_t> row(640, 3);
    // Header (7 bytes) and one row number (2) are cut off, leaving pixels that rawFrame can put
    // behind any header.
    const std::string oneRow = net::frameMessage(row.data(), 640, 1, {0}).substr(9);  // its deflated pixels
    // Row numbers rise and stay below the claimed height, so their order is not the fault. At
    // 65535 pixels each they would ask for nearly two billion pixels from a message of about 60
    // KB.
    std::vector<unsigned> many(30000);
    for (unsigned i = 0; i < many.size(); ++i) many[i] = i;
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"65535 x 65535", rawFrame(65535, 65535, 1, {0}, oneRow)},
        {"one column too wide", rawFrame(641, 480, 1, {0}, oneRow)},
        {"one row too high", rawFrame(640, 481, 1, {0}, oneRow)},
        {"30000 rows of 65535 pixels", rawFrame(65535, 65535, 30000, many, "")},
        {"more rows announced than the message holds", rawFrame(640, 480, 480, {0, 1}, oneRow)},
    };
    for (const auto& c : cases) EXPECT_FALSE(net::readHostMessage(c.bytes)) << c.what;
    // The largest picture still reads.
    const auto whole = net::readHostMessage(rawFrame(640, 480, 1, {479}, oneRow));
    // One row is enough to give the screen its full 640 x 480 size. Row 479 starts at 479 * 640 =
    // 306560 and must hold the colour 3 sent for it.
    ASSERT_TRUE(whole);
    net::Screen screen;
    EXPECT_TRUE(screen.apply(*whole));
    EXPECT_EQ(screen.pixels.size(), 640u * 480u);
    EXPECT_EQ(screen.pixels[479 * 640], 3);
}

TEST(NetProtocol, TonesAreCutToTheLongestTheGamePlays) {
    // NaN is neither below nor above any limit, so a plain clamp can let it through. It is
    // expected to become 0, as negative lengths do.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const struct {
        double sent, played;
    } cases[] = {{0.125, 0.125}, {net::kMaxToneSeconds, net::kMaxToneSeconds}, {1e9, net::kMaxToneSeconds},
                 {inf, net::kMaxToneSeconds}, {nan, 0.0}, {-1.0, 0.0}, {-inf, 0.0}};
    for (const auto& c : cases) {
        const auto t = net::readHostMessage(net::toneMessage(440.0, c.sent));
        ASSERT_TRUE(t) << c.sent;
        EXPECT_EQ(t->seconds, c.played) << c.sent;
    }
}

TEST(NetProtocol, CodesCompareWhole) {
    EXPECT_TRUE(net::sameCode("a1b2", "a1b2"));
    // In turn: empty, a mere prefix, one character too many, a different last character, and the
    // same code in capitals.
    for (const char* other : {"", "a1b", "a1b2c", "a1b3", "A1B2"}) EXPECT_FALSE(net::sameCode("a1b2", other)) << other;
    const std::string code = net::newJoinCode();
    EXPECT_EQ(code.size(), 20u);  // 80 bits
    EXPECT_EQ(code.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(code, net::newJoinCode());
}

// A key as the host's record writes it reads back through the key file as
// the same key.
TEST(NetProtocol, RecordedKeysReadBackAsTheSameKeys) {
    // The keys include ones that mean something in a key file, such as "#", which begins a comment
    // there, and the backslash. Those starting with a zero byte need their length given, or they
    // would be empty strings.
    for (const std::string& key : std::vector<std::string>{"a", "Q", "0", " ", "#", "\\", "\r", "\x1b", "\b", std::string("\0H", 2),
                                  std::string("\0Q", 2), std::string("\0K", 2), "~"}) {
        const platform::KeyEvent e = platform::keyEventFor(key);
        const std::string line = net::keyFileLine(e);
        const auto back = platform::parseKeyScript(line + "\n");
        // Exactly one key must come back: a badly escaped one could vanish as a comment or split
        // into several.
        ASSERT_EQ(back.size(), 1u) << line;
        EXPECT_EQ(back[0], key) << line;
    }
    platform::KeyEvent click;
    click.click = true;
    click.x = 215;
    click.y = 250;
    EXPECT_EQ(platform::parseKeyScript(net::keyFileLine(click) + "\n"),
              std::vector<std::string>{platform::clickKey(215, 250)});
    // A release gives no line, so a pressed and released key is recorded once. Shift pressed alone
    // (scan code 0x2A, no character) gives none either.
    platform::KeyEvent release = platform::keyEventFor("a");
    release.pressed = false;
    EXPECT_EQ(net::keyFileLine(release), "");
    platform::KeyEvent shift;
    shift.scanCode = 0x2A;
    EXPECT_EQ(net::keyFileLine(shift), "");
}

}  // namespace
