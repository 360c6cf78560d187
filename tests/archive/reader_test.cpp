// The archive reader: opening archives of every version and key, finding
// members by their inner paths, reading, seeking, and refusing malformed
// archives safely.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/codepage.h"
#include "archive_test_util.h"

namespace {

using archive::ArchiveMember;
using archive::OpenArchive;
using archive_pack::KeyChoice;
using archive_pack::PackFile;
using archive_pack::PackOptions;
using archive_test::bytesOf;
using archive_test::packTo;
using archive_test::WorkFolder;

// Reads in 777-byte chunks until readMember returns 0, so a member is always read in several
// pieces.
std::vector<uint8_t> readAll(ArchiveMember& m) {
    std::vector<uint8_t> out;
    uint8_t buffer[777];
    while (uint32_t n = archive::readMember(m, buffer, sizeof buffer)) out.insert(out.end(), buffer, buffer + n);
    return out;
}

// The inner path in the archive's own code page, as the file layer hands it.
std::string inner(const OpenArchive& a, const std::string& utf8) {
    std::string out;
    EXPECT_TRUE(archive::utf16ToCodePage(a.codePage, archive::utf8ToUtf16(utf8), out)) << utf8;
    return out;
}

// Opens the member and reads it whole; nullopt when it cannot be opened.
std::optional<std::vector<uint8_t>> readPath(OpenArchive& a, const std::string& path) {
    ArchiveMember m;
    if (archive::openMember(m, a, inner(a, path)) != 0) return std::nullopt;
    auto data = readAll(m);
    archive::closeMember(m);
    return data;
}

std::vector<uint8_t> noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> v(size);
    // Mostly the letters a to c, with about one byte in seven taken at random.
    for (auto& b : v) b = static_cast<uint8_t>(random() % 7 == 0 ? random() : 'a' + random() % 3);
    return v;
}

struct NamesOf {
    int codePage;
    std::string name;  // a name only this page (or a Unicode one) can write
};

TEST(ArchiveReader, RoundTripsEveryVersionKeyStorageAndCodePage) {
    WorkFolder folder;
    const NamesOf pages[] = {{932, "曲/キラ.txt"}, {936, "歌曲/中.txt"}, {949, "노래/가.txt"}, {950, "歌曲/繁.txt"},
                             {1252, "Café/été.txt"}, {32764, "Café/ÿ.txt"}, {65001, "曲/😀.txt"}, {1200, "曲/😀.txt"},
                             {1201, "曲/キ.txt"}, {32766, "曲/😀.txt"}, {32767, "曲/キ.txt"}};
    // Every version, key, storage mode and code page, with a fresh archive packed over a.DXA for
    // each combination.
    for (int version = 0; version <= 6; ++version) {
        for (KeyChoice key : {KeyChoice::Primary, KeyChoice::Fallback}) {
            for (bool compress : {false, true}) {
                for (const NamesOf& page : pages) {
                    // Old versions always write 932; try the others only where they count.
                    if (version < 4 && page.codePage != 932) continue;
                    const std::vector<PackFile> files = {
                        {"readme.txt", bytesOf("plain words")},
                        {"dat/image/player.png", noise(3000, version)},
                        {"dat/sound/empty.wav", {}},
                        {page.name, noise(500, page.codePage)},
                        {"dat/void/", {}},
                    };
                    PackOptions options;
                    options.version = version;
                    options.key = key;
                    options.compress = compress;
                    options.codePage = static_cast<uint64_t>(page.codePage);
                    const std::string where = "v" + std::to_string(version) + (key == KeyChoice::Fallback ? " fallback" : " primary") +
                                              (compress ? " lz " : " raw ") + std::to_string(page.codePage);
                    // The archive is closed at the end of each iteration before a.DXA is packed
                    // again.
                    const auto packed = packTo(folder / "a.DXA", files, options);
                    OpenArchive a;
                    ASSERT_EQ(archive::openArchiveStream(a, (folder / "a.DXA").c_str()), 0) << where;
                    // Archives before version 4 always read as code page 932.
                    EXPECT_EQ(a.codePage, version < 4 ? 932 : page.codePage) << where;
                    EXPECT_EQ(a.key, key == KeyChoice::Fallback ? archive::fallbackArchiveKey() : archive::deriveArchiveKey(nullptr));
                    for (const PackFile& f : files) {
                        if (f.path.back() == '/') continue;
                        const auto got = readPath(a, f.path);
                        ASSERT_TRUE(got.has_value()) << where << " " << f.path;
                        EXPECT_EQ(*got, f.data) << where << " " << f.path;
                    }
                    // Versions 0 and 1 store members raw even when compression is asked for.
                    EXPECT_EQ(packed.find("dat/image/player.png")->compressed, compress && version >= 2) << where;
                    // "dat/void" is a directory entry, so it cannot be opened as a member.
                    EXPECT_FALSE(readPath(a, "dat/void")) << where;
                    EXPECT_FALSE(readPath(a, "missing.txt")) << where;
                    archive::closeArchive(a);
                }
            }
        }
    }
}

