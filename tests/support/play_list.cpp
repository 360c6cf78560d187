/*
 * Prepares the folder the music tests run in, before the program starts, and gives back a kit
 * setup that uses it. writePlayList fills a PlayList folder with one encoded stereo tone MP3 and
 * several broken entries: an empty file, a truncated copy, plain text, an upper-case name, a
 * folder named like a song, a non-MP3 file, and one file deleted later. afterStart runs once the
 * kit is up: it calls Music::getInstance and then removes 07_gone.mp3, so the scanned list names a
 * file that is no longer there. gHaveTone carries the encoding result to haveTone.
 */
#include "support/play_list.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "music/music.h"
#include "support/media_files.h"
#include "support/pcm_fixture.h"

namespace playlisttest {

namespace fs = std::filesystem;

namespace {

// Stays false until writePlayList runs, and stays false if LAME refuses the recipe.
bool gHaveTone = false;

// Write errors are not checked.
void writeText(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A stereo MP3 of the tone with the gapless tag, so decoders know its length.
bool encodeTone(const fs::path& path) {
    // 44100 × 3 = 132300 frames, so 264600 interleaved samples.
    const int frames = kRate * kToneSeconds;
    std::vector<int16_t> samples(static_cast<std::size_t>(frames) * 2);
    for (int m = 0; m < frames; ++m)
        samples[2 * m] = samples[2 * m + 1] = static_cast<int16_t>(toneSample(m, kToneBin, 16384, kToneAmplitude));
    testsupport::Mp3Recipe recipe;
    recipe.rate = kRate;
    recipe.channels = 2;
    recipe.kbps = 192;
    recipe.quality = 5;
    recipe.infoFrame = true;
    const std::vector<uint8_t> mp3 = testsupport::encodeMp3(recipe, samples);
    return !mp3.empty() && testsupport::writeFile(path.string(), mp3);
}

void writePlayList(const std::string& folder) {
    const fs::path list = fs::path(folder) / "PlayList";
    // A folder with a song's extension, so the scan must skip folders.
    fs::create_directories(list / "05_folder.mp3");
    gHaveTone = encodeTone(list / "01_tone.mp3");
    // A file still takes the tone's place when encoding fails, so the entries keep their order and
    // count.
    if (!gHaveTone) writeText(list / "01_tone.mp3", "no encoder");
    writeText(list / "02_empty.mp3", "");
    // Cut before the end of the first audio frame.
    writeText(list / "03_truncated.mp3", readFile(list / "01_tone.mp3").substr(0, 100));
    writeText(list / "04_text.mp3", "This is a shopping list, not a song.\n");
    writeText(list / "06_SHOUT.MP3", "LOUD TEXT");
    writeText(list / "07_gone.mp3", "removed after the scan");
    writeText(list / "readme.txt", "not listed");
}

}  // namespace

bool haveTone() { return gHaveTone; }

testsupport::KitSetup kitSetup() {
    testsupport::KitSetup setup = testsupport::KitSetup().inFolderOf(writePlayList);
    // The path is relative because the program runs inside the play list's folder; a failed
    // removal is ignored.
    setup.afterStart = [] {
        Music::getInstance();  // the scan, once, as at start-up
        std::error_code ignored;
        fs::remove("PlayList/07_gone.mp3", ignored);
    };
    return setup;
}

}  // namespace playlisttest
