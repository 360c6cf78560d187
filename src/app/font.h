// The font handles the game draws text with, among them the private face of
// the data folder. Loaded once at start-up.
#pragma once

#include <vector>

#include "app/singleton.h"

class Font : public Singleton<Font> {
    friend class Singleton<Font>;

public:
    // Sizes 12, 16, 32 and 64 of the default face, then the private face at
    // 72; -1 for a font that could not be made.
    std::vector<int> handles;

protected:
    Font();
    ~Font() override = default;

private:
    // Registers the face in the font file; false when the file cannot be
    // read or the face is refused.
    static bool registerPrivateFont(const char* path);
};
