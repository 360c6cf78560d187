// Stand-in data for the game: pictures, sound effects, the HUD font, the
// background movie and a few demo songs, all made by this tool so that the
// game can be played and tested from a fresh clone. The data is generated
// on each machine by the set-up script and never committed.
#pragma once

#include <string>

namespace standins {

// Writes every data file under `root`: `root`/dat/... and `root`/PlayList/...,
// and last the marker `root`/dat/.complete. Each file is written under a
// temporary name and renamed into place, and the marker is removed first, so
// an interrupted run leaves no marker and is simply made again. Existing files
// are overwritten. On failure returns false with a readable reason in `error`.
bool makeStandins(const std::string& root, std::string& error);

// Font the HUD's face is made from (a freely licensed Debian font).
inline constexpr const char* kFontSource = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Name the game asks the face by.
inline constexpr const char* kFontFaceName = "MID-CHILDA_Regular";

}  // namespace standins
