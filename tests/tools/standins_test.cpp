// The stand-in data tool, run once into a temporary folder and read back with
// the same kinds of decoders the game uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <mpg123.h>
#include <ogg/ogg.h>
#include <png.h>
#include <theora/theoradec.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "internal.h"
#include "standins.h"

namespace fs = std::filesystem;

namespace {

// RGBA, 4 bytes per pixel, with rows packed; e.g. with w 16, pixel (2, 1) starts at (16 + 2) × 4 =
// 72, and its alpha is at 75.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    uint8_t alpha(int x, int y) const { return rgba[(static_cast<size_t>(y) * w + x) * 4 + 3]; }
    const uint8_t* pixel(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
};

// Setting the format after begin_read makes libpng convert any stored format to RGBA.
// PNG_IMAGE_SIZE sizes the buffer for that format, and a row stride of 0 means packed rows.
bool readPng(const fs::path& path, Picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    out.w = static_cast<int>(image.width);
    out.h = static_cast<int>(image.height);
    out.rgba.assign(PNG_IMAGE_SIZE(image), 0);
    const bool ok = png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// A missing file yields an empty vector.
std::vector<uint8_t> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// File names under dat/image/player/body, used by the file-list test and the ship-frame test.
const char* const kBodyFrames[] = {
    "seishi1",   "seishi2",   "seishi3",   "hidari2-1", "hidari2-2", "hidari2-3", "migi2-1",   "migi2-2",
    "migi2-3",   "shita2-1",  "shita2-2",  "shita2-3",  "ue2-1",     "ue2-2",     "ue2-3",     "hidari1-1",
    "hidari1-2", "hidari1-3", "migi1-1",   "migi1-2",   "migi1-3",   "shita1",    "ue1"};

// One frame's size; the tests expect each sheet to hold 8 frames side by side.
struct SheetSize {
    const char* file;
    int w, h;
};
// The game's bullet table: one frame's size per sheet.
const SheetSize kSheets[] = {
    {"00.small.png", 16, 16},   {"01.barrier.png", 28, 30}, {"02.sparkSmall.png", 38, 38},
    {"03.kome.png", 18, 31},    {"04.umaibo.png", 64, 64},  {"05.sparkBig.png", 76, 76},
    {"06.kodama.png", 32, 32},  {"07.yosei.png", 54, 54},   {"08.ring.png", 36, 36},
    {"09.ame.png", 30, 57},     {"10.tama.png", 62, 62},    {"11.odama.png", 108, 108},
    {"12.laser.png", 12, 240},  {"13.ofuda.png", 28, 32},   {"14.star.png", 34, 34},
    {"15.rain.png", 20, 34},    {"16.rainbow.png", 20, 20}, {"17.bkumaibo.png", 28, 40},
    {"18.moon.png", 320, 320},
};

// The third name has non-ASCII characters, so writing and finding such a file name is covered as
// well.
const char* const kSongs[] = {"demo1-low-beat.mp3", "demo2-mid-chords.mp3", "demo3-高音のきらめき.mp3"};

// Each test runs in a process of its own, so the data is made once into a
// folder shared by them all (under a lock) and made again only when this
// test program is newer than it.
class StandinsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* build = std::getenv("GAME_BUILD_DIR");
        // GAME_BUILD_DIR is used when set; otherwise a temporary folder named per user id, so
        // different users do not share it.
        root_ = build ? fs::path(build) / "test-standins"
                      : fs::temp_directory_path() / ("standins-test-" + std::to_string(::getuid()));
        fs::create_directories(root_);
        const int lock = ::open((root_ / ".lock").c_str(), O_CREAT | O_RDWR, 0644);
        // flock blocks until the other test processes release the lock, and closing the descriptor
        // below releases it. If the lock file cannot be opened, setup goes on without a lock.
        if (lock >= 0) ::flock(lock, LOCK_EX);
        const fs::path marker = root_ / "dat/.complete";
        std::error_code ec;
        // When /proc/self/exe cannot be read, ec is set and the time returned is the earliest one,
        // so the comparison alone would pass; the !ec check forces the data to be made again.
        if (fs::exists(marker) && fs::last_write_time(marker) >= fs::last_write_time("/proc/self/exe", ec) && !ec) {
            made_ = true;
        } else {
            made_ = standins::makeStandins(root_.string(), error_);
        }
        if (lock >= 0) ::close(lock);
    }

