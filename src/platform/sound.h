// Sounds: effects and songs loaded by path, songs decoded whole into memory
// (a "soft sound") for the music analysis, playback on the audio device with
// a mixer of our own, volume, and the play cursor.
//
// The device: our own stream where a PipeWire daemon answers, else SDL's
// PulseAudio, ALSA, then SDL's own order; a driver named in SDL_AUDIODRIVER
// comes first, and the usual ones follow should it open nothing. Without an
// audio device everything still works: sounds "play" against the clock and
// their positions advance. A device that takes no sound for a second (its
// server gone, or a stream that never started) hands over to the clock, and
// says so once on stderr.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The PCM wave format as the analysis reads it.
struct WaveFormat {
    uint16_t formatTag = 1;  // 1 = integer PCM
    uint16_t channels = 0;
    uint32_t samplesPerSecond = 0;
    uint32_t bytesPerSecond = 0;
    uint16_t blockAlign = 0;  // bytes per sample frame
    uint16_t bitsPerSample = 0;
};

enum class PlayMode : int {
    Background = 1,  // returns at once; plays once
    Loop = 3,        // returns at once; plays again from the start at the end
};

// Loads a WAV or MP3 file with `buffers` playback buffers (overlapping plays).
// MP3 is decoded to 16-bit PCM at the file's own rate and channel count.
// Returns a sound handle or -1.
int loadSound(const char* path, int buffers = 3);
int deleteSound(int sound);

// Decodes a file whole into a soft sound. Returns a handle or -1.
int loadSoftSound(const char* path);
// A soft sound made from PCM in memory (copied); -1 on a bad format.
int makeSoftSound(const WaveFormat& format, const void* samples, std::size_t bytes);
// A playable sound that shares the soft sound's samples (no copy); -1 for a
// bad handle. The samples stay alive while either handle uses them.
int makeSoundFromSoftSound(int softSound, int buffers = 3);
int deleteSoftSound(int softSound);

// What the spectrum reads of a soft sound. The view stays valid until the
// soft sound is deleted.
struct SoftSoundView {
    WaveFormat format;
    int32_t frames = 0;  // length in sample frames
    const uint8_t* data = nullptr;
    std::size_t bytes = 0;  // bytes of sample data (frames * blockAlign)
};
// true and the view for a live soft sound; false otherwise.
bool softSoundView(int softSound, SoftSoundView* view);

// fromStart: plays from the start in a free buffer (or restarts the one
// started longest ago). Otherwise the most recently started buffer carries
// on from where it was stopped (nothing changes while it still plays).
// 0 on success; a sound of no frames "plays" silently.
int playSound(int sound, PlayMode mode, bool fromStart = true);
// Stops every playing buffer of the sound. 0 on success.
int stopSound(int sound);
// 1 playing, 0 not playing, -1 bad handle.
int isSoundPlaying(int sound);
// 0..255 on a logarithmic scale: 255 is full level, every step down takes
// off an equal number of decibels (40/255 dB each), 0 is silence. Clamped into
// range; stays on the handle and reaches buffers already playing. 0 on
// success.
int setSoundVolume(int sound, int volume);
// Byte offset of the play cursor of the most recently started buffer, as
// heard (what the device, and where it can be asked the desktop sound
// server, still hold unplayed is accounted for); whole sample frames. It
// never goes back while the buffer plays. A loop
// reads 0 again when it restarts; a stopped buffer stays where it stopped;
// one that played to its end reads 0. -1 for a bad handle.
int64_t soundPlayCursorBytes(int sound);
// The wave format of a sound or a soft sound; 0 on success.
int soundWaveFormat(int sound, WaveFormat* format);

// ---- Hooks for tests and headless runs ----

// What a playable sound plays from (format, frames and the very samples,
// shared with the soft sound it was made from); false for a bad handle.
bool soundSampleView(int sound, SoftSoundView* view);
// Set before kitStart: false keeps the audio device closed, so sounds run on
// the kit's clock (the default is true). The dummy driver never opens a
// device either: sounds that nobody hears keep the kit's time.
void setAudioDeviceAllowed(bool allowed);
// true while sounds play on an audio device (never on SDL's dummy driver,
// nor once a device has been given up for the clock).
bool audioDeviceOpen();
// The rate, in frames per second, at which the mixer renders.
int soundMixRate();
// The output behind the device: "pipewire stream" for our own, else SDL's
// driver ("pipewire", "pulseaudio", "alsa", ...); "" while sounds run on the
// kit's clock from the start.
const char* soundDriverName();
// Milliseconds that the play cursor holds back, beyond the device's own
// buffer, for what the desktop sound server said it still holds of our
// sound; 0 where no server could be asked.
double soundServerLatencyMs();
// Frames the device took in its latest buffer (on our PipeWire stream, the
// graph's period); 0 on the kit's clock.
int soundDevicePeriodFrames();
// Without a device: renders `frames` frames of everything playing into
// `stereo` (interleaved left/right) and advances the sounds by as much.
// 0 on success, -1 when a device renders instead or the sound system is not
// running.
int mixSoundFrames(float* stereo, int frames);

}  // namespace platform
