/*
 * Turns the messages between host and player into bytes and back. Writer appends the fields and
 * Reader takes them in the same order, so a writing function and its case in readClientMessage()
 * or readHostMessage() must change together. Both readers give nullopt for a message that is cut
 * short, too long, followed by spare bytes or out of range. Nothing is kept between calls.
 */
#include "net/protocol.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace net {
namespace {

struct Writer {
    std::string out;
    void u8(int v) { out.push_back(static_cast<char>(v & 0xFF)); }
    // Shifts put the low byte first whatever the machine's own byte order: 640 (0x0280) goes out
    // as 80 02.
    void u16(unsigned v) {
        u8(int(v & 0xFF));
        u8(int(v >> 8));
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) u8(int(v >> (8 * i)));
    }
    void f64(double v) {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i) u8(int(bits >> (8 * i)));
    }
    void str(std::string_view s) {
        // The length has one byte, so a longer string is cut to its first 255 bytes.
        const std::size_t n = s.size() < 255 ? s.size() : 255;
        u8(int(n));
        out.append(s.substr(0, n));
    }
};

// A failed read clears ok for good and yields 0 or an empty string. Callers can therefore read all
// their fields in a row and ask done() once at the end, which also refuses bytes left over.
struct Reader {
    std::string_view in;
    std::size_t at = 0;
    bool ok = true;
    bool have(std::size_t n) {
        // at never passes in.size(), so the subtraction cannot wrap around.
        if (in.size() - at < n) ok = false;
        return ok;
    }
    int u8() {
        if (!have(1)) return 0;
        return static_cast<unsigned char>(in[at++]);
    }
    unsigned u16() {
        // Read in a statement of its own: within one expression the order of the two u8() calls
        // would not be fixed, and the bytes could be swapped.
        const unsigned lo = unsigned(u8());
        return lo | unsigned(u8()) << 8;
    }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(u8()) << (8 * i);
        return v;
    }
    double f64() {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= std::uint64_t(u8()) << (8 * i);
        return std::bit_cast<double>(v);
    }
    std::string str() {
        const std::size_t n = std::size_t(u8());
        if (!have(n)) return {};
        std::string s(in.substr(at, n));
        at += n;
        return s;
    }
    bool done() const { return ok && at == in.size(); }
};

}  // namespace

std::string nameProblem(std::string_view name) {
    if (name.empty()) return "a name is needed";
    // The characters are checked before the length, so a long name with accents is told about the
    // accents first.
    for (unsigned char c : name) {
        if (c >= 0x80) return "plain letters only (A-Z, a-z, digits, punctuation): no accents";
        if (c < 0x20 || c == 0x7F) return "no control characters";
    }
    if (name.size() > kMaxName) return "at most " + std::to_string(kMaxName) + " characters";
    return {};
}

std::optional<ClientMessage> readClientMessage(std::string_view bytes, std::string* why) {
    if (why) why->clear();
    if (bytes.empty() || bytes.size() > kMaxClientMessage) return std::nullopt;
    Reader r{bytes.substr(1)};
    ClientMessage m;
    switch (bytes[0]) {
    case 'H': {
        m.type = ClientMessage::Type::Hello;
        // The version is checked before the other fields, as another version may lay them out
        // differently. A hello without a version byte reads as 0 and is refused too, but with r.ok
        // false it gives no reason.
        if (const int version = r.u8(); version != kVersion) {
            if (why && r.ok)
                *why = "another version of the game (the host's speaks version " + std::to_string(kVersion) + ")";
            return std::nullopt;
        }
        m.hello.seat = r.u8();
        m.hello.code = r.str();
        m.hello.name = r.str();
        m.hello.secret = r.str();
        if (!r.done() || m.hello.seat > kMaxSeat) return std::nullopt;
        if (const std::string problem = nameProblem(m.hello.name); !problem.empty()) {
            if (why) *why = "bad name: " + problem;
            return std::nullopt;
        }
        break;
    }
    case 'K': {
        const int pressed = r.u8();
        m.key.scanCode = std::uint8_t(r.u8());
        m.key.character = std::uint8_t(r.u8());
        m.epoch = r.u32();
        m.wait = r.u32();
        // A byte missing from a short message reads as 0 and passes here; done() below refuses the
        // message.
        if (pressed > 1) return std::nullopt;
        m.key.pressed = pressed == 1;
        break;
    }
    case 'C': {
        m.key.click = true;
        m.key.x = int(r.u16());
        m.key.y = int(r.u16());
        m.epoch = r.u32();
        m.wait = r.u32();
        // Both come from unsigned fields and cannot be negative, so the upper bounds are enough:
        // 639, 479 is the last point taken.
        if (m.key.x >= 640 || m.key.y >= 480) return std::nullopt;
        break;
    }
    default:
        return std::nullopt;
    }
    if (!r.done()) return std::nullopt;
    return m;
}