class TenByteMember : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        PackOptions options;
        // The test parameter selects raw or LZ storage, so each test runs against both.
        options.compress = GetParam();
        packTo(folder / "t.DXA", {{"ten.bin", bytesOf("0123456789")}, {"empty.bin", {}}}, options);
        ASSERT_EQ(archive::openArchiveStream(a, (folder / "t.DXA").c_str()), 0);
        ASSERT_EQ(archive::openMember(m, a, "ten.bin"), 0);
    }
    void TearDown() override {
        archive::closeMember(m);
        archive::closeArchive(a);
    }
    WorkFolder folder;
    OpenArchive a;
    ArchiveMember m;
};

TEST_P(TenByteMember, ReadsAcrossTheEndAndSetsTheEndFlagOnlyAtTheEnd) {
    char buffer[8];
    // Reads of 4, 4 and then 2 bytes cover the 10-byte member. The last short read returns data,
    // so the end flag stays clear until a read gets nothing.
    EXPECT_EQ(archive::readMember(m, buffer, 4), 4u);
    EXPECT_EQ(archive::readMember(m, buffer, 4), 4u);
    EXPECT_EQ(archive::readMember(m, buffer, 4), 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(archive::eofMember(m), 0);
    EXPECT_EQ(archive::readMember(m, buffer, 4), 0u);
    EXPECT_EQ(archive::eofMember(m), -1);
    EXPECT_EQ(archive::readMember(m, buffer, 4), 0u);
    // A seek to where it stands clears the flag; the next read sets it again.
    EXPECT_EQ(archive::seekMember(m, 0, 1), 0);
    EXPECT_EQ(archive::eofMember(m), 0);
    EXPECT_EQ(archive::readMember(m, buffer, 0), 0u);
    EXPECT_EQ(archive::eofMember(m), -1);
}

TEST_P(TenByteMember, SeeksAreClampedToTheData) {
    struct Seek {
        int64_t offset;
        int whence;
        int64_t expected;
    };
    // Positions clamp to 0..10. Traced in order: end+100 → 10; −5 → 0; whence 7 counts from the
    // start → 3; 3+4 → 7; 10−2 → 8; 8−100 → 0; 0+INT64_MAX → 10.
    const Seek seeks[] = {{100, 2, 10}, {-5, 0, 0}, {3, 7, 3}, {4, 1, 7}, {-2, 2, 8}, {-100, 1, 0}, {INT64_MAX, 1, 10}};
    for (const Seek& s : seeks) {
        archive::seekMember(m, s.offset, s.whence);
        EXPECT_EQ(archive::tellMember(m), s.expected) << s.offset << " whence " << s.whence;
    }
    archive::seekMember(m, 6, 0);
    char buffer[4];
    ASSERT_EQ(archive::readMember(m, buffer, 4), 4u);
    // The seek to 6 followed by a 4-byte read must return the last four digits.
    EXPECT_EQ(std::string(buffer, 4), "6789");
}

TEST_P(TenByteMember, EmptyMemberEndsAtTheFirstRead) {
    ArchiveMember empty;
    ASSERT_EQ(archive::openMember(empty, a, "empty.bin"), 0);
    char buffer[4];
    EXPECT_EQ(archive::readMember(empty, buffer, 4), 0u);
    EXPECT_EQ(archive::eofMember(empty), -1);
    archive::closeMember(empty);
}

INSTANTIATE_TEST_SUITE_P(RawAndLz, TenByteMember, ::testing::Bool());

TEST(ArchiveReader, LooksUpPathsByDirectoriesAndCase) {
    WorkFolder folder;
    packTo(folder / "l.DXA", {{"IMAGE/player.png", bytesOf("player")},
                              {"A", bytesOf("file A")},
                              {"dir/same", bytesOf("file in dir")},
                              {"same/inner", bytesOf("inner")},
                              {"Ä", bytesOf("upper umlaut")}},
           [] {
               PackOptions o;
               // Code page 1252 lets "Ä" be written, to check that case folding covers only a to
               // z.
               o.codePage = 1252;
               return o;
           }());
    OpenArchive a;
    ASSERT_EQ(archive::openArchiveStream(a, (folder / "l.DXA").c_str()), 0);
    struct Lookup {
        std::string path;
        std::optional<std::string> expected;
    };
    const Lookup lookups[] = {
        {"image\\Player.PNG", "player"},
        {"IMAGE/player.png", "player"},
        {"/image/player.png", "player"},            // a leading separator starts at the root
        {"dir//image/player.png", "player"},        // two separators go back to the root
        {"A\\B\\D", "file A"},                      // the walk stops at A and finds it as a file
        {"a", "file A"},
        {"ä", std::nullopt},                        // letters outside a-z keep their case
        {"Ä", "upper umlaut"},
        {"image", std::nullopt},                    // a directory is no file
        {"image/", std::nullopt},
        {"/", std::nullopt},
        {"", std::nullopt},
        {"same", std::nullopt},                     // only a directory of that name in the root
        {"dir/same", "file in dir"},
        {"same/inner", "inner"},
        {"nothing/B/D", std::nullopt},
    };
    for (const Lookup& l : lookups) {
        const auto got = readPath(a, l.path);
        EXPECT_EQ(got.has_value(), l.expected.has_value()) << l.path;
        if (got && l.expected) {
            EXPECT_EQ(std::string(got->begin(), got->end()), *l.expected) << l.path;
        }
        // Every lookup, found or not, must leave the current directory back at the root.
        EXPECT_EQ(a.currentDirectory, a.rootDirectory) << l.path;
    }
    archive::closeArchive(a);
    // Closing an archive that is already closed returns 0.
    EXPECT_EQ(archive::closeArchive(a), 0);  // a second close does nothing
}

TEST(ArchiveReader, ShiftJisTrailByteIsNoSeparator) {
    WorkFolder folder;
    // The default page is 932, where both characters end in the trail byte 0x5C, the same value as
    // '\\'.
    packTo(folder / "s.DXA", {{"ソ/表.txt", bytesOf("sjis")}});
    OpenArchive a;
    ASSERT_EQ(archive::openArchiveStream(a, (folder / "s.DXA").c_str()), 0);
    const auto got = readPath(a, "ソ/表.txt");  // both end in the byte 0x5C
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(got->begin(), got->end()), "sjis");
    archive::closeArchive(a);
}

