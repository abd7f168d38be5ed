// The readers of network messages on any bytes: a player's message as the
// host reads it, and the host's as a player reads it. A bad message is
// refused, never a crash; a good one reads back the same after writing, and a
// host's stays within what a player shows and plays.
#include "net/client.h"
#include "net/protocol.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto m = net::readClientMessage(bytes)) {
        const std::string again = m->type == net::ClientMessage::Type::Hello ? net::helloMessage(m->hello)
                                                                               : net::keyMessage(m->key, m->epoch, m->wait);
        if (again != bytes) std::abort();
    }
    if (const auto m = net::readHostMessage(bytes)) {
        // What a player may be made to size: never past the picture it shows,
        // never a tone it would be held in.
        if (m->type == net::HostMessage::Type::Frame &&
            (m->pixels.size() != m->rows.size() * std::size_t(m->width) || m->width > net::kMaxFrameWidth ||
             m->height > net::kMaxFrameHeight || m->rows.size() > std::size_t(m->height)))
            std::abort();
        if (m->type == net::HostMessage::Type::Tone && !(m->seconds >= 0 && m->seconds <= net::kMaxToneSeconds))
            std::abort();
        // And the player's screen takes it, so that what it allocates for the
        // picture is within the fuzzer's memory limit too.
        net::Screen screen;
        screen.apply(*m);
    }
    return 0;
}
