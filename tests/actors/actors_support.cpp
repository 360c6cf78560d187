/*
 * Builds the world the actor tests share. A global gtest environment makes a temporary folder and
 * writes PNG and WAV fixtures of known sizes and colours into it. It then makes that folder the
 * working folder and starts the kit with the clock, message boxes, audio and input replaced, all
 * before any test runs. The helpers below read that state back: the clock counter, one injected
 * input frame, a sound's play cursor in milliseconds, and back-buffer pixels. TearDown ends the
 * kit and deletes the folder.
 */
#include "actors_support.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/image.h"
#include "platform/input.h"
#include "platform/kit.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "app/keyboard.h"
#include "app/pad.h"

namespace actortest {

namespace {

// Set once in SetUp from mkdtemp; every fixture path is built under it.
std::string gWorkDir;
bool gKitStarted = false;
// The value the injected clock source returns; it starts at 1000 and, in this file, changes only
// through advanceClock.
int gClock = 1000;

// Pixels come in as 0xAARRGGBB and are written through libpng's simplified API as RGBA bytes. The
// parent folders are created first so that nested fixture paths such as dat/image/bullet exist.
void writePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> bytes;
    bytes.reserve(pixels.size() * 4);
    // Byte order R, G, B, A: argb(255, 255, 0, 0) = 0xFFFF0000 becomes FF 00 00 FF.
    for (uint32_t p : pixels) {
        bytes.push_back(static_cast<uint8_t>(p >> 16));
        bytes.push_back(static_cast<uint8_t>(p >> 8));
        bytes.push_back(static_cast<uint8_t>(p));
        bytes.push_back(static_cast<uint8_t>(p >> 24));
    }
    // The row stride is width * 4 bytes with no padding.
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), width * 4, nullptr)) << path;
    png_image_free(&image);
}

void writeSolid(const std::string& path, int width, int height, uint32_t colour) {
    writePng(path, width, height, std::vector<uint32_t>(static_cast<std::size_t>(width) * height, colour));
}

// 16-bit mono 44.1 kHz tone; the file's name does not matter, only its bytes.
void writeWav(const std::string& path, int milliseconds) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const uint32_t rate = 44100;
    // At 44100 frames a second, 1000 ms gives 44100 frames and 88200 data bytes.
    const uint32_t frames = rate * static_cast<uint32_t>(milliseconds) / 1000;
    std::vector<int16_t> samples(frames);
    for (uint32_t i = 0; i < frames; ++i) samples[i] = static_cast<int16_t>(8000 * std::sin(i * 0.05));
    // The RIFF header fields are little-endian, written a byte at a time.
    auto u32 = [](std::string& s, uint32_t v) {
        for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
    };
    auto u16 = [](std::string& s, uint16_t v) {
        s.push_back(static_cast<char>(v & 0xff));
        s.push_back(static_cast<char>(v >> 8));
    };
    const uint32_t dataBytes = frames * 2;
    std::string out = "RIFF";
    // The RIFF size counts what follows it: 4 bytes of "WAVE", the fmt chunk's 8-byte header and
    // 16-byte body, and the data chunk's 8-byte header, 36 in all, plus the samples.
    u32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    u32(out, 16);
    // Format tag 1 (PCM), then 1 channel.
    u16(out, 1);
    u16(out, 1);
    u32(out, rate);
    // Byte rate and block align follow from mono 16-bit samples: rate * 2 bytes a second, 2 bytes
    // a frame.
    u32(out, rate * 2);
    u16(out, 2);
    u16(out, 16);
    out += "data";
    u32(out, dataBytes);
    out.append(reinterpret_cast<const char*>(samples.data()), dataBytes);
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(out.data(), 1, out.size(), file);
    std::fclose(file);
}

struct SheetSize {
    const char* name;
    int w;
    int h;
};

const SheetSize kSheets[] = {
    {"00.small", 16, 16},   {"01.barrier", 28, 30}, {"02.sparkSmall", 38, 38}, {"03.kome", 18, 31},
    {"04.umaibo", 64, 64},  {"05.sparkBig", 76, 76}, {"06.kodama", 32, 32},   {"07.yosei", 54, 54},
    {"08.ring", 36, 36},    {"09.ame", 30, 57},     {"10.tama", 62, 62},      {"11.odama", 108, 108},
    {"12.laser", 12, 240},  {"13.ofuda", 28, 32},   {"14.star", 34, 34},      {"15.rain", 20, 34},
    {"16.rainbow", 20, 20}, {"17.bkumaibo", 28, 40}, {"18.moon", 320, 320},
};

