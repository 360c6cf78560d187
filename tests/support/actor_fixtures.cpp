/*
 * Writes a known set of pictures and tones for the actor tests and reads back what the kit makes
 * of them. writeFixtures fills a folder with 19 bullet sheets, the boss and ring pictures, a body
 * picture, a hit mark and three tones, and kitSetup hands it to the headless kit as the folder to
 * run in, on the stepped clock. After a test has played or drawn, playedMilliseconds turns a
 * sound's play cursor into time and pixelAt reads one pixel of the back buffer.
 */
#include "support/actor_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "app/image.h"
#include "platform/graphics.h"
#include "platform/kit.h"
#include "platform/sound.h"
#include "support/media_files.h"
#include "support/wave_files.h"

namespace actortest {

namespace {

// ASSERT_TRUE returns from this helper only, so a failed write is recorded and writeFixtures goes
// on with the next file.
void writePicture(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
    ASSERT_TRUE(testsupport::writePng(path, width, height, pixels)) << path;
}

void writeSolid(const std::string& path, int width, int height, uint32_t colour) {
    writePicture(path, width, height, std::vector<uint32_t>(static_cast<std::size_t>(width) * height, colour));
}

// A 16-bit mono 44.1 kHz tone; the file's name does not matter, only its bytes.
void writeTone(const std::string& path, int milliseconds) {
    // For 1000 ms this is 44100 samples of one 16-bit channel.
    const int rate = 44100;
    const std::vector<uint8_t> wav = testsupport::makeWav(
        testsupport::pcmFormat(16, 1, rate), testsupport::sinePcm(16, 1, rate, rate * milliseconds / 1000, 350.0, 0.25));
    ASSERT_TRUE(testsupport::writeFile(path, wav)) << path;
}

struct SheetSize {
    const char* name;
    int w;
    int h;
};

// Size of one frame of each sheet; writeFixtures walks all 19 in this order, so index 0 is the
// small sheet that gets the coloured pattern.
const SheetSize kSheets[] = {
    {"00.small", 16, 16},   {"01.barrier", 28, 30}, {"02.sparkSmall", 38, 38}, {"03.kome", 18, 31},
    {"04.umaibo", 64, 64},  {"05.sparkBig", 76, 76}, {"06.kodama", 32, 32},   {"07.yosei", 54, 54},
    {"08.ring", 36, 36},    {"09.ame", 30, 57},     {"10.tama", 62, 62},      {"11.odama", 108, 108},
    {"12.laser", 12, 240},  {"13.ofuda", 28, 32},   {"14.star", 34, 34},      {"15.rain", 20, 34},
    {"16.rainbow", 20, 20}, {"17.bkumaibo", 28, 40}, {"18.moon", 320, 320},
};

}  // namespace

void writeFixtures(const std::string& folder) {
    for (int k = 0; k < 19; ++k) {
        const SheetSize& sheet = kSheets[k];
        // Eight frames side by side: the small sheet is 16 x 8 = 128 pixels wide and 16 high;
        // every sheet but the first stays opaque white.
        const int width = sheet.w * 8;
        std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * sheet.h, argb(255, 255, 255, 255));
        if (k == 0) {
            for (int frame = 0; frame < 8; ++frame)
                for (int y = 0; y < sheet.h; ++y)
                    for (int x = 0; x < sheet.w; ++x) {
                        uint32_t colour = y < sheet.h / 2 ? kSheetTop : kSheetBottom;
                        if (frame == kSolidColour) colour = kSolidFrame;
                        // On the small sheet frame f starts f x 16 pixels in, and with h 16 rows
                        // 0..7 take the top colour and rows 8..15 the bottom one.
                        pixels[static_cast<std::size_t>(y) * width + frame * sheet.w + x] = colour;
                    }
        }
        writePicture(folder + "/dat/image/bullet/" + sheet.name + ".png", width, sheet.h, pixels);
    }
    std::vector<uint32_t> boss(static_cast<std::size_t>(kBossPictureSize) * kBossPictureSize, 0);
    // (300 - 20) / 2 = 140, so the core fills rows and columns 140..159, centred in the picture.
    const int from = (kBossPictureSize - kBossCoreSize) / 2;
    for (int y = from; y < from + kBossCoreSize; ++y)
        for (int x = from; x < from + kBossCoreSize; ++x) boss[static_cast<std::size_t>(y) * kBossPictureSize + x] = kBossCore;
    writePicture(folder + "/dat/image/boss/00.png", kBossPictureSize, kBossPictureSize, boss);
    writeSolid(folder + "/dat/image/boss/hpRing.png", kRingSize, kRingSize, argb(255, 0, 255, 0));
    writeSolid(folder + "/dat/image/boss/hpRingBackSpell.png", kRingSize, kRingSize, argb(0, 0, 0, 0));
    writeSolid(folder + "/" + kPlayerBodyPaths[0], kBodyWidth, kBodyHeight, argb(255, 0, 255, 255));
    std::vector<uint32_t> mark(static_cast<std::size_t>(kHitMarkSize) * kHitMarkSize, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 18; x < 22; ++x) mark[static_cast<std::size_t>(y) * kHitMarkSize + x] = kHitMarkBar;
    writePicture(folder + "/dat/image/player/hitMark.png", kHitMarkSize, kHitMarkSize, mark);
    std::filesystem::create_directories(folder + "/dat/sound");
    writeTone(folder + "/dat/sound/taikofuti.mp3", kSoundMilliseconds);
    writeTone(folder + "/dat/sound/hit.wav", kSoundMilliseconds);
    writeTone(folder + "/dat/sound/cdeath.wav", kSoundMilliseconds);
}

testsupport::KitSetup kitSetup() { return testsupport::KitSetup().inFolderOf(writeFixtures).onSteppedClock(); }

double playedMilliseconds(int sound) {
    platform::WaveFormat format;
    // -1 when the kit has no format for the sound or its byte rate is zero, which would otherwise
    // divide by zero.
    if (platform::soundWaveFormat(sound, &format) != 0 || format.bytesPerSecond == 0) return -1.0;
    const int64_t bytes = platform::soundPlayCursorBytes(sound);
    // For the 16-bit mono 44.1 kHz tones the rate is 88200 bytes a second, so a cursor at 44100
    // bytes gives 500 ms.
    return static_cast<double>(bytes) * 1000.0 / format.bytesPerSecond;
}

uint32_t pixelAt(int x, int y) {
    std::vector<uint32_t> pixels;
    // 0 when the back buffer cannot be read; rows are kSurfaceWidth pixels long.
    if (!platform::readBackBuffer(pixels)) return 0;
    return pixels[static_cast<std::size_t>(y) * platform::kSurfaceWidth + x];
}

}  // namespace actortest
