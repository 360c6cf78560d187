// The archive-aware file layer and path resolution: handles, the archive-
// then-plain order, the probe order and its cache, shared archives, and
// files by path through the platform.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/archive_paths.h"
#include "archive/codepage.h"
#include "archive/file_layer.h"
#include "archive_test_util.h"
#include "platform/files.h"

namespace {

using archive::archiveOpen;
using archive::archiveClose;
using archive_pack::PackOptions;
using archive_test::bytesOf;
using archive_test::packTo;
using archive_test::WorkFolder;
using archive_test::writeFile;

// Converts the UTF-8 path to UTF-16 for archiveOpen. The layer returns 0 when neither an archive
// member nor a plain file is found, as the missing-file checks below expect.
uint32_t open16(const std::string& utf8) { return archiveOpen(archive::utf8ToUtf16(utf8).c_str(), 0, 1, 0); }

// Reads one-byte elements in 64-byte chunks until archiveRead returns 0. The layer's error value
// 0xFFFFFFFF also ends the loop; otherwise it would be appended as a byte count of about four
// billion.
std::string readRest(uint32_t handle) {
    std::string out;
    char buffer[64];
    while (uint32_t n = archive::archiveRead(buffer, 1, sizeof buffer, handle)) {
        if (n == 0xFFFFFFFFu) break;
        out.append(buffer, n);
    }
    return out;
}

// Reads through the platform layer, so archive members and plain files go the same way. The
// "<failed>" marker keeps a failed read apart from an empty file.
std::string slurp(const std::string& path) {
    std::vector<uint8_t> data;
    if (!platform::readWholeFile(path.c_str(), data)) return "<failed>";
    return std::string(data.begin(), data.end());
}

// Upper-cases only a to z, then converts to UTF-16. Subtracting 32 maps 'a' (97) to 'A' (65).
// Every other byte, including each byte of a multi-byte character, is kept, so the result can be
// compared with the upper-cased paths that makeFullPath and the resolver produce.
std::u16string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return archive::utf8ToUtf16(text);
}

class FileLayer : public ::testing::Test {
protected:
    void SetUp() override {
        // The handle table outlives each test. The handle numbers expected below, starting at
        // 0xF0000000, assume an empty table at the start.
        ASSERT_EQ(archive::openFileCount(), 0u) << "an earlier test left handles open";
        // A member "dat/in.txt" in dat.DXA, plain files beside it.
        packTo(folder / "dat.DXA", {{"in.txt", bytesOf("from the archive")},
                                    {"both.txt", bytesOf("archive copy")},
                                    {"ten.bin", bytesOf("0123456789")},
                                    {"big.txt", std::vector<uint8_t>(5000, 'z')}},
               [] {
                   PackOptions o;
                   o.compress = true;
                   return o;
               }());
        // dat/plain.txt exists only on disk and dat/in.txt only in dat.DXA. Both are opened
        // through the same "dat/" prefix.
        writeFile(folder / "dat/plain.txt", "plain file");
        // both.txt is both a member of dat.DXA and a file on disk, so the two search orders give
        // different contents.
        writeFile(folder / "dat/both.txt", "disk copy");
        // Same ten bytes as the member ten.bin, so element reads can be compared between a member
        // and a plain file.
        writeFile(folder / "dat/ten.txt", "0123456789");
    }
    // Resets the process-wide settings so that plainFileFirst, set in one test, does not change
    // the search order of later tests.
    void TearDown() override { archive::archiveSettings() = archive::ArchiveSettings{}; }

    // The index of the archive slot that the open member belongs to. It is used to look at that
    // slot's reference count.
    int slotOf(uint32_t handle) { return archive::openFileRecord(handle)->archiveIndex; }

    WorkFolder folder;
};

