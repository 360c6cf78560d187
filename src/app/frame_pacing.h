// The arithmetic of the Looper's frame pacing and frames-per-second meter,
// kept apart so that it can be checked number by number.
#pragma once

#include <string>

// Frames are timed over a sliding window of this many end-of-frame stamps.
constexpr int kPacingWindow = 120;

// T(n): the signed span, in ms, that n frames take at 60 frames a second,
// computed in single precision and truncated: -16 for 1, -999 for 60, -1999
// for 120.
int pacingSpan(int stamps);

// Milliseconds from `earlier` to `later` on the 31-bit millisecond counter,
// correct across one wrap of the counter.
int elapsedOnCounter(int earlier, int later);

// How long to sleep so that the frame ends |T(stamps)| ms after the oldest
// stamp; never negative (an overrun frame gets no wait).
int pacingWait(int oldestStamp, int stamps, int now);

// The frame rate measured over `stamps` end-of-frame stamps spread over
// spanMs, rounded to one decimal (halves upward); `previous` when the span is
// 0.
float measuredFps(int spanMs, int stamps, float previous);

// The meter's text: "60.0fps", or "09.9fps" below 10.
std::string fpsMeterText(float fps);
