// Movie graphs: which picture is shown at which time of the kit's clock,
// looping, pausing and the end of a movie played once.
#include <cstdlib>
#include <filesystem>

#include "graphics_test_support.h"
#include "platform/system.h"
#include "support/headless_kit.h"

using namespace coretest;
using namespace platform;

namespace {

// Luma of each picture of the test movie: far enough apart to tell them
// apart after coding.
constexpr int kLuma[4] = {40, 90, 140, 190};
constexpr int kFramesPerSecond = 10;

// Four plain grey 16 x 16 pictures at 10 pictures a second.
std::vector<uint8_t> encodeGreyMovie() {
    testsupport::MovieRecipe recipe;
    recipe.width = recipe.height = 16;
    recipe.frames = 4;
    recipe.fpsNumerator = kFramesPerSecond;
    recipe.quality = 63;
    recipe.colour = [](int frame, int, int) { return testsupport::Yuv{static_cast<uint8_t>(kLuma[frame]), 128, 128}; };
    return testsupport::encodeMovie(recipe);
}

class MovieTiming : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        setClockSource([this] { return now_; });
        const std::vector<uint8_t> bytes = encodeGreyMovie();
        path_ = folder_.file("grey.ogv");
        writeBytes(path_, std::string(bytes.begin(), bytes.end()));
    }
    void TearDown() override {
        setClockSource({});
        KitTest::TearDown();
    }

    // The index of the picture the movie graph shows now (-1: none of them).
    int shownPicture(int movie) {
        if (clearScreen() != 0 || drawGraph(0, 0, movie, true) != 0) return -1;
        const int grey = channel(pixel(8, 8), 8);
        for (int i = 0; i < 4; ++i) {
            if (std::abs(grey - (kLuma[i] - 16) * 255 / 219) <= 20) return i;
        }
        return -1;
    }

    int now_ = 5000;
    std::string path_;
};

TEST_F(MovieTiming, PicturesFollowTheClockAndLoopWithoutAPause) {
    const int movie = loadGraph(path_.c_str());
    ASSERT_NE(movie, -1);
    int w = 0, h = 0;
    ASSERT_EQ(graphSize(movie, &w, &h), 0);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(shownPicture(movie), 0);  // the first picture waits for play
    now_ += 1000;
    EXPECT_EQ(shownPicture(movie), 0);

    ASSERT_EQ(playMovie(movie, true), 0);
    const int start = now_;
    struct Step {
        int atMs;
        int picture;
    };
    // 100 ms a picture; after the fourth the first comes again on time.
    const Step steps[] = {{0, 0}, {99, 0}, {100, 1}, {250, 2}, {399, 3}, {400, 0}, {500, 1}, {1210, 0}, {1350, 1}};
    for (const Step& s : steps) {
        now_ = start + s.atMs;
        EXPECT_EQ(shownPicture(movie), s.picture) << "at " << s.atMs << " ms";
    }
}

TEST_F(MovieTiming, PauseHoldsThePictureAndPlayResumes) {
    const int movie = loadGraph(path_.c_str());
    ASSERT_NE(movie, -1);
    ASSERT_EQ(playMovie(movie, true), 0);
    now_ += 150;
    EXPECT_EQ(shownPicture(movie), 1);
    ASSERT_EQ(pauseMovie(movie), 0);
    now_ += 10000;
    EXPECT_EQ(shownPicture(movie), 1);
    ASSERT_EQ(playMovie(movie, true), 0);
    now_ += 100;
    EXPECT_EQ(shownPicture(movie), 2);
}

TEST_F(MovieTiming, PlayedOnceItStopsOnTheLastPictureAndPlayStartsAgain) {
    const int movie = loadGraph(path_.c_str());
    ASSERT_NE(movie, -1);
    ASSERT_EQ(playMovie(movie, false), 0);
    now_ += 350;
    EXPECT_EQ(shownPicture(movie), 3);
    now_ += 5000;
    EXPECT_EQ(shownPicture(movie), 3);
    ASSERT_EQ(playMovie(movie, false), 0);
    EXPECT_EQ(shownPicture(movie), 0);
    now_ += 100;
    EXPECT_EQ(shownPicture(movie), 1);
}

TEST_F(MovieTiming, AFarLateMovieGoesOnFromWhereItIs) {
    const int movie = loadGraph(path_.c_str());
    ASSERT_NE(movie, -1);
    ASSERT_EQ(playMovie(movie, true), 0);
    // A stall of a minute: the movie does not race through 600 pictures.
    now_ += 60000;
    const int after = shownPicture(movie);
    EXPECT_NE(after, -1);
    now_ += 100;
    EXPECT_EQ(shownPicture(movie), (after + 1) % 4);
}