// Handles are 0xF0000000 plus a table index, and the lowest free index is handed out again. After
// `first` (index 0) is closed, `third` takes index 0 while `second` still holds index 1.
TEST_F(FileLayer, HandlesCountUpAndComeBack) {
    const uint32_t first = open16("dat/in.txt");
    const uint32_t second = open16("dat/plain.txt");
    EXPECT_EQ(first, 0xF0000000u);
    EXPECT_EQ(second, 0xF0000001u);
    EXPECT_EQ(archiveClose(first), 0);
    const uint32_t third = open16("dat/plain.txt");
    EXPECT_EQ(third, 0xF0000000u);
    EXPECT_EQ(archiveClose(third), 0);
    EXPECT_EQ(archiveClose(third), -1);  // closing twice
    EXPECT_EQ(archiveClose(second), 0);
    // Unknown entries: every per-handle operation says -1.
    char c;
    // Three kinds of bad handle: 0xF0000005 is a free index in range, 0xF0008000 is index 32768
    // (one past the 32768 entries), and 0x0FFFFFFF lacks the 0xF0000000 tag.
    for (uint32_t bad : {0xF0000005u, 0xF0008000u, 0x0FFFFFFFu}) {
        EXPECT_EQ(archive::archiveRead(&c, 1, 1, bad), 0xFFFFFFFFu);
        EXPECT_EQ(archive::archiveTell(bad), -1);
        EXPECT_EQ(archive::archiveSeek(bad, 0, 0), -1);
        EXPECT_EQ(archive::archiveEof(bad), -1);
        EXPECT_EQ(archive::archiveIdle(bad), -1);
        EXPECT_EQ(archiveClose(bad), -1);
    }
    // A path found neither in an archive nor on disk gives 0 and takes no table entry; the count
    // check below confirms this.
    EXPECT_EQ(open16("dat/none.txt"), 0u);
    EXPECT_EQ(archive::openFileCount(), 0u);
}

// By default the member is tried first and the plain file only when the archive has no such
// member.
TEST_F(FileLayer, ArchiveFirstThenPlainFile) {
    const uint32_t inArchive = open16("dat/in.txt");
    const uint32_t onlyPlain = open16("dat/plain.txt");
    const uint32_t both = open16("dat/both.txt");
    EXPECT_EQ(readRest(inArchive), "from the archive");
    EXPECT_EQ(readRest(onlyPlain), "plain file");
    EXPECT_EQ(readRest(both), "archive copy");
    const int slot = slotOf(inArchive);
    // Two members share one archive; the missing member left no reference.
    EXPECT_EQ(archive::archiveSlotAt(slot)->refCount, 2);
    // The plain file holds no archive reference. Closing all three handles takes the archive's
    // count from 2 to 0.
    for (uint32_t h : {inArchive, onlyPlain, both}) archiveClose(h);
    EXPECT_EQ(archive::archiveSlotAt(slot)->refCount, 0);
    EXPECT_NE(archive::archiveSlotAt(slot), nullptr);  // stays open without references

    // With plainFileFirst the disk copy of both.txt wins. in.txt has no disk copy, so it still
    // comes from the archive.
    archive::archiveSettings().plainFileFirst = true;
    const uint32_t diskFirst = open16("dat/both.txt");
    EXPECT_EQ(readRest(diskFirst), "disk copy");
    const uint32_t archiveAfterDisk = open16("dat/in.txt");
    EXPECT_EQ(readRest(archiveAfterDisk), "from the archive");
    archiveClose(diskFirst);
    archiveClose(archiveAfterDisk);
    EXPECT_EQ(archive::archiveSlotAt(slot)->refCount, 0);
    // Closes every archive with no references. The slot that stayed open above is now empty.
    archive::releaseUnusedArchives();
    EXPECT_EQ(archive::archiveSlotAt(slot), nullptr);
}