TEST(ArchiveReader, MembersKeepTheirOwnPositions) {
    WorkFolder folder;
    packTo(folder / "m.DXA", {{"one", bytesOf("abcdefgh")}, {"two", bytesOf("ABCDEFGH")}});
    OpenArchive a;
    ASSERT_EQ(archive::openArchiveStream(a, (folder / "m.DXA").c_str()), 0);
    ArchiveMember one, two;
    ASSERT_EQ(archive::openMember(one, a, "one"), 0);
    ASSERT_EQ(archive::openMember(two, a, "two"), 0);
    std::string got;
    char c;
    // The two members are read alternately, one byte at a time, so any shared read position would
    // mix their bytes.
    for (int i = 0; i < 8; ++i) {
        archive::readMember(one, &c, 1);
        got += c;
        archive::readMember(two, &c, 1);
        got += c;
    }
    EXPECT_EQ(got, "aAbBcCdDeEfFgGhH");
    archive::closeMember(one);
    archive::closeMember(two);
    archive::closeArchive(a);
}

TEST(ArchiveReader, ScramblingPositionDependsOnTheVersion) {
    WorkFolder folder;
    const std::vector<PackFile> files = {{"x", bytesOf("the same member bytes")}};
    PackOptions v4, v5;
    v4.version = 4;
    v5.version = 5;
    const auto p4 = packTo(folder / "v4.DXA", files, v4);
    const auto p5 = packTo(folder / "v5.DXA", files, v5);
    const auto* e4 = p4.find("x");
    const auto* e5 = p5.find("x");
    // Both packs put the member at the same file offset, so only the scrambling position can
    // differ.
    ASSERT_EQ(e4->dataOffset, e5->dataOffset);
    // Same plain bytes at the same file offset, stored differently: by file
    // offset in one, from dataSize in the other.
    EXPECT_NE(std::vector<uint8_t>(p4.bytes.begin() + e4->dataOffset, p4.bytes.begin() + e4->dataOffset + 21),
              std::vector<uint8_t>(p5.bytes.begin() + e5->dataOffset, p5.bytes.begin() + e5->dataOffset + 21));
    const auto key = archive::deriveArchiveKey(nullptr);
    // The member is 21 bytes. Version 5 starts its key at position 21, giving key[21 % 12] =
    // key[9], while version 4 starts at the file offset.
    EXPECT_EQ(p5.bytes[e5->dataOffset], p5.plain[e5->dataOffset] ^ key[21 % 12]);
    EXPECT_EQ(p4.bytes[e4->dataOffset], p4.plain[e4->dataOffset] ^ key[e4->dataOffset % 12]);
    for (const char* name : {"v4.DXA", "v5.DXA"}) {
        OpenArchive a;
        ASSERT_EQ(archive::openArchiveStream(a, (folder / name).c_str()), 0);
        EXPECT_EQ(readPath(a, "x"), bytesOf("the same member bytes"));
        archive::closeArchive(a);
    }
}

