// The outputs the sound module can play through, beside SDL's devices: the
// name our own PipeWire stream goes by, and a stand-in device that takes
// sound only when asked, for checking what the sound module does when a
// device stops. Only src/platform (and its tests) includes this.
#pragma once

namespace platform::detail {

// What soundDriverName says while our own PipeWire stream plays.
inline constexpr const char* kPipeWireOutputName = "pipewire stream";

// Starts the sound system on a stand-in device of `rate` that holds
// `bufferFrames` and takes sound only through standInDeviceTakes. false when
// the sound system already runs. endAudio ends it.
bool startAudioOnStandIn(int rate, int bufferFrames);
// The stand-in device takes `frames` frames, as a device's callback would.
// false when the stand-in is not what plays.
bool standInDeviceTakes(int frames);

}  // namespace platform::detail