    // Every test stops at once when makeStandins failed, printing its error.
    void SetUp() override { ASSERT_TRUE(made_) << error_; }

    static fs::path at(const std::string& relative) { return root_ / relative; }
    // EXPECT rather than ASSERT: an unreadable file gives an empty Picture, and the later size
    // checks then fail with the file's name.
    static Picture picture(const std::string& relative) {
        Picture p;
        EXPECT_TRUE(readPng(at(relative), p)) << relative;
        return p;
    }

    static fs::path root_;
    static bool made_;
    static std::string error_;
};
fs::path StandinsTest::root_;
bool StandinsTest::made_ = false;
std::string StandinsTest::error_;

TEST_F(StandinsTest, WritesEveryFileTheGameReadsAndTheMarkerLast) {
    std::vector<std::string> files;
    for (const char* f : kBodyFrames) files.push_back(std::string("dat/image/player/body/") + f + ".png");
    for (const SheetSize& s : kSheets) files.push_back(std::string("dat/image/bullet/") + s.file);
    for (const char* f : kSongs) files.push_back(std::string("PlayList/") + f);
    for (const char* f :
         {"dat/image/board/title.png", "dat/image/board/board.png", "dat/image/boss/00.png", "dat/image/boss/hp.png",
          "dat/image/boss/hpRing.png", "dat/image/boss/hpRingBackSpell.png", "dat/image/player/hitMark.png",
          "dat/image/board/Stock.png", "dat/image/board/MagicCircleA.png", "dat/image/board/MagicCircleB.png",
          "dat/image/background/movie/nc153131.ogv", "dat/font/mid-childa_R.ttf", "dat/sound/cshot.wav",
          "dat/sound/cdeath.wav", "dat/sound/hit.wav", "dat/sound/taikofuti.mp3", "dat/.complete"}) {
        files.push_back(f);
    }
    for (const std::string& f : files) {
        ASSERT_TRUE(fs::is_regular_file(at(f))) << f;
        EXPECT_GT(fs::file_size(at(f)), 0u) << f;
    }
    // Nothing half-written is left behind, and the marker is the newest file.
    const auto marker = fs::last_write_time(at("dat/.complete"));
    // A name containing ".tmp" is a leftover temporary file; every regular file being no newer
    // than the marker shows that the marker was written last.
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
        if (e.is_regular_file()) { EXPECT_LE(e.last_write_time(), marker) << e.path(); }
    }
}

TEST_F(StandinsTest, PicturesHaveTheirDeclaredSizes) {
    struct Expect {
        std::string file;
        int w, h;
    };
    std::vector<Expect> expect = {{"dat/image/board/title.png", 1280, 960}, {"dat/image/boss/00.png", 300, 300}};
    // A sheet is 8 frames wide, e.g. 12.laser.png at 12×240 must be 96×240.
    for (const SheetSize& s : kSheets) expect.push_back({std::string("dat/image/bullet/") + s.file, 8 * s.w, s.h});
    for (const Expect& e : expect) {
        const Picture p = picture(e.file);
        EXPECT_EQ(p.w, e.w) << e.file;
        EXPECT_EQ(p.h, e.h) << e.file;
    }
    // Rings and magic circles turn or sweep about their centre: square.
    for (const char* f : {"dat/image/boss/hpRing.png", "dat/image/boss/hpRingBackSpell.png",
                          "dat/image/board/MagicCircleA.png", "dat/image/board/MagicCircleB.png",
                          "dat/image/player/hitMark.png"}) {
        const Picture p = picture(f);
        EXPECT_GT(p.w, 0) << f;
        EXPECT_EQ(p.w, p.h) << f;
    }
}

