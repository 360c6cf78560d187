// Placeholder until the sound module lands: every sound operation fails.
#include "platform/sound.h"

#include "platform/detail/modules.h"

namespace platform {
int loadSound(const char*, int) { return -1; }
int deleteSound(int) { return -1; }
int loadSoftSound(const char*) { return -1; }
int makeSoftSound(const WaveFormat&, const void*, std::size_t) { return -1; }
int makeSoundFromSoftSound(int, int) { return -1; }
int deleteSoftSound(int) { return -1; }
bool softSoundView(int, SoftSoundView*) { return false; }
int playSound(int, PlayMode, bool) { return -1; }
int stopSound(int) { return -1; }
int isSoundPlaying(int) { return -1; }
int setSoundVolume(int, int) { return -1; }
int64_t soundPlayCursorBytes(int) { return -1; }
int soundWaveFormat(int, WaveFormat*) { return -1; }
namespace detail {
bool startAudio() { return false; }
void endAudio() {}
int releaseSoundHandle(int) { return -1; }
}  // namespace detail
}  // namespace platform