TEST(ArchiveReader, OldVersionsStoreRawWhateverFollowsTheEntry) {
    WorkFolder folder;
    for (int version : {0, 1}) {
        PackOptions o;
        o.version = version;
        o.compress = true;  // ignored: versions 0 and 1 have no LZ members
        auto packed = archive_test::packTo(folder / "old.DXA", {{"f", bytesOf("raw data")}, {"g", bytesOf("next")}}, o);
        // The 4 bytes after f's 40-byte entry (g's name offset) are no storedSize.
        EXPECT_NE(packed.plainU32(packed.find("f")->entryOffset + 40), 0xFFFFFFFFu);
        OpenArchive a;
        ASSERT_EQ(archive::openArchiveStream(a, (folder / "old.DXA").c_str()), 0);
        EXPECT_EQ(readPath(a, "f"), bytesOf("raw data"));
        archive::closeArchive(a);
    }
}

// ---- malformed archives ----

enum class Outcome { Refused, Missing, Readable };

// Each case patches a freshly packed archive and states the outcome for each member: the archive
// is refused, the member cannot be opened, or it reads back whole.
struct Corruption {
    const char* what;
    std::function<void(archive_pack::PackedArchive&, int version)> apply;
    Outcome raw;  // the raw member "A.TXT"
    Outcome lz;   // the LZ member "DIR/B.TXT"
};

// In every version the block size is a 4-byte field at offset 4. The fields after it are 4 bytes
// wide before version 6 and 8 bytes wide in version 6.
uint64_t headerField(int version, int field) {
    // 0 headerBlockSize, 1 dataAreaOffset, 2 headerBlockOffset, 3 fileTable, 4 directoryTable
    static const uint64_t legacy[] = {4, 8, 12, 16, 20};
    static const uint64_t wide[] = {4, 8, 16, 24, 32};
    return version >= 6 ? wide[field] : legacy[field];
}

// Writes a field at the width that the version uses, truncating the value to 32 bits before
// version 6.
void setWord(archive_pack::PackedArchive& p, int version, uint64_t offset, uint64_t value) {
    if (version >= 6)
        p.patchU64(offset, value);
    else
        p.patchU32(offset, static_cast<uint32_t>(value));
}

