/*
 * Pacing stretches each window of end-of-frame stamps to about 16.67 ms per frame after its oldest
 * stamp. The meter turns a window's span into frames a second, rounded to tenths, and formats it
 * as text.
 */
#include "app/frame_pacing.h"

#include <cstdint>
#include <cstdio>

int pacingSpan(int stamps) {
    const float frameMs = -16.666666f;
    const float span = static_cast<float>(stamps) * frameMs;
    return static_cast<int>(span);
}

int elapsedOnCounter(int earlier, int later) {
    // The counter is 31 bits wide, so the difference modulo 2^31 is the true
    // elapsed time even when the counter wrapped in between.
    const uint32_t diff = static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier);
    return static_cast<int>(diff & 0x7FFFFFFFu);
}

int pacingWait(int oldestStamp, int stamps, int now) {
    if (stamps <= 0) return 0;
    const int target = -pacingSpan(stamps);
    // Example: oldest stamp 1000, 60 stamps, now 1900: the target is 999 and 900 ms have elapsed,
    // so the wait is 99 ms.
    const int wait = target - elapsedOnCounter(oldestStamp, now);
    return wait > 0 ? wait : 0;
}

float measuredFps(int spanMs, int stamps, float previous) {
    if (stamps < 2) return previous;
    const float average = static_cast<float>(spanMs) / static_cast<float>(stamps - 1);
    if (average == 0.0f) return previous;
    const float raw = 1000.0f / average;
    // Example: 120 stamps over 1990 ms average 16.72 ms, a raw rate of 59.799 and 598.49 once the
    // half is added; truncation gives 598, so 59.8.
    const float tenths = 10.0f * raw + 0.5f;
    return static_cast<float>(static_cast<int>(tenths)) * 0.1f;
}

std::string fpsMeterText(float fps) {
    char text[64];
    std::snprintf(text, sizeof text, "%04.1ffps", static_cast<double>(fps));
    return text;
}
