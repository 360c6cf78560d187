// Shared set-up of the application tests: every test program runs in a
// temporary working folder holding only the fixtures written here, with the
// kit started on the offscreen driver and message boxes counted instead of
// shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace apptest {

// Pixels as 0xAARRGGBB, row by row. Creates the folders on the path.
void writePng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);

// The temporary working folder of this test program.
const std::string& workDir();
// Whether kitStart succeeded in the set-up.
bool kitStarted();
// Texts of the message boxes shown so far in this process.
const std::vector<std::string>& messageBoxes();

// Sets the keys that are down (all others up) and the pad bits for the
// following frames.
void holdKeys(std::initializer_list<int> keys, int padBits = 0);

}  // namespace apptest
