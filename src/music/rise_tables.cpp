#include "music/rise_tables.h"

std::array<float, spectrumSize> spectrum{};
std::array<float, spectrumSize> prevSpectrum{};
std::array<int32_t, spectrumSize> riseCount{};
std::array<int32_t, spectrumSize> risePeak{};
std::array<uint8_t, spectrumSize> risePeakActive{};
std::array<uint8_t, spectrumSize> risePeakArm{};
