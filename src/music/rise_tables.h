// The process-wide analysis tables: this and the previous analysed frame's
// magnitude spectrum, and for every spectrum entry its rise count and peak
// tracker. They live from program start to exit and are never cleared; a new
// game only re-arms the trackers.
#pragma once

#include <array>
#include <cstdint>

constexpr int spectrumSize = 16384;
// Five bands of equal width; the last four entries belong to no band.
constexpr int bandCount = 5;
constexpr int bandWidth = 3276;

// This analysed frame's magnitude spectrum; at the normal window transform
// bin k fills entries 2k and 2k+1.
extern std::array<float, spectrumSize> spectrum;
extern std::array<float, spectrumSize> prevSpectrum;
// Analysed frames in a row in which the entry rose; 0 when it did not rise in
// the last one.
extern std::array<int32_t, spectrumSize> riseCount;
// Length of the rising run the entry was in when it was last armed, followed
// to its end; 0 when it was not rising then.
extern std::array<int32_t, spectrumSize> risePeak;
// 1 while the entry's tracker still follows its run.
extern std::array<uint8_t, spectrumSize> risePeakActive;
// 1 asks the next analysis to restart the entry's tracker.
extern std::array<uint8_t, spectrumSize> risePeakArm;

// Puts every table back to its state at program start (all zero), as if a new
// process began; the game itself never calls it.
void resetRiseTables();