// With element size 4 and count 3, a 10-byte stream holds two whole elements plus two bytes of a
// third, so each read below returns 2.
TEST_F(FileLayer, ElementReadsDifferBetweenMembersAndPlainFiles) {
    char buffer[12];
    const uint32_t member = open16("dat/ten.bin");
    EXPECT_EQ(archive::archiveRead(buffer, 4, 3, member), 2u);
    // The member advances over all 10 bytes. Its end flag is still clear because the read returned
    // data; only the next read, which gets nothing, sets it.
    EXPECT_EQ(archive::archiveTell(member), 10);  // the cut element is read but not counted
    EXPECT_EQ(archive::archiveEof(member), 0);
    EXPECT_EQ(archive::archiveRead(buffer, 4, 3, member), 0u);
    EXPECT_EQ(archive::archiveEof(member), -1);
    // An element size of 0 gives 0 elements and no error.
    EXPECT_EQ(archive::archiveRead(buffer, 0, 3, member), 0u);
    EXPECT_EQ(archive::archiveSeek(member, 3, 9), 0);  // any other whence counts from the start
    EXPECT_EQ(archive::archiveTell(member), 3);

    const uint32_t plain = open16("dat/ten.txt");
    EXPECT_EQ(archive::archiveRead(buffer, 4, 3, plain), 2u);
    // The plain file stops at 8, after the whole elements. The member above stood at 10 after the
    // same read.
    EXPECT_EQ(archive::archiveTell(plain), 8);  // whole elements only
    EXPECT_EQ(archive::archiveRead(buffer, 4, 3, plain), 0u);
    EXPECT_EQ(archive::archiveEof(plain), -1);
    EXPECT_EQ(archive::archiveRead(buffer, 0, 3, plain), 0u);
    // Unlike the member, the plain file refuses an unknown whence.
    EXPECT_EQ(archive::archiveSeek(plain, 3, 9), -1);
    // A seek past the end succeeds, but the position reads back as the file size, 10, and the end
    // flag stays clear.
    EXPECT_EQ(archive::archiveSeek(plain, 100, 0), 0);
    EXPECT_EQ(archive::archiveTell(plain), 10);
    EXPECT_EQ(archive::archiveEof(plain), 0);
    EXPECT_EQ(archive::archiveIdle(plain), 1);
    EXPECT_EQ(archive::archiveIdle(member), 1);
    archiveClose(member);
    archiveClose(plain);
}

// The platform's by-path functions look inside archives too: big.txt was packed compressed, yet
// fileSize reports its 5000 decoded bytes.
TEST_F(FileLayer, FilesByPathReadMembersWhole) {
    EXPECT_EQ(platform::fileSize("dat/big.txt"), 5000);  // the decoded size, not the stored one
    EXPECT_EQ(slurp("dat/big.txt"), std::string(5000, 'z'));
    EXPECT_EQ(slurp("dat/plain.txt"), "plain file");
    EXPECT_EQ(slurp("dat/none.txt"), "<failed>");
    EXPECT_EQ(platform::fileSize("dat/none.txt"), -1);
    // Handles that the layer never gave out are refused before they reach it.
    const int handle = platform::fileOpen("dat/in.txt");
    ASSERT_NE(handle, 0);
    char c;
    // 0, -1, 1 and 0x0F000000 were never given out by fileOpen, so read, seek and close refuse
    // them without touching the real handle.
    for (int bad : {0, -1, 1, 0x0F000000}) {
        EXPECT_EQ(platform::fileRead(&c, 1, bad), 0u);
        EXPECT_EQ(platform::fileSeek(bad, 0, 0), -1);
        EXPECT_EQ(platform::fileClose(bad), -1);
    }
    // The first byte of "from the archive" confirms that the valid handle still reads from the
    // member's start.
    EXPECT_EQ(platform::fileRead(&c, 1, handle), 1u);
    EXPECT_EQ(c, 'f');
    EXPECT_EQ(platform::fileClose(handle), 0);
}

