/*
 * Finds the frame boundaries in a client's byte stream without keeping any payload. feed() gathers
 * a header byte by byte, then skips the payload; both states last between calls, so a frame may be
 * split anywhere.
 */
#include "net/host_wire.h"

namespace net {

int FrameCounter::feed(const std::uint8_t* bytes, std::size_t size) {
    int frames = 0;
    while (size > 0) {
        if (skip_ > 0) {
            const std::size_t n = skip_ < size ? std::size_t(skip_) : size;
            skip_ -= n;
            bytes += n;
            size -= n;
            continue;
        }
        head_[have_++] = *bytes++;
        --size;
        if (have_ < 2) continue;
        if (have_ == 2) ++frames;
        // Two bytes, then 0, 2 or 8 of length, then 4 of mask if masked.
        const std::uint8_t length7 = head_[1] & 0x7f;
        const std::size_t lengthBytes = length7 == 126 ? 2 : length7 == 127 ? 8 : 0;
        // A masked frame of 64 bytes has 2 + 0 + 4 = 6 header bytes, then skip_ becomes 64.
        const std::size_t headSize = 2 + lengthBytes + ((head_[1] & 0x80) ? 4 : 0);
        if (have_ < headSize) continue;
        std::uint64_t length = length7;
        if (lengthBytes > 0) {
            length = 0;
            for (std::size_t i = 0; i < lengthBytes; ++i) length = (length << 8) | head_[2 + i];
        }
        skip_ = length;
        have_ = 0;
    }
    return frames;
}

}  // namespace net
