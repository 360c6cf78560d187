// The parts of the stand-in tool; each writes its own files under the root.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace standins {

class Canvas;

bool makePictures(const std::string& root, std::string& error);
bool makeBulletSheets(const std::string& root, std::string& error);
bool makeFont(const std::string& root, std::string& error);
bool makeSoundEffects(const std::string& root, std::string& error);
bool makeDemoSongs(const std::string& root, std::string& error);
bool makeMovie(const std::string& root, std::string& error);

// Encodes and writes a picture (see Canvas::toRgba8 for `alphaFloor`).
bool writePng(const std::string& path, const Canvas& canvas, int alphaFloor, std::string& error);

// MP3 of 16-bit PCM (interleaved when stereo) at `rate`, constant bit rate.
bool encodeMp3(const std::vector<int16_t>& pcm, int channels, int rate, int kbps, std::vector<uint8_t>& out,
               std::string& error);

}  // namespace standins

namespace standins {
// The source font renamed to the game's face name (see font.cpp).
bool renameFont(const std::vector<uint8_t>& src, std::vector<uint8_t>& out, std::string& error);
}  // namespace standins