TEST_F(StandinsTest, ShipFramesShareOneSizeAndEachDirectionLooksDifferent) {
    const Picture first = picture("dat/image/player/body/seishi1.png");
    std::map<std::string, Picture> frames;
    for (const char* f : kBodyFrames) {
        frames[f] = picture(std::string("dat/image/player/body/") + f + ".png");
        EXPECT_EQ(frames[f].w, first.w) << f;
        EXPECT_EQ(frames[f].h, first.h) << f;
    }
    const char* directions[] = {"seishi1", "hidari2-1", "migi2-1", "shita2-1", "ue2-1", "hidari1-1", "migi1-1"};
    for (const char* a : directions) {
        for (const char* b : directions) {
            // a and b come from the same array, so comparing the pointers separates exactly the
            // distinct entries.
            if (a != b) { EXPECT_NE(frames[a].rgba, frames[b].rgba) << a << " vs " << b; }
        }
    }
    // The standing loop animates.
    EXPECT_NE(frames["seishi1"].rgba, frames["seishi2"].rgba);
}

TEST_F(StandinsTest, BulletFramesAreTransparentOutsideTheirShapesAndDifferInColour) {
    for (const SheetSize& s : kSheets) {
        const Picture p = picture(std::string("dat/image/bullet/") + s.file);
        ASSERT_EQ(p.w, 8 * s.w) << s.file;
        // The mean colour of each frame's opaque pixels.
        double mean[8][3] = {};
        for (int k = 0; k < 8; ++k) {
            const int x0 = k * s.w;
            // corners of every frame can never be hit
            EXPECT_EQ(p.alpha(x0, 0), 0) << s.file << " frame " << k;
            EXPECT_EQ(p.alpha(x0 + s.w - 1, 0), 0) << s.file << " frame " << k;
            EXPECT_EQ(p.alpha(x0, s.h - 1), 0) << s.file << " frame " << k;
            EXPECT_EQ(p.alpha(x0 + s.w - 1, s.h - 1), 0) << s.file << " frame " << k;
            int opaque = 0;
            for (int y = 0; y < s.h; ++y) {
                for (int x = x0; x < x0 + s.w; ++x) {
                    const uint8_t* px = p.pixel(x, y);
                    if (px[3] == 0) {
                        // a transparent pixel carries no colour either
                        EXPECT_EQ(px[0] | px[1] | px[2], 0) << s.file;
                        continue;
                    }
                    ++opaque;
                    for (int c = 0; c < 3; ++c) mean[k][c] += px[c];
                }
            }
            // Also guards the division below against a frame with no opaque pixels.
            ASSERT_GT(opaque, 0) << s.file << " frame " << k;
            for (double& c : mean[k]) c /= opaque;
        }
        for (int a = 0; a < 8; ++a) {
            for (int b = a + 1; b < 8; ++b) {
                // The L1 distance between mean colours; e.g. (200, 50, 50) and (190, 60, 40)
                // differ by 30 and pass.
                const double d = std::abs(mean[a][0] - mean[b][0]) + std::abs(mean[a][1] - mean[b][1]) +
                                 std::abs(mean[a][2] - mean[b][2]);
                EXPECT_GT(d, 20) << s.file << ": frames " << a << " and " << b << " look alike";
            }
        }
    }
}

TEST_F(StandinsTest, SmallBulletIsASolidRoundHitShape) {
    // Frame 0 of the small bullet is also the ship's hit shape.
    const Picture p = picture("dat/image/bullet/00.small.png");
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // The distance from pixel centre to the sheet's centre: (0, 0) gives about 10.6 and
            // must be transparent, (8, 8) gives about 0.71 and must be opaque, and the band from 5
            // to 7.5 is left free for soft edges.
            const double d = std::hypot(x + 0.5 - 8, y + 0.5 - 8);
            if (d > 7.5) { EXPECT_EQ(p.alpha(x, y), 0) << x << "," << y; }
            if (d < 5) { EXPECT_EQ(p.alpha(x, y), 255) << x << "," << y; }
        }
    }
}