// Entry field offsets: 0 name, 1 dataOffset, 2 dataSize, 3 storedSize.
uint64_t entryField(int version, int field) {
    // Before version 6 the name is followed at 32 by 4-byte data offset, data size and stored
    // size. Version 6 uses 8-byte fields from 40.
    static const uint64_t legacy[] = {0, 32, 36, 40};
    static const uint64_t wide[] = {0, 40, 48, 56};
    return version >= 6 ? wide[field] : legacy[field];
}

TEST(ArchiveReader, MalformedArchivesFailSafely) {
    // 0xFFFFFFF0 lies far beyond any file these tests write.
    const uint64_t huge32 = 0xFFFFFFF0u;
    const std::vector<Corruption> corruptions = {
        {"nothing changed", [](auto&, int) {}, Outcome::Readable, Outcome::Readable},
        {"wrong magic", [](auto& p, int) { p.patch(0, "QX", 2); }, Outcome::Refused, Outcome::Refused},
        {"version 7", [](auto& p, int) { const uint8_t v[2] = {7, 0}; p.patch(2, v, 2); }, Outcome::Refused, Outcome::Refused},
        {"header cut short", [](auto& p, int) { p.bytes.resize(10); p.plain.resize(10); }, Outcome::Refused, Outcome::Refused},
        {"header block cut short", [](auto& p, int) { p.bytes.resize(p.bytes.size() - 3); p.plain.resize(p.plain.size() - 3); },
         Outcome::Refused, Outcome::Refused},
        {"block size past the file", [=](auto& p, int) { p.patchU32(4, static_cast<uint32_t>(huge32)); }, Outcome::Refused, Outcome::Refused},
        {"block offset past the file", [=](auto& p, int v) { setWord(p, v, headerField(v, 2), huge32); }, Outcome::Refused, Outcome::Refused},
        {"block offset wraps", [](auto& p, int v) { setWord(p, v, headerField(v, 2), v >= 6 ? ~0ull - 3 : 0xFFFFFFFFu); },
         Outcome::Refused, Outcome::Refused},
        {"file table past the block", [=](auto& p, int v) { setWord(p, v, headerField(v, 3), huge32); }, Outcome::Missing, Outcome::Missing},
        {"directory table past the block", [=](auto& p, int v) { setWord(p, v, headerField(v, 4), huge32); }, Outcome::Missing, Outcome::Missing},
        {"entry count far too large",
         [](auto& p, int v) { setWord(p, v, p.directoryTableOffset + (v >= 6 ? 16 : 8), 0xFFFFFFFFu); },
         Outcome::Readable, Outcome::Readable},
        {"first entry past the table",
         [=](auto& p, int v) { setWord(p, v, p.directoryTableOffset + (v >= 6 ? 24 : 12), huge32); }, Outcome::Missing, Outcome::Missing},
        {"name offset past the block",
         [=](auto& p, int v) { setWord(p, v, p.find("A.TXT")->entryOffset + entryField(v, 0), huge32); }, Outcome::Missing, Outcome::Readable},
        {"name word count past the block", [](auto& p, int) { const uint8_t w[2] = {0xFF, 0xFF}; p.patch(p.find("A.TXT")->nameOffset, w, 2); },
         Outcome::Missing, Outcome::Readable},
        {"raw data past the file",
         [=](auto& p, int v) { setWord(p, v, p.find("A.TXT")->entryOffset + entryField(v, 1), huge32); }, Outcome::Missing, Outcome::Readable},
        {"raw size past the file",
         [=](auto& p, int v) { setWord(p, v, p.find("A.TXT")->entryOffset + entryField(v, 2), huge32); }, Outcome::Missing, Outcome::Readable},
        {"data area offset wraps",
         [](auto& p, int v) { setWord(p, v, headerField(v, 1), v >= 6 ? ~0ull - 2 : 0xFFFFFFFFu); }, Outcome::Missing, Outcome::Missing},
        {"LZ stored size past the file",
         [=](auto& p, int v) { setWord(p, v, p.find("DIR/B.TXT")->entryOffset + entryField(v, 3), huge32); }, Outcome::Readable, Outcome::Missing},
        {"LZ stored size below its head",
         [](auto& p, int v) { setWord(p, v, p.find("DIR/B.TXT")->entryOffset + entryField(v, 3), 5); }, Outcome::Readable, Outcome::Missing},
        {"LZ size promises gigabytes",
         [=](auto& p, int v) {
             const auto* e = p.find("DIR/B.TXT");
             setWord(p, v, e->entryOffset + entryField(v, 2), huge32);
             p.patchU32(e->dataOffset, static_cast<uint32_t>(huge32));
         },
         Outcome::Readable, Outcome::Missing},
        {"LZ head disagrees with the entry",
         [](auto& p, int) { p.patchU32(p.find("DIR/B.TXT")->dataOffset, 3); }, Outcome::Readable, Outcome::Missing},
        {"LZ reference before the output",
         [](auto& p, int) {
             const auto* e = p.find("DIR/B.TXT");
             const uint8_t escape = p.plain[e->dataOffset + 8];
             // Code 0 is below any nonzero escape, so k = 0: kind 0, length 4, one distance byte.
             // An escape of 0 needs code 1 instead, because a code equal to the escape is a
             // literal. Distance byte 0xFF asks for back 256 with nothing written.
             const uint8_t token[3] = {escape, static_cast<uint8_t>(escape == 0 ? 1 : 0), 0xFF};  // back 256 at the start
             p.patch(e->dataOffset + 9, token, 3);
         },
         Outcome::Readable, Outcome::Missing},
        {"directory leads back to the root",
         [](auto& p, int v) { setWord(p, v, p.find("DIR")->entryOffset + entryField(v, 1), 0); }, Outcome::Readable, Outcome::Missing},
        {"directory record past the table",
         [=](auto& p, int v) { setWord(p, v, p.find("DIR")->entryOffset + entryField(v, 1), huge32); }, Outcome::Readable, Outcome::Missing},
    };
    // 400 lines drawn from 17 variants give the LZ member long repeats to encode.
    std::vector<uint8_t> bigText;
    for (int i = 0; i < 400; ++i) {
        const std::string line = "line " + std::to_string(i % 17) + " of the song list\n";
        bigText.insert(bigText.end(), line.begin(), line.end());
    }
    WorkFolder folder;
    for (int version : {4, 5, 6}) {
        for (const Corruption& c : corruptions) {
            PackOptions o;
            o.version = version;
            o.compress = true;
            // A.TXT is the raw member and DIR/B.TXT the LZ one, as the two outcome fields of each
            // case assume.
            auto packed = archive_test::packTo(folder / "c.DXA", {{"A.TXT", bytesOf("raw member"), true}, {"DIR/B.TXT", bigText}}, o);
            // The patch is applied to the packed image, and that image is what is written to disk.
            c.apply(packed, version);
            archive_test::writeFile(folder / "c.DXA", packed.bytes);
            OpenArchive archiveRecord;
            const bool opened = archive::openArchiveStream(archiveRecord, (folder / "c.DXA").c_str()) == 0;
            const std::string where = std::string(c.what) + " v" + std::to_string(version);
            // A refused archive leaves the record empty: handle 0 and no header block.
            if (c.raw == Outcome::Refused) {
                EXPECT_FALSE(opened) << where;
                EXPECT_EQ(archiveRecord.fileHandle, 0) << where;
                EXPECT_TRUE(archiveRecord.headerBlock.empty()) << where;
                continue;
            }
            ASSERT_TRUE(opened) << where;
            const auto rawGot = readPath(archiveRecord, "A.TXT");
            const auto lzGot = readPath(archiveRecord, "DIR/B.TXT");
            EXPECT_EQ(rawGot.has_value(), c.raw == Outcome::Readable) << where;
            EXPECT_EQ(lzGot.has_value(), c.lz == Outcome::Readable) << where;
            if (rawGot && c.raw == Outcome::Readable) {
                EXPECT_EQ(*rawGot, bytesOf("raw member")) << where;
            }
            if (lzGot && c.lz == Outcome::Readable) {
                EXPECT_EQ(*lzGot, bigText) << where;
            }
            archive::closeArchive(archiveRecord);
        }
    }
}

