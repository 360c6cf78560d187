// Writing the generated files safely.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace standins {

// Writes `bytes` to `path` through a temporary file in the same folder that is
// renamed over `path` once complete; creates missing folders. False with a
// reason in `error` when anything fails (the temporary file is removed).
bool writeFileAtomic(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error);

// A small deterministic random source, so every run makes the same data.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
    uint64_t next() {
        // splitmix64
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }

private:
    uint64_t state_;
};

}  // namespace standins
