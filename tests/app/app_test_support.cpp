#include "app_test_support.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/input.h"
#include "platform/kit.h"

namespace apptest {

namespace {

std::string gWorkDir;
bool gKitStarted = false;
std::vector<std::string> gMessageBoxes;

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        char pattern[] = "/tmp/app_test_XXXXXX";
        const char* dir = mkdtemp(pattern);
        ASSERT_NE(dir, nullptr);
        gWorkDir = dir;
        writeFixtures();
        std::filesystem::current_path(gWorkDir);
        platform::setMessageBoxHandler(
            [](const std::string& text, const std::string&) { gMessageBoxes.push_back(text); });
        platform::setWindowTitle("test");
        platform::setWindowedMode(true);
        platform::setScreenMode(1280, 960, 32, 60);
        gKitStarted = platform::kitStart() == 0;
        holdKeys({});
    }

    void TearDown() override {
        platform::kitEnd();
        platform::injectKeys(nullptr);
        platform::injectPad(-1);
        std::error_code ignored;
        std::filesystem::current_path("/", ignored);
        std::filesystem::remove_all(gWorkDir, ignored);
    }

private:
    // Only a few of the game's pictures exist here: a boss picture of an
    // odd size, and the nineteen bullet sheets, sheet k having in its first
    // frame's top row one run of k + 2 pixels so that it can be recognised.
    static void writeFixtures() {
        std::vector<uint32_t> boss(40 * 20, 0);
        for (int x = 5; x <= 30; ++x) boss[10 * 40 + x] = 0xFF00FF00u;
        writePng(gWorkDir + "/dat/image/boss/00.png", 40, 20, boss);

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
            writePng(gWorkDir + "/dat/image/bullet/" + sheets[k] + ".png", width, height, pixels);
        }
    }
};

const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace

void writePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        FAIL() << "cannot write " << path;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(static_cast<std::size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
            row[x * 4 + 0] = (p >> 16) & 0xFF;
            row[x * 4 + 1] = (p >> 8) & 0xFF;
            row[x * 4 + 2] = p & 0xFF;
            row[x * 4 + 3] = (p >> 24) & 0xFF;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

const std::string& workDir() { return gWorkDir; }
bool kitStarted() { return gKitStarted; }
const std::vector<std::string>& messageBoxes() { return gMessageBoxes; }

void holdKeys(std::initializer_list<int> keys, int padBits) {
    uint8_t state[256] = {};
    for (int k : keys) state[k] = 1;
    platform::injectKeys(state);
    platform::injectPad(padBits);
}

}  // namespace apptest