TEST_F(StandinsTest, RingsAreOpaqueOnlyBetweenTheirRadii) {
    for (const char* f : {"dat/image/boss/hpRing.png", "dat/image/boss/hpRingBackSpell.png",
                          "dat/image/bullet/08.ring.png"}) {
        const Picture p = picture(f);
        // Height is used because the ring bullet sheet is 8 frames wide; e.g. 08.ring.png is 36
        // high, so c is 18, the first frame's centre.
        const int size = p.h;  // the ring sheet's first frame is square too
        const int c = size / 2;
        EXPECT_EQ(p.alpha(c, c), 0) << f << " centre";
        EXPECT_EQ(p.alpha(0, 0), 0) << f << " corner";
        // Somewhere straight up from the centre (where the gauge starts) the ring is solid.
        int most = 0;
        // Scans column c from the top edge down to the centre for the highest alpha.
        for (int y = 0; y < c; ++y) most = std::max<int>(most, p.alpha(c, y));
        EXPECT_EQ(most, 255) << f;
    }
}

// Independent check of the font's checksums: each table's, and the whole file
// summing to the magic number through head's adjustment.
uint32_t sum32(const std::vector<uint8_t>& b, size_t from, size_t len) {
    uint32_t s = 0;
    for (size_t i = 0; i < len; i += 4) {
        uint32_t w = 0;
        for (size_t k = 0; k < 4; ++k) w = w << 8 | (i + k < len ? b[from + i + k] : 0);
        s += w;
    }
    return s;
}
uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}

TEST_F(StandinsTest, FontIsAValidTrueTypeFaceCalledByTheGamesName) {
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, at("dat/font/mid-childa_R.ttf").c_str(), 0, &face), 0);
    EXPECT_STREQ(face->family_name, "MID-CHILDA_Regular");
    EXPECT_STREQ(face->style_name, "Regular");
    EXPECT_EQ(face->style_flags & FT_STYLE_FLAG_BOLD, 0);
    // The HUD draws the spare-life number with it.
    for (char d = '0'; d <= '9'; ++d) EXPECT_NE(FT_Get_Char_Index(face, static_cast<FT_ULong>(d)), 0u) << d;
    FT_Done_Face(face);
    FT_Done_FreeType(lib);

    const std::vector<uint8_t> b = readBytes(at("dat/font/mid-childa_R.ttf"));
    ASSERT_GE(b.size(), 12u);
    // numTables is at bytes 4–5. Table records start at byte 12 and are 16 bytes each: tag,
    // checksum, offset, length.
    const unsigned n = static_cast<unsigned>(b[4] << 8 | b[5]);
    for (unsigned i = 0; i < n; ++i) {
        const size_t rec = 12 + 16 * i;
        const uint32_t tag = be32(b, rec), off = be32(b, rec + 8), len = be32(b, rec + 12);
        // Stops before any read past the file's end.
        ASSERT_LE(static_cast<size_t>(off) + len, b.size());
        EXPECT_EQ(off % 4, 0u);
        uint32_t s = sum32(b, off, len);
        if (tag == 0x68656164) s -= be32(b, off + 8);  // head counts without its adjustment
        EXPECT_EQ(s, be32(b, rec + 4)) << "table " << i;
    }
    EXPECT_EQ(sum32(b, 0, b.size()), 0xB1B0AFBAu);
}

TEST(StandinsFont, BrokenSourceIsRefused) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_FALSE(standins::renameFont({}, out, error));
    EXPECT_FALSE(error.empty());
    // A font header whose table directory runs past the end of the file.
    error.clear();
    // Bytes 4–5 declare 40 tables, whose records would need 12 + 640 bytes while only 12 exist.
    EXPECT_FALSE(standins::renameFont({0, 1, 0, 0, 0, 40, 0, 0, 0, 0, 0, 0}, out, error));
    EXPECT_FALSE(error.empty());
}

// Samples are always read as 16-bit, whatever bits says.
struct Wav {
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<int16_t> samples;
};

