#include "platform/png.h"
// TODO(platform): libpng writer
namespace platform {
bool writePng(const std::string&, int, int, const std::uint8_t*, const std::uint8_t (*)[3]) { return false; }
bool writePng(const std::string&, Platform&) { return false; }
}  // namespace platform