TEST_F(FileLayer, HandleTableHoldsAtMost32768) {
    std::vector<std::string> log;
    // The sink captures `log` by reference, so it is reset at the end of the test before the
    // vector goes away.
    archive::setArchiveLogSink([&](const char* text) { log.emplace_back(text); });
    std::vector<uint32_t> handles;
    for (uint32_t i = 0; i < archive::MaxOpenFiles; ++i) {
        const uint32_t h = open16("dat/in.txt");
        ASSERT_NE(h, 0u) << i;
        handles.push_back(h);
    }
    // Once all MaxOpenFiles entries are taken, the next open fails with 0 and logs exactly one
    // line.
    EXPECT_EQ(open16("dat/in.txt"), 0u);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "同時に開けるファイルの数が限界を超えました\n");
    archiveClose(handles[100]);
    // Closing index 100 frees that entry alone, so the next open must get 0xF0000000 | 100, which
    // is 0xF0000064.
    const uint32_t again = open16("dat/in.txt");
    EXPECT_EQ(again, 0xF0000000u | 100u);
    handles[100] = again;
    for (uint32_t h : handles) archiveClose(h);
    archive::setArchiveLogSink(nullptr);
    EXPECT_EQ(archive::openFileCount(), 0u);
}

// makeFullPath turns a relative path into an absolute one against the working directory, takes
// '\\' as a separator, and resolves '.' and '..'. With true it also upper-cases the result, which
// the loop checks against upper(expected).
TEST(ArchivePaths, MakeFullPathWorksOutTheAbsolutePath) {
    WorkFolder folder;
    std::filesystem::create_directories(folder / "Game");
    // The working directory is changed for the rest of the process; relative cases are resolved
    // against folder/Game.
    std::filesystem::current_path(folder / "Game");
    const std::string cwd = folder / "Game";
    struct Case {
        const char* path;
        std::string expected;
    };
    const Case cases[] = {
        {"dat/image/x.png", cwd + "/dat/image/x.png"},
        {"./dat/../PlayList/a.mp3", cwd + "/PlayList/a.mp3"},
        {"\\dat\\x.png", "/dat/x.png"},
        {"d:foo\\bar", cwd + "/d:foo/bar"},  // no drive letters here
        {"//server/share/x", "/server/share/x"},
        {"../../../../../../../x", "/x"},  // ".." at the root stays there
        {"dat//x", cwd + "/dat/x"},
        {"dat/.", cwd + "/dat/."},  // the last component goes in as it is
        {"", cwd},
        {"/", "/"},
    };
    for (const Case& c : cases) {
        std::u16string out;
        ASSERT_TRUE(archive::makeFullPath(archive::utf8ToUtf16(c.path).c_str(), out, true)) << c.path;
        EXPECT_EQ(out, upper(c.expected)) << c.path;
        ASSERT_TRUE(archive::makeFullPath(archive::utf8ToUtf16(c.path).c_str(), out, false)) << c.path;
        EXPECT_EQ(archive::utf16ToUtf8(out), c.expected) << c.path;
    }
    std::u16string out;
    // A 2000-character path makes the result too long, so makeFullPath returns false instead of
    // producing it.
    EXPECT_FALSE(archive::makeFullPath(archive::utf8ToUtf16(std::string(2000, 'a')).c_str(), out, true));
}

class Resolution : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(folder / "Game/dat/image");
        std::filesystem::create_directories(folder / "Game/PlayList");
        std::filesystem::current_path(folder / "Game");
        // Resolved paths come back upper-cased, so the expected probe names are built on the
        // upper-cased work folder.
        root = upper(folder.path());
        // Records every archive path the resolver tries, in order. The observer is removed in
        // TearDown.
        archive::setArchiveProbeObserver([this](const std::u16string& name) { probes.push_back(name); });
    }
    void TearDown() override { archive::setArchiveProbeObserver(nullptr); }

    int slotOf(uint32_t handle) { return archive::openFileRecord(handle)->archiveIndex; }

    // Resolves and gives the reference back at once.
    int resolve(const std::string& path, std::string* inner = nullptr) {
        // Probes are cleared first, so after each call `probes` holds only the paths that call
        // tried.
        probes.clear();
        int index = -1;
        // A nonzero result means no archive holds the path. On success the index points to an
        // archive slot and `inner` receives the member path inside it.
        if (archive::resolveArchivePath(archive::utf8ToUtf16(path).c_str(), &index, inner) != 0) return -1;
        // Resolution takes a reference on the archive. It is dropped at once so that
        // releaseUnusedArchives can close the archive later in a test.
        --archive::archiveSlotAt(index)->refCount;
        return index;
    }

    WorkFolder folder;
    std::u16string root;
    std::vector<std::u16string> probes;
};

