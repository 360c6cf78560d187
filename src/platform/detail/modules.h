// Start and end steps of the platform's modules, called by kitStart and
// kitEnd in this order: files, audio, text on the way up; the reverse on the
// way down. Only src/platform includes this.
#pragma once

namespace platform::detail {

void startFiles();
void endFiles();
// false when no audio device could be opened; sounds then run on a clock.
bool startAudio();
void endAudio();
void startText();
void endText();
// Frees every graph and picture in memory (called by kitEnd before the
// renderer goes).
void endGraphics();
// Generic release by kind, used by releaseHandle; 0 on success.
int releaseSoundHandle(int handle);
int releaseFontHandle(int handle);

}  // namespace platform::detail
