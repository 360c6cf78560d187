// The layer keeps what it learnt of the folders on a path between opens; a
// change on disk must show on the very next open, whether the folders had
// just been made or had been still for a while.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "archive/codepage.h"
#include "archive_test_util.h"

namespace {

using archive_test::bytesOf;
using archive_test::packTo;
using archive_test::WorkFolder;
using archive_test::writeFile;
namespace fs = std::filesystem;

// The index of the archive that holds `path`'s folder, or -1; no reference
// is kept.
int archiveFor(const std::string& path, std::string* inner = nullptr) {
    int index = -1;
    if (archive::resolveArchivePath(archive::utf8ToUtf16(path).c_str(), &index, inner) != 0) return -1;
    --archive::archiveSlotAt(index)->refCount;
    return index;
}

struct Change {
    const char* what;
    std::function<void(const WorkFolder&)> make;
    const char* innerPath;  // where the file is found afterwards
};

TEST(LayerChanges, AnArchiveMadeAfterAnOpenIsFoundOnTheNextOpen) {
    const Change changes[] = {
        {"an archive of the data folder",
         [](const WorkFolder& f) { packTo(f / "Game/dat.DXA", {{"image/x.png", bytesOf("x")}}); }, "IMAGE/X.PNG"},
        {"an archive named in other case",
         [](const WorkFolder& f) { packTo(f / "Game/dat/IMAGE.dxa", {{"x.png", bytesOf("x")}}); }, "X.PNG"},
        {"the folder renamed and a new one with an archive in its place",
         [](const WorkFolder& f) {
             fs::rename(f / "Game/dat", f / "Game/old");
             fs::create_directories(f / "Game/dat");
             packTo(f / "Game/dat/image.DXA", {{"x.png", bytesOf("x")}});
         },
         "X.PNG"},
        {"an archive of a folder higher up",
         [](const WorkFolder& f) { packTo(f / "Game.DXA", {{"dat/image/x.png", bytesOf("x")}}); }, "DAT/IMAGE/X.PNG"},
    };
    for (bool stillForAWhile : {false, true}) {
        for (const Change& change : changes) {
            SCOPED_TRACE(testing::Message() << change.what << (stillForAWhile ? ", folders still for a while" : ""));
            WorkFolder folder;
            fs::create_directories(folder / "Game/dat/image");
            writeFile(folder / "Game/dat/image/x.png", "plain");
            fs::current_path(folder / "Game");
            // Long enough for the folders' times to lie well behind.
            if (stillForAWhile) std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_EQ(archiveFor("dat/image/x.png"), -1);
            EXPECT_EQ(archiveFor("dat/image/x.png"), -1);
            change.make(folder);
            std::string inner;
            EXPECT_GE(archiveFor("dat/image/x.png", &inner), 0);
            EXPECT_EQ(inner, change.innerPath);
            fs::current_path(folder.path());
        }
    }
}

TEST(LayerChanges, AnArchiveRemovedOrReplacedByAFolderIsNoLongerTried) {
    for (bool stillForAWhile : {false, true}) {
        SCOPED_TRACE(stillForAWhile);
        WorkFolder folder;
        fs::create_directories(folder / "Game/dat/image");
        fs::create_directories(folder / "Game/dat/sound");
        packTo(folder / "Game/dat/image.DXA", {{"x.png", bytesOf("x")}});
        fs::current_path(folder / "Game");
        if (stillForAWhile) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(archiveFor("dat/sound/hit.wav"), -1);
        // The archive goes and a folder takes its name: a search of another
        // folder passes it over.
        fs::remove(folder / "Game/dat/image.DXA");
        fs::create_directories(folder / "Game/dat/image.DXA");
        archive::releaseUnusedArchives();
        EXPECT_EQ(archiveFor("dat/sound/hit.wav"), -1);
        // A sound archive appears beside it.
        packTo(folder / "Game/dat/sound.DXA", {{"hit.wav", bytesOf("hit")}});
        std::string inner;
        EXPECT_GE(archiveFor("dat/sound/hit.wav", &inner), 0);
        EXPECT_EQ(inner, "HIT.WAV");
        fs::current_path(folder.path());
    }
}

}  // namespace
