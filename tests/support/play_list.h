// A play-list folder made for the music tests: one real song, a stereo MP3
// of a tone known to the bin, and several broken ones; the program runs in
// it and the play list is scanned once, as at start-up.
#pragma once

#include "support/headless_kit.h"

namespace playlisttest {

constexpr int kRate = 44100;
constexpr int kToneSeconds = 3;
// The tone falls exactly on bin 372 of a 16384-frame window.
constexpr int kToneBin = 372;
constexpr double kToneAmplitude = 0.5;

// The play list's entries in order; "05_folder.mp3" is a folder and
// "readme.txt" no song, so neither is listed.
enum Song { Tone = 0, Empty = 1, Truncated = 2, Text = 3, Shout = 4, Gone = 5, SongCount = 6 };

// Whether the tone song could be encoded.
bool haveTone();

// The kit in the play list's folder; "07_gone.mp3" is removed after the scan.
testsupport::KitSetup kitSetup();

}  // namespace playlisttest