bool readWav(const fs::path& path, Wav& w) {
    const std::vector<uint8_t> b = readBytes(path);
    auto le16 = [&](size_t at) { return static_cast<int>(b[at] | b[at + 1] << 8); };
    auto le32 = [&](size_t at) { return static_cast<uint32_t>(le16(at)) | static_cast<uint32_t>(le16(at + 2)) << 16; };
    // Walks chunks after the 12-byte RIFF header and skips unknown ones; a chunk running past the
    // file returns false.
    if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        return false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + at, b.begin() + at + 4);
        const size_t len = le32(at + 4);
        if (at + 8 + len > b.size()) return false;
        if (id == "fmt ") {
            // fmt fields: format at +8, channels at +10, rate at +12 and bits at +22, after the
            // byte rate at +16 and the block alignment at +20.
            w.format = le16(at + 8);
            w.channels = le16(at + 10);
            w.rate = static_cast<int>(le32(at + 12));
            w.bits = le16(at + 22);
        } else if (id == "data") {
            // Little-endian pairs; an odd last byte is ignored.
            for (size_t i = 0; i + 1 < len; i += 2) w.samples.push_back(static_cast<int16_t>(le16(at + 8 + i)));
        }
        // Chunks are padded to even lengths, so a 5-byte chunk moves the position on by 14.
        at += 8 + len + (len & 1);
    }
    return true;
}

TEST_F(StandinsTest, SoundEffectsAreShortSixteenBitPcm) {
    for (const char* f : {"dat/sound/cshot.wav", "dat/sound/cdeath.wav", "dat/sound/hit.wav"}) {
        Wav w;
        ASSERT_TRUE(readWav(at(f), w)) << f;
        EXPECT_EQ(w.format, 1) << f;
        EXPECT_EQ(w.bits, 16) << f;
        ASSERT_GT(w.rate, 0) << f;
        ASSERT_GT(w.channels, 0) << f;
        // E.g. 8820 mono samples at 44100 Hz make 0.2 s.
        const double seconds = static_cast<double>(w.samples.size()) / w.channels / w.rate;
        EXPECT_GE(seconds, 0.05) << f;
        EXPECT_LE(seconds, 0.5) << f;
        int peak = 0;
        for (int16_t s : w.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 8000) << f << " is nearly silent";
    }
}

struct Decoded {
    long rate = 0;
    int channels = 0;
    std::vector<int16_t> pcm;  // interleaved
};

bool decodeMp3(const fs::path& path, Decoded& d) {
    int err = 0;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) return false;
    // MPG123_QUIET keeps decoder messages off the test output.
    mpg123_param(mh, MPG123_FLAGS, MPG123_QUIET, 0);
    bool ok = false;
    if (mpg123_open(mh, path.c_str()) == MPG123_OK) {
        int encoding = 0;
        // Only signed 16-bit output is accepted, matching the int16_t reading below.
        if (mpg123_getformat(mh, &d.rate, &d.channels, &encoding) == MPG123_OK && encoding == MPG123_ENC_SIGNED_16) {
            std::vector<unsigned char> buf(65536);
            size_t got = 0;
            int r;
            // Bytes returned together with a non-OK result, such as the last chunk with
            // MPG123_DONE, are kept before the loop ends. Success needs the stream to end in
            // MPG123_DONE rather than an error.
            while ((r = mpg123_read(mh, buf.data(), buf.size(), &got)) == MPG123_OK || got > 0) {
                const auto* s = reinterpret_cast<const int16_t*>(buf.data());
                // got counts bytes, so half of it is samples.
                d.pcm.insert(d.pcm.end(), s, s + got / 2);
                if (r != MPG123_OK) break;
            }
            ok = r == MPG123_DONE;
        }
        mpg123_close(mh);
    }
    mpg123_delete(mh);
    return ok;
}

TEST_F(StandinsTest, DrumIsAShortMp3) {
    Decoded d;
    ASSERT_TRUE(decodeMp3(at("dat/sound/taikofuti.mp3"), d));
    EXPECT_EQ(d.rate, 44100);
    const double seconds = static_cast<double>(d.pcm.size()) / d.channels / d.rate;
    // Accepts 0.24 to 0.36 seconds.
    EXPECT_NEAR(seconds, 0.3, 0.06);
}

