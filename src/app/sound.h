// The game's sound effects, loaded once at start-up.
#pragma once

#include "app/singleton.h"

class Sound : public Singleton<Sound> {
    friend class Singleton<Sound>;

public:
    static constexpr int kEffectCount = 6;

    // effect[index] for 0..5 (the five band drums, then the boss hit), else
    // -1.
    int getEffect(int index) const;

    int shot = -1;
    int death = -1;
    // One copy of the drum per music band, so that a band's drum is held back
    // only by its own copy; the last is the boss-hit sound.
    int effect[kEffectCount] = {-1, -1, -1, -1, -1, -1};

protected:
    Sound();
    ~Sound() override = default;
};
