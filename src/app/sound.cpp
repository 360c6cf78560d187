/*
 * Loads the shot, death and six effect sounds, each with three play buffers. Slots 0 to 4 load the
 * same drum file separately and slot 5 the hit sound; getEffect bounds-checks the index.
 */
#include "app/sound.h"

#include "platform/sound.h"

namespace {
constexpr int kPlayBuffers = 3;
}

Sound::Sound() {
    shot = platform::loadSound("dat/sound/cshot.wav", kPlayBuffers);
    death = platform::loadSound("dat/sound/cdeath.wav", kPlayBuffers);
    for (int band = 0; band < 5; ++band) effect[band] = platform::loadSound("dat/sound/taikofuti.mp3", kPlayBuffers);
    effect[5] = platform::loadSound("dat/sound/hit.wav", kPlayBuffers);
}

int Sound::getEffect(int index) const {
    if (index < 0 || index >= kEffectCount) return -1;
    return effect[index];
}