// Share of a mono signal's energy below about 150 Hz, and above about 4 kHz.
void bandShares(const std::vector<double>& x, double rate, double& low, double& high) {
    // Coefficients for a one-pole low-pass near 150 Hz and a one-pole high-pass near 4 kHz; at
    // 44100 Hz, aLow ≈ 0.0211 and aHigh ≈ 0.566.
    const double aLow = 1 - std::exp(-2 * M_PI * 150 / rate), aHigh = std::exp(-2 * M_PI * 4000 / rate);
    double lp = 0, hpIn = 0, hp = 0, total = 0;
    low = high = 0;
    for (double v : x) {
        lp += aLow * (v - lp);
        hp = aHigh * (hp + v - hpIn);
        hpIn = v;
        low += lp * lp;
        high += hp * hp;
        total += v * v;
    }
    // Each band's energy as a share of the whole signal's.
    low /= total;
    high /= total;
}

TEST_F(StandinsTest, DemoSongsAreStereoMp3sWithLowMiddleAndHighBeats) {
    for (const char* f : kSongs) {
        Decoded d;
        ASSERT_TRUE(decodeMp3(at(std::string("PlayList/") + f), d)) << f;
        EXPECT_EQ(d.rate, 44100) << f;
        ASSERT_EQ(d.channels, 2) << f;
        const double seconds = static_cast<double>(d.pcm.size()) / 2 / d.rate;
        EXPECT_GE(seconds, 30) << f;
        EXPECT_LE(seconds, 60) << f;
        std::vector<double> mono(d.pcm.size() / 2);
        // The channel average is scaled to about ±1; two full-scale samples of 32767 give about
        // 1.0.
        for (size_t i = 0; i < mono.size(); ++i) mono[i] = (d.pcm[2 * i] + d.pcm[2 * i + 1]) / 65536.0;
        double low = 0, high = 0;
        bandShares(mono, d.rate, low, high);
        EXPECT_GT(low, 0.05) << f << ": too little bass";
        EXPECT_GT(high, 0.002) << f << ": too little treble";
        // At least 5% of the energy must fall outside both measured shares.
        EXPECT_LT(low + high, 0.95) << f << ": no middle";
    }
}

// Walks a's length, so b must be at least as long.
double meanAbsDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double s = 0;
    for (size_t i = 0; i < a.size(); ++i) s += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
    return s / static_cast<double>(a.size());
}

// Decodes every frame of an Ogg Theora file, keeping the luma of the first and
// last frames and the largest change from one frame to the next.
struct Movie {
    th_info info{};
    int frames = 0;
    std::vector<uint8_t> first, last;
    double largestStep = 0;  // mean absolute luma change between neighbouring frames
};

// The whole file goes into one sync buffer. Only the first page's serial is followed: pages of
// other streams fail pagein and are skipped.
bool decodeMovie(const fs::path& path, Movie& m) {
    const std::vector<uint8_t> bytes = readBytes(path);
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buf = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), buf);
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    th_info_init(&m.info);
    th_comment tc;
    th_comment_init(&tc);
    th_setup_info* setup = nullptr;
    th_dec_ctx* dec = nullptr;
    ogg_stream_state os;
    bool haveStream = false, ok = true, headersDone = false;
    ogg_page page;
    while (ok && ogg_sync_pageout(&sync, &page) == 1) {
        if (!haveStream) {
            ogg_stream_init(&os, ogg_page_serialno(&page));
            haveStream = true;
        }
        if (ogg_stream_pagein(&os, &page) != 0) continue;
        ogg_packet pk;
        while (ok && ogg_stream_packetout(&os, &pk) == 1) {
            if (!headersDone) {
                const int r = th_decode_headerin(&m.info, &tc, &setup, &pk);
                // A positive result is a header; 0 means the packet is the first video packet,
                // which falls through and is decoded in this same pass, so it is not lost.
                if (r > 0) continue;
                if (r < 0) {
                    ok = false;
                    break;
                }
                headersDone = true;
                dec = th_decode_alloc(&m.info, setup);
                if (!dec) {
                    ok = false;
                    break;
                }
            }
            ogg_int64_t gp = 0;
            const int r = th_decode_packetin(dec, &pk, &gp);
            // TH_DUPFRAME still counts as a frame and repeats the previous picture.
            if (r != 0 && r != TH_DUPFRAME) {
                ok = false;
                break;
            }
            th_ycbcr_buffer ycbcr;
            th_decode_ycbcr_out(dec, ycbcr);
            // Plane 0 covers the whole coded frame, which matches the picture only when its sizes
            // are multiples of 16 at offset 0, as 1280×960 is.
            std::vector<uint8_t> luma(static_cast<size_t>(ycbcr[0].width) * ycbcr[0].height);
            for (int y = 0; y < ycbcr[0].height; ++y) {
                std::copy_n(ycbcr[0].data + static_cast<ptrdiff_t>(y) * ycbcr[0].stride, ycbcr[0].width,
                            luma.begin() + static_cast<ptrdiff_t>(y) * ycbcr[0].width);
            }
            if (m.frames == 0) m.first = luma;
            // Compares each frame with the previous one.
            if (m.frames > 0) m.largestStep = std::max(m.largestStep, meanAbsDiff(m.last, luma));
            m.last = std::move(luma);
            ++m.frames;
        }
    }
    if (dec) th_decode_free(dec);
    th_setup_free(setup);
    th_comment_clear(&tc);
    if (haveStream) ogg_stream_clear(&os);
    ogg_sync_clear(&sync);
    // Also false when the headers never completed.
    return ok && headersDone;
}

