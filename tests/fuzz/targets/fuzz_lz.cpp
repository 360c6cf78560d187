// LZ blocks of any bytes: the decoder must stay inside its buffers, and a
// counting run must agree with a writing one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "archive/archive_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const int64_t promised = archive::lzDecodedSize(data, size);
    if (promised < 0) {
        if (archive::lzDecode(data, size, nullptr, SIZE_MAX) != -1) std::abort();
        return 0;
    }
    // Count first, then write into exactly that much room, and once into
    // one byte less, which must be refused.
    const std::size_t capacity = static_cast<std::size_t>(promised);
    const int64_t counted = archive::lzDecode(data, size, nullptr, capacity);
    if (counted < 0) return 0;
    std::vector<uint8_t> out(static_cast<std::size_t>(counted));
    if (archive::lzDecode(data, size, out.data(), out.size()) != counted) std::abort();
    if (counted > 0 && archive::lzDecode(data, size, out.data(), out.size() - 1) != -1) std::abort();
    return 0;
}
