// Where a playing sound is, and the magnitude spectrum of a decoded sound at
// a given sample frame: the two measurements the music analysis takes of the
// song on every frame in which the boss fights.
#pragma once

#include <cstdint>

#include "platform/sound.h"

// The sample frame the sound is playing now, or -1 (bad handle, or no running
// kit).
int getSoundPlayFrame(int soundHandle);

// Magnitude spectrum of `windowSize` frames of the soft sound from frame
// `position`, spread over `outputLength` floats. channel < 0 takes the mean
// of the first two channels, 0 or 1 that channel alone. windowSize is a power
// of two from 256 to 16384; it is halved near the end of the sound as long as
// at least 256 frames remain. 0 on success; -1 on failure. A bad handle
// leaves the output untouched; every later failure leaves it all zero. PCM
// other than 8 or 16 bits gives an all-zero spectrum and 0.
int getSoftSoundSpectrum(int softSoundHandle, int channel, int position, int windowSize, float* output,
                         int outputLength);

// The same on samples already in hand (what the soft sound handle names).
int getPcmSpectrum(const platform::SoftSoundView& pcm, int channel, int position, int windowSize, float* output,
                   int outputLength);

// T[k] is k with its n bits reversed, 2^n entries, for n = 8..14; built on
// first use and never changed. nullptr for any other n.
const int32_t* bitReverseTable(int n);