TEST_F(StandinsTest, MovieIsADarkSeamlessTheoraLoopOfTheScreenSize) {
    Movie m;
    ASSERT_TRUE(decodeMovie(at("dat/image/background/movie/nc153131.ogv"), m));
    EXPECT_EQ(m.info.pic_width, 1280u);
    EXPECT_EQ(m.info.pic_height, 960u);
    ASSERT_GT(m.info.fps_denominator, 0u);
    const double fps = static_cast<double>(m.info.fps_numerator) / m.info.fps_denominator;
    EXPECT_GE(fps, 15);
    EXPECT_LE(fps, 30);
    // E.g. 24 fps and 216 frames give 9 seconds.
    EXPECT_GE(m.frames / fps, 8);
    EXPECT_LE(m.frames / fps, 10);
    ASSERT_EQ(m.first.size(), 1280u * 960u);
    double mean = 0;
    for (uint8_t v : m.first) mean += v;
    EXPECT_LT(mean / m.first.size(), 60) << "the background should stay dark";
    // Looping from the last frame to the first is no bigger a step than the
    // movie takes anywhere else.
    EXPECT_GT(m.largestStep, 0.0) << "the background should move";
    // E.g. a largest step of 2.0 allows a wrap-around step of up to 3.0.
    EXPECT_LE(meanAbsDiff(m.last, m.first), m.largestStep * 1.5);
}

TEST(StandinsRerun, RunningAgainRepairsABrokenFile) {
    // An interrupted or damaged earlier run is simply made again over it.
    const fs::path root = fs::temp_directory_path() / ("standins-rerun-" + std::to_string(::getpid()));
    std::string error;
    ASSERT_TRUE(standins::makeStandins(root.string(), error)) << error;
    // Breaks a picture and removes the marker, so the second run must rebuild the picture and
    // write the marker again.
    std::ofstream(root / "dat/image/board/title.png", std::ios::trunc) << "broken";
    fs::remove(root / "dat/.complete");
    ASSERT_TRUE(standins::makeStandins(root.string(), error)) << error;
    Picture title;
    EXPECT_TRUE(readPng(root / "dat/image/board/title.png", title));
    EXPECT_EQ(title.w, 1280);
    EXPECT_TRUE(fs::exists(root / "dat/.complete"));
    fs::remove_all(root);
}

TEST(StandinsFailure, AnUnwritableRootIsReported) {
    const fs::path file = fs::temp_directory_path() / ("standins-not-a-folder-" + std::to_string(::getpid()));
    // A regular file as the root, so no folders can be made under it.
    std::ofstream(file) << "x";
    std::string error;
    EXPECT_FALSE(standins::makeStandins(file.string(), error));
    EXPECT_FALSE(error.empty());
    fs::remove(file);
}

}  // namespace
