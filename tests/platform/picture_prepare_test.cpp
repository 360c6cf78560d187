// Pictures decoded up front on several threads load exactly as they would
// have without it, failures included.
#include <fstream>
#include <iterator>

#include "graphics_test_support.h"

using namespace coretest;
using namespace platform;

namespace {

// What a load of one path gave: whether each kind of handle came, the
// graph's size and every pixel of the picture in memory.
struct Loaded {
    bool graph = false;
    bool soft = false;
    int width = 0;
    int height = 0;
    std::vector<int> pixels;
    bool operator==(const Loaded&) const = default;
};

Loaded loadBoth(const std::string& path) {
    Loaded out;
    const int graph = loadGraph(path.c_str());
    const int soft = loadSoftImage(path.c_str());
    out.graph = graph != -1;
    out.soft = soft != -1;
    if (out.graph) graphSize(graph, &out.width, &out.height);
    int w = 0, h = 0;
    if (out.soft && softImageSize(soft, &w, &h) == 0) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                int r, g, b, a;
                softImagePixel(soft, x, y, &r, &g, &b, &a);
                out.pixels.insert(out.pixels.end(), {r, g, b, a});
            }
        }
    }
    if (out.graph) deleteGraph(graph);
    if (out.soft) deleteSoftImage(soft);
    return out;
}

using PreparedPictures = KitTest;

TEST_F(PreparedPictures, LoadTheSameAsUnpreparedAndFailuresStayFailures) {
    // Distinct pictures of distinct sizes, so a decode handed to the wrong
    // file shows; a copy of one of them (equal bytes, another name); a file
    // that is not a picture, one cut short, one missing, an empty path and
    // a movie, which is never prepared.
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
        TestPicture picture(3 + i, 2 + (i % 5), argb(255, 20 * i, 255 - 9 * i, 7 * i));
        picture.at(i % 3, 1) = argb(static_cast<uint8_t>(40 + i), 1, 2, 3);
        std::string name = std::to_string(i);
        name += ".png";
        paths.push_back(folder_.file(name));
        ASSERT_TRUE(writePng(paths.back(), picture, i % 2 == 0));
    }
    std::ifstream in(paths[3], std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(good.size(), 16u);
    writeBytes(folder_.file("copy.png"), good);
    writeBytes(folder_.file("notapicture.png"), "\x89PNG\r\n\x1a\n and then nothing a decoder wants");
    writeBytes(folder_.file("cut.png"), good.substr(0, good.size() / 2));
    for (const char* name : {"copy.png", "notapicture.png", "cut.png", "missing.png"})
        paths.push_back(folder_.file(name));
    paths.push_back("");
    paths.push_back(folder_.file("missing.ogv"));

    std::vector<Loaded> unprepared;
    for (const std::string& path : paths) unprepared.push_back(loadBoth(path));
    present();  // lets go of the decodes the loads shared

    prepareSharedPictures(paths);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        const bool opens = i < 13;
        EXPECT_EQ(unprepared[i].graph, opens);
        EXPECT_EQ(unprepared[i].soft, opens);
        EXPECT_TRUE(loadBoth(paths[i]) == unprepared[i]);
    }
    EXPECT_TRUE(unprepared[12] == unprepared[3]);
    present();

    // A file written again after it was prepared loads as it now is. (The
    // load of the eleventh waits for its decode, by when the first file is
    // all but surely read.)
    prepareSharedPictures(paths);
    EXPECT_TRUE(loadBoth(paths[11]) == unprepared[11]);
    writeBytes(paths[0], good);
    EXPECT_TRUE(loadBoth(paths[0]) == unprepared[3]);
    present();

    // Nothing to prepare is nothing done; decodes nobody took are let go
    // of when the kit ends.
    prepareSharedPictures({});
    EXPECT_TRUE(loadBoth(paths[1]) == unprepared[1]);
    prepareSharedPictures(paths);
}

}  // namespace