// With no archives present, the resolver tries every directory from the top down, never the file
// name. For a full path "/A/GAME/DAT/IMAGE" the loop yields "/A.DXA", "/A/GAME.DXA" and
// "/A/GAME/DAT.DXA", and the line after it adds "/A/GAME/DAT/IMAGE.DXA".
TEST_F(Resolution, TriesEveryDirectoryFromTheTopAndNeverTheFileName) {
    const archive::ArchivePathCache before = archive::archivePathCache();
    EXPECT_EQ(resolve("dat/image/x.png"), -1);
    std::vector<std::u16string> expected;
    // Every ancestor of the file, from the first real directory down.
    std::u16string full = root + u"/GAME/DAT/IMAGE";
    // Starting at index 1 skips the leading '/', so the empty prefix before it gives no probe.
    for (std::size_t at = full.find(u'/', 1); at != std::u16string::npos; at = full.find(u'/', at + 1)) {
        expected.push_back(full.substr(0, at) + u".DXA");
    }
    expected.push_back(full + u".DXA");
    EXPECT_EQ(probes, expected);
    // A search that finds nothing leaves the cached archive path as it was.
    EXPECT_EQ(archive::archivePathCache().path, before.path);  // the cache stays as it was
}

TEST_F(Resolution, CacheSparesTheSearchUnderTheLastArchive) {
    packTo(folder / "Game/dat.DXA", {{"image/x.png", bytesOf("x")}, {"sound/hit.wav", bytesOf("hit")}});
    std::string inner;
    const int index = resolve("dat/image/x.png", &inner);
    ASSERT_GE(index, 0);
    // The inner path is relative to the archive's directory and upper-cased like the full path.
    EXPECT_EQ(inner, "IMAGE/X.PNG");
    EXPECT_EQ(probes.back(), root + u"/GAME/DAT.DXA");
    EXPECT_EQ(archive::archivePathCache().path, root + u"/GAME/DAT.DXA");

    // The cached archive's directory is a prefix of the new path, so the same slot is returned
    // with no probes at all.
    EXPECT_EQ(resolve("dat/sound/hit.wav", &inner), index);
    EXPECT_TRUE(probes.empty());
    EXPECT_EQ(inner, "SOUND/HIT.WAV");

    // "data" shares the prefix but not the directory.
    EXPECT_EQ(resolve("data/x.png"), -1);
    // "DATA" starts with "DAT", but the match is per directory component, so the cache is bypassed
    // and a full search runs.
    EXPECT_FALSE(probes.empty());
    EXPECT_EQ(resolve("PlayList/a.mp3"), -1);
    EXPECT_EQ(probes.back(), root + u"/GAME/PLAYLIST.DXA");
    // Neither failed search replaced the cached path.
    EXPECT_EQ(archive::archivePathCache().path, root + u"/GAME/DAT.DXA");

    // Closed meanwhile: the stale hint is noticed and the archive reopened.
    archive::releaseUnusedArchives();
    EXPECT_EQ(archive::openArchiveCount(), 0);
    // The cached path is reopened directly from the hint; the empty probe list shows no search
    // ran.
    EXPECT_GE(resolve("dat/image/x.png"), 0);
    EXPECT_TRUE(probes.empty());
    // A cache hit whose archive is gone gives the plain file, no other archive.
    archive::releaseUnusedArchives();
    std::filesystem::remove(folder / "Game/dat.DXA");
    // The hint points at a file that no longer exists. Resolution fails outright, and no other
    // level is tried, so the caller falls back to the plain file.
    EXPECT_EQ(resolve("dat/image/x.png"), -1);
    EXPECT_TRUE(probes.empty());
}

