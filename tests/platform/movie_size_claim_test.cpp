// A movie whose header claims a huge frame: the decoder would set aside
// gigabytes for it, so such a movie is refused when it is opened.
#include <gtest/gtest.h>
#include <ogg/ogg.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "platform/detail/movie.h"
#include "support/media_files.h"

namespace {

// Two grey 32 x 32 pictures; the first header is alone on the first page.
std::vector<uint8_t> tinyMovie() {
    testsupport::MovieRecipe recipe;
    recipe.width = recipe.height = 32;
    recipe.frames = 2;
    recipe.quality = 30;
    recipe.colour = [](int, int, int) { return testsupport::Yuv{120, 128, 128}; };
    return testsupport::encodeMovie(recipe);
}

void putBe(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * (bytes - 1 - i)));
}

// The movie with its header claiming other sizes, the first page's checksum
// made right again.
std::vector<uint8_t> claiming(std::vector<uint8_t> movie, uint32_t frameW, uint32_t frameH, uint32_t picW,
                              uint32_t picH) {
    const uint8_t tag[] = {0x80, 't', 'h', 'e', 'o', 'r', 'a'};
    const auto found = std::search(movie.begin(), movie.end(), std::begin(tag), std::end(tag));
    if (found == movie.end()) return {};
    uint8_t* header = &*found + 7 + 3;  // past the tag and the version
    putBe(header, frameW / 16, 2);
    putBe(header + 2, frameH / 16, 2);
    putBe(header + 4, picW, 3);
    putBe(header + 7, picH, 3);
    ogg_page page;
    const std::size_t headerLength = 27 + movie[26];
    page.header = movie.data();
    page.header_len = static_cast<long>(headerLength);
    page.body = movie.data() + headerLength;
    std::size_t body = 0;
    for (std::size_t i = 0; i < movie[26]; ++i) body += movie[27 + i];
    page.body_len = static_cast<long>(body);
    ogg_page_checksum_set(&page);
    return movie;
}

TEST(MovieSizeClaim, HugeFramesAreRefusedAndSmallOnesStillOpen) {
    const std::vector<uint8_t> movie = tinyMovie();
    ASSERT_FALSE(movie.empty());
    struct Case {
        const char* what;
        uint32_t frameW, frameH, picW, picH;
        bool opens;
    };
    const Case cases[] = {
        {"as encoded", 32, 32, 32, 32, true},
        {"a coded frame a quarter of a million wide around a small picture", 251136, 960, 32, 32, false},
        {"a picture of 8192 x 8192", 8192, 8192, 8192, 8192, false},
        {"the largest picture taken", 4096, 4096, 4096, 4096, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = claiming(movie, c.frameW, c.frameH, c.picW, c.picH);
        ASSERT_FALSE(bytes.empty());
        const auto opened = platform::detail::openMovie(bytes);
        EXPECT_EQ(opened != nullptr, c.opens);
        if (opened) {
            EXPECT_EQ(opened->width(), static_cast<int>(c.picW));
            EXPECT_EQ(opened->height(), static_cast<int>(c.picH));
        }
    }
}

}  // namespace