std::string helloMessage(const Hello& hello) {
    Writer w;
    w.u8('H');
    w.u8(kVersion);
    w.u8(hello.seat);
    w.str(hello.code);
    w.str(hello.name);
    w.str(hello.secret);
    return w.out;
}

std::string keyMessage(const platform::KeyEvent& key, std::uint32_t epoch, std::uint32_t wait) {
    Writer w;
    if (key.click) {
        w.u8('C');
        w.u16(unsigned(key.x));
        w.u16(unsigned(key.y));
    } else {
        w.u8('K');
        w.u8(key.pressed ? 1 : 0);
        w.u8(key.scanCode);
        w.u8(key.character);
    }
    w.u32(epoch);
    w.u32(wait);
    return w.out;
}

std::optional<HostMessage> readHostMessage(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > kMaxHostMessage) return std::nullopt;
    Reader r{bytes.substr(1)};
    HostMessage m;
    switch (bytes[0]) {
    case 'W':
        m.type = HostMessage::Type::Welcome;
        m.seat = r.u8();
        m.secret = r.str();
        m.note = r.str();
        break;
    case 'P':
        m.type = HostMessage::Type::Palette;
        for (auto& c : m.palette.rgb) c = std::uint8_t(r.u8());
        break;
    case 'F': {
        m.type = HostMessage::Type::Frame;
        m.width = int(r.u16());
        m.height = int(r.u16());
        const unsigned n = r.u16();
        // Sizes first: nothing is allocated for a picture larger than a
        // player shows, or for rows the message does not hold.
        if (!r.ok || m.width == 0 || m.height == 0 || m.width > kMaxFrameWidth || m.height > kMaxFrameHeight ||
            n > unsigned(m.height) || !r.have(2 * std::size_t(n)))
            return std::nullopt;
        m.rows.reserve(n);
        for (unsigned i = 0; i < n; ++i) {
            const unsigned row = r.u16();
            // Rows must rise strictly, so none comes twice: after row 5, another 5 or a 4 is
            // refused.
            if (row >= unsigned(m.height) || (!m.rows.empty() && row <= m.rows.back())) return std::nullopt;
            m.rows.push_back(std::uint16_t(row));
        }
        if (!r.ok) return std::nullopt;
        uLongf size = uLongf(n) * uLongf(m.width);
        m.pixels.resize(size);
        // r.at counts from after the type byte, hence the 1. With two rows, r.at is 6 + 2 * 2 = 10
        // and the packed data starts at byte 11.
        const auto* packed = reinterpret_cast<const Bytef*>(bytes.data() + 1 + r.at);
        const uLong packedSize = uLong(bytes.size() - 1 - r.at);
        if (size > 0) {
            // size goes in as the room there is and comes back as the bytes unpacked. Two rows of
            // 640 must give exactly 1280; more does not fit, and fewer fails the comparison.
            if (uncompress(m.pixels.data(), &size, packed, packedSize) != Z_OK || size != m.pixels.size())
                return std::nullopt;
        }
        // zlib took the rest directly from bytes, so the Reader is moved to its end for done() to
        // hold.
        r.at = r.in.size();
        break;
    }
    case 'T':
        m.type = HostMessage::Type::Tone;
        m.frequency = r.f64();
        m.seconds = r.f64();
        // NaN and anything not positive: no tone at all.
        m.seconds = m.seconds > 0 ? std::min(m.seconds, kMaxToneSeconds) : 0.0;
        break;
    case 'S':
        m.type = HostMessage::Type::Status;
        m.status.owner = r.u8();
        m.status.epoch = r.u32();
        m.status.wait = r.u32();
        m.status.text = r.str();
        break;
    case 'B':
        m.type = HostMessage::Type::Bye;
        m.text = r.str();
        break;
    default:
        return std::nullopt;
    }
    if (!r.done()) return std::nullopt;
    return m;
}