TEST_F(MovieTiming, TwoGraphsOfOneFileAreIndependentAndNoStillPicture) {
    const int first = loadGraph(path_.c_str());
    const int second = loadGraph(path_.c_str());
    ASSERT_NE(first, -1);
    ASSERT_NE(second, -1);
    EXPECT_NE(first, second);
    ASSERT_EQ(playMovie(first, true), 0);
    now_ += 200;
    EXPECT_EQ(shownPicture(first), 2);
    EXPECT_EQ(shownPicture(second), 0);
    EXPECT_EQ(loadSoftImage(path_.c_str()), -1);
    int handles[4];
    EXPECT_EQ(loadStripGraphs(path_.c_str(), 4, 2, 2, 8, 8, handles), -1);
}

// The start-up opens the background movie twice in one frame; the second
// graph takes the first one's first picture instead of decoding it again. It
// must then play exactly as a graph that decoded everything itself.
TEST_F(MovieTiming, TheSecondGraphOfAFilePlaysEveryPictureInTurn) {
    const int first = loadGraph(path_.c_str());
    const int second = loadGraph(path_.c_str());  // same frame: takes the first one's picture
    ASSERT_NE(first, -1);
    ASSERT_NE(second, -1);
    EXPECT_EQ(shownPicture(second), 0);
    ASSERT_EQ(playMovie(second, true), 0);
    const int start = now_;
    const std::pair<int, int> steps[] = {{0, 0}, {100, 1}, {250, 2}, {399, 3}, {400, 0}, {500, 1}};
    for (auto [atMs, picture] : steps) {
        now_ = start + atMs;
        EXPECT_EQ(shownPicture(second), picture) << "at " << atMs << " ms";
    }
    ASSERT_EQ(pauseMovie(second), 0);
    // A third graph borrows again; a fourth after a present decodes its own.
    // Played once to their ends they stop alike, and started again they
    // begin at the first picture.
    const int third = loadGraph(path_.c_str());
    ASSERT_EQ(present(), 0);  // a new frame: the next graph decodes for itself
    const int fourth = loadGraph(path_.c_str());
    ASSERT_NE(third, -1);
    ASSERT_NE(fourth, -1);
    ASSERT_EQ(playMovie(third, false), 0);
    ASSERT_EQ(playMovie(fourth, false), 0);
    now_ += 5000;
    EXPECT_EQ(shownPicture(third), 3);
    EXPECT_EQ(shownPicture(fourth), 3);
    ASSERT_EQ(playMovie(third, false), 0);
    EXPECT_EQ(shownPicture(third), 0);
    now_ += 100;
    EXPECT_EQ(shownPicture(third), 1);
    EXPECT_EQ(shownPicture(first), 0);  // never played
}

// The stand-in background movie, when the data has been generated.
class MovieGraph : public KitTest {
protected:
    std::string moviePath() {
        const char* root = std::getenv("GAME_DATA_DIR");
        if (!root) return {};
        const std::string path = std::string(root) + "/dat/image/background/movie/nc153131.ogv";
        return std::filesystem::exists(path) ? path : std::string{};
    }
};

TEST_F(MovieGraph, MovieGraphPlaysAgainstTheClockAndIsNoStillPicture) {
    const std::string path = moviePath();
    if (path.empty()) GTEST_SKIP() << "no generated movie";
    int now = 1000;
    setClockSource([&now] { return now; });
    const int movie = loadGraph(path.c_str());
    if (movie == -1) setClockSource({});
    SKIP_UNLESS_STARTED(movie != -1, "movie decoding not available");
    EXPECT_EQ(loadSoftImage(path.c_str()), -1);
    int w = 0, h = 0;
    ASSERT_EQ(graphSize(movie, &w, &h), 0);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    ASSERT_EQ(playMovie(movie, true), 0);
    // Many seconds of drawing: the loop goes round without failing.
    for (int frame = 0; frame < 600; ++frame) {
        now += 50;
        ASSERT_EQ(drawGraph(0, 0, movie, true), 0);
    }
    EXPECT_EQ(pauseMovie(movie), 0);
    EXPECT_EQ(drawGraph(0, 0, movie, true), 0);
    // A second graph of the same file is independent.
    const int second = loadGraph(path.c_str());
    EXPECT_NE(second, -1);
    EXPECT_NE(second, movie);
    setClockSource({});
}

TEST_F(MovieGraph, PlayingAPictureIsRefused) {
    const int picture = loadPicture(TestPicture(4, 4, kRed));
    ASSERT_NE(picture, -1);
    EXPECT_EQ(playMovie(picture, true), -1);
    EXPECT_EQ(pauseMovie(picture), -1);
}

}  // namespace
