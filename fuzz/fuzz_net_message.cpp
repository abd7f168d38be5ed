// The readers of network messages on any bytes: a player's message as the
// host reads it, and the host's as a player reads it. A bad message is
// refused, never a crash; a good one reads back the same after writing.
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
        if (m->type == net::HostMessage::Type::Frame && m->pixels.size() != m->rows.size() * std::size_t(m->width))
            std::abort();
    }
    return 0;
}