TEST(ArchiveReader, HighlyCompressedMemberIsProvedBeforeItsBufferIsTaken) {
    // 4 MiB of one byte packs into a few kilobytes: far more than the stored
    // bytes would make plausible, so the block is walked once before the
    // buffer is allocated; a sound block still reads back whole.
    WorkFolder folder;
    std::vector<uint8_t> zeros(4u << 20, 0);
    zeros[12345] = 1;
    PackOptions o;
    o.compress = true;
    const auto packed = packTo(folder / "z.DXA", {{"zeros", zeros}}, o);
    // Confirms that the packed form is smaller than the decoded size by more than a factor of 16,
    // with a megabyte to spare.
    ASSERT_LT(packed.find("zeros")->storedSize * 16 + (1u << 20), zeros.size());
    OpenArchive a;
    ASSERT_EQ(archive::openArchiveStream(a, (folder / "z.DXA").c_str()), 0);
    EXPECT_EQ(readPath(a, "zeros"), zeros);
    archive::closeArchive(a);
}

TEST(ArchiveReader, NonArchivesAreRefused) {
    WorkFolder folder;
    archive_test::writeFile(folder / "text.DXA", "just some text, no archive");
    archive_test::writeFile(folder / "empty.DXA", "");
    ::mkdir((folder / "dir.DXA").c_str(), 0755);
    ASSERT_EQ(::mkfifo((folder / "fifo.DXA").c_str(), 0644), 0);
    for (const char* name : {"text.DXA", "empty.DXA", "dir.DXA", "fifo.DXA", "absent.DXA"}) {
        OpenArchive a;
        // Text, an empty file, a directory, a FIFO and a missing path are all refused, and no file
        // handle is kept.
        EXPECT_EQ(archive::openArchiveStream(a, (folder / name).c_str()), -1) << name;
        EXPECT_EQ(a.fileHandle, 0) << name;
    }
    // An archive under a key string is no archive to the built-in key.
    PackOptions keyed;
    keyed.keyString = "secret";
    packTo(folder / "keyed.DXA", {{"x", bytesOf("x")}}, keyed);
    OpenArchive a;
    EXPECT_EQ(archive::openArchiveStream(a, (folder / "keyed.DXA").c_str()), -1);
    EXPECT_EQ(archive::openArchiveStream(a, (folder / "keyed.DXA").c_str(), "secret"), 0);
    // Opening into a record that already holds an open archive fails.
    EXPECT_EQ(archive::openArchiveStream(a, (folder / "keyed.DXA").c_str(), "secret"), -1);  // already open
    archive::closeArchive(a);
}