// dat.DXA holds text rather than an archive, so opening it fails and the resolver goes on to the
// next level down.
TEST_F(Resolution, ArchiveNamesMatchWithoutCaseAndOnlyRegularArchives) {
    // Not an archive: passed over, the next level tried.
    writeFile(folder / "Game/dat.DXA", "not an archive");
    packTo(folder / "Game/dat/Image.dxa", {{"x.png", bytesOf("x")}});
    // Folders and archive names are found whatever their case.
    std::string inner;
    ASSERT_GE(resolve("DAT/image/x.png", &inner), 0);
    EXPECT_EQ(inner, "X.PNG");
    // The probes end with dat.DXA, which was tried and passed over, and then dat/Image.dxa, whose
    // lower-case extension was still matched.
    EXPECT_EQ(probes.size(), 5u);
    EXPECT_EQ(probes[3], root + u"/GAME/DAT.DXA");
    EXPECT_EQ(probes[4], root + u"/GAME/DAT/IMAGE.DXA");

    // A FIFO or a folder named like an archive is never opened as one.
    std::filesystem::remove(folder / "Game/dat.DXA");
    ASSERT_EQ(::mkfifo((folder / "Game/dat.DXA").c_str(), 0644), 0);
    std::filesystem::create_directories(folder / "Game/PlayList.DXA");
    // Closes the archive opened above so that this resolution must open an archive again, with a
    // FIFO now at dat.DXA.
    archive::releaseUnusedArchives();
    EXPECT_GE(resolve("dat/image/x.png"), 0);
    // PlayList.DXA is a directory. It is not taken for an archive, so the lookup fails.
    EXPECT_EQ(resolve("PlayList/a.mp3"), -1);
}

TEST_F(Resolution, FullTableGivesThePlainFileUntilAnArchiveIsFree) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // Each open archive holds a descriptor. The test asks for MaxOpenArchives plus 256
    // descriptors, raising the soft limit up to the hard limit when it can, and skips otherwise.
    const rlim_t needed = archive::MaxOpenArchives + 256;
    if (limit.rlim_cur < needed && limit.rlim_max >= needed) {
        limit.rlim_cur = needed;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur < needed) GTEST_SKIP() << "too few file descriptors for 4096 open archives";
    archive::releaseUnusedArchives();
    ASSERT_EQ(archive::openArchiveCount(), 0);
    archive_pack::PackedArchive packed;
    // One archive image with member "f" containing "archived" is written under MaxOpenArchives + 2
    // names.
    archive_pack::buildArchive({{"f", bytesOf("archived")}}, {}, packed);
    auto name = [](int i) {
        char text[16];
        std::snprintf(text, sizeof text, "d%05d", i);
        return std::string(text);
    };
    // The names run d00000, d00001 and so on. The archive at index MaxOpenArchives also has a
    // plain file "f" beside it, and the one after that has only the archive.
    for (int i = 0; i <= archive::MaxOpenArchives + 1; ++i) writeFile(folder / ("Game/" + name(i) + ".DXA"), packed.bytes);
    writeFile(folder / ("Game/" + name(archive::MaxOpenArchives) + "/f"), "plain");

    std::vector<uint32_t> handles;
    for (int i = 0; i < archive::MaxOpenArchives; ++i) {
        handles.push_back(open16(name(i) + "/f"));
        // Each of the first MaxOpenArchives opens must come from an archive, each filling its own
        // slot.
        ASSERT_EQ(archive::openFileRecord(handles.back())->inArchive, 1) << i;
    }
    EXPECT_EQ(archive::openArchiveCount(), archive::MaxOpenArchives);
    // All in use: the plain file.
    const uint32_t plain = open16(name(archive::MaxOpenArchives) + "/f");
    EXPECT_EQ(readRest(plain), "plain");
    archiveClose(plain);
    // One unused: it is closed and the new archive takes its entry.
    const int freed = slotOf(handles[7]);
    archiveClose(handles[7]);
    // Archive 7 is now unreferenced, so it is closed and its slot reused. The newcomer has no
    // plain file, so "archived" shows that the member was read.
    const uint32_t newcomer = open16(name(archive::MaxOpenArchives + 1) + "/f");
    EXPECT_EQ(readRest(newcomer), "archived");
    EXPECT_EQ(slotOf(newcomer), freed);
    handles[7] = newcomer;
    for (uint32_t h : handles) archiveClose(h);
    archive::releaseUnusedArchives();
    EXPECT_EQ(archive::openArchiveCount(), 0);
}

