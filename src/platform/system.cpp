// The kit's clock, sleep and random source, each replaceable so that frame
// pacing and gameplay can run deterministic under test.
#include "platform/system.h"

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "platform/detail/core.h"

namespace platform {
namespace {

std::function<int()>& clockSource() {
    static std::function<int()> source;
    return source;
}

std::function<void(int)>& sleepFunction() {
    static std::function<void(int)> sleeper;
    return sleeper;
}

std::mt19937& generator() {
    static std::mt19937 engine(5489u);
    return engine;
}

struct FixedSeed {
    bool enabled = false;
    uint32_t seed = 0;
};

FixedSeed& fixedSeed() {
    static FixedSeed fixed;
    return fixed;
}

constexpr int kClockMask = 0x7fffffff;

int realMilliseconds() {
    using namespace std::chrono;
    static const steady_clock::time_point origin = steady_clock::now();
    const auto ms = duration_cast<milliseconds>(steady_clock::now() - origin).count();
    return static_cast<int>(static_cast<uint64_t>(ms) & kClockMask);
}

}  // namespace

int millisecondCounter() {
    if (clockSource()) return clockSource()() & kClockMask;
    return realMilliseconds();
}

void sleepMilliseconds(int ms) {
    if (sleepFunction()) {
        sleepFunction()(ms < 0 ? 0 : ms);
        return;
    }
    if (ms <= 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

int randomInt(int max) {
    if (max <= 0) return 0;
    // Scale one 32-bit draw into the range by multiplication: the same seed
    // gives the same numbers on every standard library, which a replay needs.
    const uint64_t draw = generator()();
    return static_cast<int>((draw * (static_cast<uint64_t>(max) + 1)) >> 32);
}

void seedRandom(uint32_t seed) { generator().seed(seed); }

void setClockSource(std::function<int()> clock) { clockSource() = std::move(clock); }

void setSleepFunction(std::function<void(int ms)> sleeper) { sleepFunction() = std::move(sleeper); }

void setFixedRandomSeed(bool enabled, uint32_t seed) { fixedSeed() = {enabled, seed}; }

namespace detail {

void seedRandomAtStart() {
    if (fixedSeed().enabled) {
        seedRandom(fixedSeed().seed);
        return;
    }
    if (const char* env = std::getenv("GAME_RANDOM_SEED"); env && *env) {
        char* end = nullptr;
        const unsigned long value = std::strtoul(env, &end, 0);
        if (end && *end == '\0') {
            seedRandom(static_cast<uint32_t>(value));
            return;
        }
    }
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    seedRandom(static_cast<uint32_t>(now ^ (now >> 32)));
}

}  // namespace detail
}  // namespace platform