TEST(ArchiveReader, CodePageOutsideTheTableReadsAs932) {
    WorkFolder folder;
    // Raw values 32765, 0 and 437 in a version 5 archive all read as code page 932.
    for (uint64_t raw : {uint64_t{32765}, uint64_t{0}, uint64_t{437}}) {
        PackOptions o;
        o.version = 5;
        o.codePage = raw;
        packTo(folder / "cp.DXA", {{"曲.txt", bytesOf("song")}}, o);  // the packer writes the names in 932 too
        OpenArchive a;
        ASSERT_EQ(archive::openArchiveStream(a, (folder / "cp.DXA").c_str()), 0);
        EXPECT_EQ(a.codePage, 932);
        EXPECT_EQ(readPath(a, "曲.txt"), bytesOf("song"));
        archive::closeArchive(a);
    }
    PackOptions o;
    o.version = 6;
    // A version 6 value with bit 32 set is outside the table even though its low bits are 65001,
    // so it also reads as 932.
    o.codePage = (1ull << 32) | 65001;
    packTo(folder / "cp6.DXA", {{"曲.txt", bytesOf("song")}}, o);
    OpenArchive a;
    ASSERT_EQ(archive::openArchiveStream(a, (folder / "cp6.DXA").c_str()), 0);
    EXPECT_EQ(a.codePage, 932);
    EXPECT_EQ(readPath(a, "曲.txt"), bytesOf("song"));
    archive::closeArchive(a);
}

}  // namespace