TEST(FilesByPath, PackedDataFolderReadsTheSameBytes) {
    WorkFolder folder;
    std::vector<archive_pack::PackFile> files;
    // The stand-in data when it has been made, else a folder of our own.
    const char* dataDir = std::getenv("GAME_DATA_DIR");
    const std::string generated = dataDir ? std::string(dataDir) + "/dat" : "";
    if (!generated.empty() && std::filesystem::exists(generated + "/.complete")) {
        ASSERT_TRUE(archive_pack::collectFolder(generated, files));
    } else {
        for (int i = 0; i < 40; ++i) {
            // Sizes are i * 997 % 20000. For example, i = 0 gives an empty file and i = 21 gives
            // 20937 % 20000 = 937 bytes. The files are spread over three subfolders.
            std::vector<uint8_t> data(static_cast<std::size_t>(i * 997 % 20000));
            for (std::size_t j = 0; j < data.size(); ++j) data[j] = static_cast<uint8_t>((j * j + i) % 251 / 3);
            files.push_back({"image/part" + std::to_string(i % 3) + "/pic" + std::to_string(i) + ".png", data});
        }
        files.push_back({"sound/hit.wav", bytesOf("RIFF....")});
    }
    ASSERT_FALSE(files.empty());
    for (const auto& f : files)
        if (f.path.back() != '/') writeFile(folder / ("dat/" + f.path), f.data);
    std::string error;
    PackOptions options;
    options.compress = true;
    ASSERT_TRUE(archive_pack::packFolder(folder / "dat", folder / "dat.DXA", options, &error)) << error;
    // The source folder is moved away, so every read below can only be served from dat.DXA.
    std::filesystem::rename(folder / "dat", folder / "dat_moved_away");
    int checked = 0;
    for (const auto& f : files) {
        // Directory entries and the ".complete" marker are not checked as files.
        if (f.path.back() == '/' || f.path == ".complete") continue;
        std::vector<uint8_t> got;
        ASSERT_TRUE(platform::readWholeFile(("dat/" + f.path).c_str(), got)) << f.path;
        ASSERT_EQ(got, f.data) << f.path;
        ++checked;
    }
    EXPECT_GT(checked, 0);
    // readWholeFile must leave no handle open on the layer.
    EXPECT_EQ(archive::openFileCount(), 0u);
}

// The suffix matches whatever its case, but only at the end of the name: x.mp3x and notes.txt are
// left out. Directories that match are listed and flagged.
TEST(FilesByPath, ListDirectoryFindsSuffixesInNameOrder) {
    WorkFolder folder;
    writeFile(folder / "PlayList/b.mp3", "b");
    writeFile(folder / "PlayList/A.MP3", "a");
    writeFile(folder / "PlayList/c.Mp3", "c");
    writeFile(folder / "PlayList/notes.txt", "n");
    writeFile(folder / "PlayList/x.mp3x", "x");
    std::filesystem::create_directories(folder / "PlayList/folder.mp3");
    std::vector<platform::DirectoryEntry> entries;
    ASSERT_TRUE(platform::listDirectory("PlayList", ".mp3", entries));
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name + (e.isDirectory ? "/" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"A.MP3", "b.mp3", "c.Mp3", "folder.mp3/"}));
    // No match gives false and an emptied list.
    EXPECT_FALSE(platform::listDirectory("PlayList", ".ogg", entries));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(platform::listDirectory("NoSuchFolder", ".mp3", entries));
}

}  // namespace