std::string welcomeMessage(int seat, std::string_view secret, std::string_view note) {
    Writer w;
    w.u8('W');
    w.u8(seat);
    w.str(secret);
    w.str(note);
    return w.out;
}

std::string paletteMessage(const Palette& palette) {
    std::string out(1, 'P');
    out.append(reinterpret_cast<const char*>(palette.rgb), sizeof palette.rgb);
    return out;
}

std::string frameMessage(const std::uint8_t* frame, int width, int height, const std::vector<std::uint16_t>& rows) {
    Writer w;
    w.u8('F');
    w.u16(unsigned(width));
    w.u16(unsigned(height));
    w.u16(unsigned(rows.size()));
    for (auto row : rows) w.u16(row);
    std::vector<Bytef> raw;
    raw.reserve(rows.size() * std::size_t(width));
    for (auto row : rows) raw.insert(raw.end(), frame + std::size_t(row) * width, frame + std::size_t(row + 1) * width);
    // Without rows nothing follows the row count, and readHostMessage() likewise unpacks nothing
    // when the size is 0.
    if (!raw.empty()) {
        // The bound is the most that packing can need; size then comes back as the length really
        // used, and the string is cut to it.
        uLongf size = compressBound(uLong(raw.size()));
        std::string packed(size, '\0');
        // Level 1: the game's screens are long runs of few colours, which
        // the fastest level already packs some fiftyfold.
        compress2(reinterpret_cast<Bytef*>(packed.data()), &size, raw.data(), uLong(raw.size()), 1);
        packed.resize(size);
        w.out += packed;
    }
    return w.out;
}

std::string toneMessage(double frequency, double seconds) {
    Writer w;
    w.u8('T');
    w.f64(frequency);
    w.f64(seconds);
    return w.out;
}

std::string statusMessage(const Status& status) {
    Writer w;
    w.u8('S');
    w.u8(status.owner);
    w.u32(status.epoch);
    w.u32(status.wait);
    w.str(status.text);
    return w.out;
}

std::string byeMessage(std::string_view why) {
    Writer w;
    w.u8('B');
    w.str(why);
    return w.out;
}

bool sameCode(std::string_view a, std::string_view b) {
    // Every byte of the longer one is looked at, whatever matches.
    const std::size_t n = a.size() > b.size() ? a.size() : b.size();
    // The lengths count as a difference of their own. Otherwise the zeros standing in for missing
    // bytes would make a code equal to the same code with zero bytes after it.
    unsigned diff = unsigned(a.size() != b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= unsigned(x ^ y);
    }
    return diff == 0;
}

// The status line for a window title, which some window managers show as
// Latin-1: its one non-ASCII character is the ellipsis of "Waiting for ...".
std::string plainText(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The ellipsis is three bytes: i moves on by 2 here and by 1 in the loop. Near the end
        // compare() takes only the bytes left, so it does not read past the text.
        if (text.compare(i, 3, "\xE2\x80\xA6") == 0) {
            out += "...";
            i += 2;
        } else if (static_cast<unsigned char>(text[i]) < 0x80) {
            out += text[i];
        }
    }
    return out;
}

}  // namespace net
