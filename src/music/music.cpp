// Placeholder until the play list lands.
#include "music/music.h"

Music::Music() = default;
std::string Music::getName(int n) const {
    if (n < 0 || n >= count) return "項目無し";
    auto it = names.begin();
    std::advance(it, n);
    return **it;
}
void Music::load(int) { soundHandle = -1; softSoundHandle = -1; }
