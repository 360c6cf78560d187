#include "app_test_support.h"

#include <string>
#include <vector>

#include "support/pictures.h"

namespace apptest {

namespace {

// Only a few of the game's pictures exist here: a boss picture of an odd
// size, and the nineteen bullet sheets, sheet k having in its first frame's
// top row one run of k + 2 pixels so that it can be recognised.
void writeFixtures(const std::string& folder) {
    std::vector<uint32_t> boss(40 * 20, 0);
    for (int x = 5; x <= 30; ++x) boss[10 * 40 + x] = 0xFF00FF00u;
    ASSERT_TRUE(testsupport::writePng(folder + "/dat/image/boss/00.png", 40, 20, boss));

    static const char* const sheets[] = {
        "00.small",  "01.barrier", "02.sparkSmall", "03.kome",  "04.umaibo", "05.sparkBig", "06.kodama",
        "07.yosei",  "08.ring",    "09.ame",        "10.tama",  "11.odama",  "12.laser",    "13.ofuda",
        "14.star",   "15.rain",    "16.rainbow",    "17.bkumaibo", "18.moon",
    };
    for (int k = 0; k < 19; ++k) {
        const int frameWidth = 24;
        const int width = frameWidth * 8;
        const int height = 4;
        std::vector<uint32_t> pixels(width * height, 0);
        for (int x = 0; x < k + 2 && x < frameWidth; ++x) pixels[x] = 0xFFFFFFFFu;
        ASSERT_TRUE(testsupport::writePng(folder + "/dat/image/bullet/" + sheets[k] + ".png", width, height, pixels));
    }
}

[[maybe_unused]] const ::testing::Environment* const environment =
    testsupport::kitEnvironment(testsupport::KitSetup().inFolderOf(writeFixtures));

}  // namespace

}  // namespace apptest
