// Inner paths the archive fuzz target looks up; the seed archives hold
// members under these names, so mutations start from archives that work.
#pragma once

namespace fuzz {

inline constexpr const char* kInnerPaths[] = {
    "A.TXT", "DIR/B.TXT", "DIR/SUB/C.BIN", "DIR", "a.txt", "dir\\b.txt", "/A.TXT", "DIR//A.TXT",
    "A.TXT/B/D", "", "/", "NONE", "DIR/SUB/", "EMPTY",
};

}  // namespace fuzz
