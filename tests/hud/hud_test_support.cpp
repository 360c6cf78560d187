#include "hud_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/kit.h"
#include "platform/text.h"

namespace hudtest {

namespace {

bool gKitStarted = false;
coretest::TempFolder* gPictures = nullptr;
int gPictureCount = 0;

class HudEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // The tables load the stand-in pictures and font from the data folder.
        if (const char* root = std::getenv("GAME_DATA_DIR")) std::filesystem::current_path(root);
        platform::setMessageBoxHandler([](const std::string&, const std::string&) {});
        platform::setWindowScale(1.0, -1);
        gKitStarted = platform::kitStart() == 0 && platform::setDrawTarget(platform::kBackBuffer) == 0;
        gPictures = new coretest::TempFolder;
    }
    void TearDown() override {
        platform::kitEnd();
        delete gPictures;
        gPictures = nullptr;
    }
};

const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new HudEnvironment);

}  // namespace

bool kitStarted() { return gKitStarted; }

int loadPicture(const coretest::TestPicture& picture) {
    const std::string path = gPictures->file(std::to_string(gPictureCount++) + ".png");
    if (!coretest::writePng(path, picture)) return -1;
    return platform::loadGraph(path.c_str());
}

std::vector<uint32_t> readSurface() {
    std::vector<uint32_t> pixels;
    if (!platform::readBackBuffer(pixels)) pixels.assign(static_cast<std::size_t>(platform::kSurfaceWidth) * platform::kSurfaceHeight, 0);
    return pixels;
}

void HudTest::SetUp() {
    ASSERT_TRUE(kitStarted());
    platform::setDrawArea(0, 0, platform::kSurfaceWidth, platform::kSurfaceHeight);
    platform::setBlendMode(platform::BlendNone, 0);
    platform::setDefaultFontSize(16);
    ASSERT_EQ(platform::clearScreen(), 0);
}

}  // namespace hudtest
