// The play list: the songs of the PlayList folder, listed once at start, and
// the song of the running game.
#pragma once

#include <list>
#include <memory>
#include <string>

#include "app/singleton.h"

class Music : public Singleton<Music> {
    friend class Singleton<Music>;

public:
    // The n-th name, or "項目無し" outside the list.
    std::string getName(int n) const;
    // Decodes song n into softSoundHandle and makes soundHandle from it.
    void load(int n);

    int soundHandle = 0;
    int softSoundHandle = 0;
    int count = 0;
    std::list<std::shared_ptr<std::string>> names;

protected:
    Music();  // scans the play list
    ~Music() override = default;
};
