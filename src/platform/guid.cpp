#include "platform/guid.h"

#if defined(_WIN32)
#include <objbase.h>
#else
#include <sys/random.h>

#include <cerrno>
#endif

namespace appdetail {

#if defined(_WIN32)

bool CreateGuid(GUID* out) {
    return SUCCEEDED(CoCreateGuid(out));
}

#else

bool CreateGuid(GUID* out) {
    uint8_t bytes[sizeof(GUID)];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            std::memset(out, 0, sizeof(GUID));
            return false;
        }
        filled += static_cast<size_t>(got);
    }
    // RFC 4122 version 4, variant 10xx. Data3 is stored little-endian, so its
    // high nibble is the top of byte 7; the variant is the top of Data4[0].
    bytes[7] = static_cast<uint8_t>((bytes[7] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);
    std::memcpy(out, bytes, sizeof(GUID));
    return true;
}

#endif

}  // namespace appdetail
