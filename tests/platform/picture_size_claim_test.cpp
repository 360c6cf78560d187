// A PNG whose header claims a picture far larger than its bytes could hold:
// the decoder must refuse it before setting aside room for the pixels.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/detail/core.h"

namespace {

void put32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (24 - 8 * i)));
}

void putChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
    put32(png, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> typeAndData(type, type + 4);
    typeAndData.insert(typeAndData.end(), data.begin(), data.end());
    png.insert(png.end(), typeAndData.begin(), typeAndData.end());
    put32(png, static_cast<uint32_t>(crc32(0, typeAndData.data(), static_cast<uInt>(typeAndData.size()))));
}

// A well-formed PNG header of `width` x `height` RGBA with one short row of
// compressed data behind it.
std::vector<uint8_t> pngClaiming(uint32_t width, uint32_t height) {
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    put32(header, width);
    put32(header, height);
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, no interlace
    putChunk(png, "IHDR", header);
    const std::vector<uint8_t> row(1 + 4 * 16, 0);
    std::vector<uint8_t> packed(compressBound(static_cast<uLong>(row.size())));
    uLongf packedSize = static_cast<uLongf>(packed.size());
    compress(packed.data(), &packedSize, row.data(), static_cast<uLong>(row.size()));
    packed.resize(packedSize);
    putChunk(png, "IDAT", packed);
    putChunk(png, "IEND", {});
    return png;
}

long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(PictureSizeClaim, TinyFileClaimingAHugePictureIsRefusedWithoutTakingItsRoom) {
    const std::vector<uint8_t> png = pngClaiming(8192, 8192);
    ASSERT_LT(png.size(), 200u);
    // In a child, so that the peak memory is this decode's alone.
    const pid_t pid = fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        const long before = peakRssKb();
        platform::detail::Picture picture;
        const bool decoded = platform::detail::decodePicture(png, picture);
        const long grownMb = (peakRssKb() - before) / 1024;
        _exit(decoded ? 1 : (grownMb > 32 ? 2 : 0));
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: decoded, 2: took the claimed picture's room";
}

TEST(PictureSizeClaim, PicturesTheirBytesCanHoldStillDecode) {
    // The same file with a header that tells the truth: one row of 16.
    const std::vector<uint8_t> png = pngClaiming(16, 1);
    platform::detail::Picture picture;
    ASSERT_TRUE(platform::detail::decodePicture(png, picture));
    EXPECT_EQ(picture.width, 16);
    EXPECT_EQ(picture.height, 1);
}

}  // namespace