void writeFixtures() {
    // Walks all 19 entries of kSheets.
    for (int k = 0; k < 19; ++k) {
        const SheetSize& sheet = kSheets[k];
        // Each sheet holds 8 frames side by side, each sheet.w wide.
        const int width = sheet.w * 8;
        // Every sheet starts opaque white; only kind 0 gets the colours the tests check.
        std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * sheet.h, argb(255, 255, 255, 255));
        if (k == 0) {
            for (int frame = 0; frame < 8; ++frame)
                for (int y = 0; y < sheet.h; ++y)
                    for (int x = 0; x < sheet.w; ++x) {
                        // The upper half is rows below sheet.h / 2: for the 16-row sheet, rows
                        // 0..7 are kSheetTop and rows 8..15 kSheetBottom.
                        uint32_t colour = y < sheet.h / 2 ? kSheetTop : kSheetBottom;
                        if (frame == kSolidColour) colour = kSolidFrame;
                        pixels[static_cast<std::size_t>(y) * width + frame * sheet.w + x] = colour;
                    }
        }
        writePng(gWorkDir + "/dat/image/bullet/" + sheet.name + ".png", width, sheet.h, pixels);
    }
    std::vector<uint32_t> boss(static_cast<std::size_t>(kBossPictureSize) * kBossPictureSize, 0);
    // The core is centred: from = (300 - 20) / 2 = 140, so rows and columns 140..159 are kBossCore
    // and the rest stay 0, fully clear.
    const int from = (kBossPictureSize - kBossCoreSize) / 2;
    for (int y = from; y < from + kBossCoreSize; ++y)
        for (int x = from; x < from + kBossCoreSize; ++x) boss[static_cast<std::size_t>(y) * kBossPictureSize + x] = kBossCore;
    writePng(gWorkDir + "/dat/image/boss/00.png", kBossPictureSize, kBossPictureSize, boss);
    writeSolid(gWorkDir + "/dat/image/boss/hpRing.png", kRingSize, kRingSize, argb(255, 0, 255, 0));
    writeSolid(gWorkDir + "/dat/image/boss/hpRingBackSpell.png", kRingSize, kRingSize, argb(0, 0, 0, 0));
    writeSolid(gWorkDir + "/" + kPlayerBodyPaths[0], kBodyWidth, kBodyHeight, argb(255, 0, 255, 255));
    std::vector<uint32_t> mark(static_cast<std::size_t>(kHitMarkSize) * kHitMarkSize, 0);
    // Columns 18..21 of rows 0..9, as the header describes.
    for (int y = 0; y < 10; ++y)
        for (int x = 18; x < 22; ++x) mark[static_cast<std::size_t>(y) * kHitMarkSize + x] = kHitMarkBar;
    writePng(gWorkDir + "/dat/image/player/hitMark.png", kHitMarkSize, kHitMarkSize, mark);
    writeWav(gWorkDir + "/dat/sound/taikofuti.mp3", kSoundMilliseconds);
    writeWav(gWorkDir + "/dat/sound/hit.wav", kSoundMilliseconds);
    writeWav(gWorkDir + "/dat/sound/cdeath.wav", kSoundMilliseconds);
}

class ActorEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // The last argument 0 keeps any driver already set in the environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/actors_test_XXXXXX";
        const char* dir = mkdtemp(pattern);
        ASSERT_NE(dir, nullptr);
        gWorkDir = dir;
        writeFixtures();
        // The folder becomes current only after the fixtures exist, so the kit's relative dat/
        // paths resolve inside it.
        std::filesystem::current_path(gWorkDir);
        platform::setMessageBoxHandler([](const std::string&, const std::string&) {});
        platform::setClockSource([] { return gClock; });
        platform::setAudioDeviceAllowed(false);
        platform::setWindowedMode(true);
        platform::setScreenMode(1280, 960, 32, 60);
        // The flag is stored before the assertion, so kitStarted() reports the failure even when
        // SetUp stops here.
        gKitStarted = platform::kitStart() == 0;
        ASSERT_TRUE(gKitStarted);
        platform::setDrawTarget(platform::kBackBuffer);
        // Samples one frame with every key up, so Keyboard and Pad start each run from a known
        // state.
        inputFrame({});
    }

    // Undoes SetUp: it ends the kit, removes the injected input and clock, and leaves the folder
    // before deleting it. The error_code overloads keep a failing delete from throwing.
    void TearDown() override {
        platform::kitEnd();
        platform::injectKeys(nullptr);
        platform::injectPad(-1);
        platform::setClockSource({});
        std::error_code ignored;
        std::filesystem::current_path("/", ignored);
        std::filesystem::remove_all(gWorkDir, ignored);
    }
};

// Registered during static initialisation; gtest takes ownership of the environment.
const ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new ActorEnvironment);

}  // namespace

bool kitStarted() { return gKitStarted; }

// Keys index a 256-entry state table. The injection must come before both update() calls so that
// they sample it.
void inputFrame(std::initializer_list<int> keys) {
    uint8_t state[256] = {};
    for (int k : keys) state[k] = 1;
    platform::injectKeys(state);
    platform::injectPad(0);
    Keyboard::getInstance().update();
    Pad::getInstance().update();
}

int clockNow() { return gClock; }
void advanceClock(int ms) { gClock += ms; }

// Returns -1 when the format cannot be read or its byte rate is 0. Otherwise it divides bytes by
// the byte rate: 44100 bytes at 88200 bytes a second gives 500 ms.
double playedMilliseconds(int sound) {
    platform::WaveFormat format;
    if (platform::soundWaveFormat(sound, &format) != 0 || format.bytesPerSecond == 0) return -1.0;
    const int64_t bytes = platform::soundPlayCursorBytes(sound);
    return static_cast<double>(bytes) * 1000.0 / format.bytesPerSecond;
}

// Reads the whole back buffer for one pixel and returns 0 if the read fails; the buffer is indexed
// row by row with kSurfaceWidth as the row length.
uint32_t pixelAt(int x, int y) {
    std::vector<uint32_t> pixels;
    if (!platform::readBackBuffer(pixels)) return 0;
    return pixels[static_cast<std::size_t>(y) * platform::kSurfaceWidth + x];
}

}  // namespace actortest
