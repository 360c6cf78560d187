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
    using NameList = std::list<std::shared_ptr<std::string>>;

    // The n-th name, or "項目無し" outside the list.
    std::string getName(int n) const;
    // Decodes song n into softSoundHandle and makes soundHandle from it. A
    // song that cannot be read leaves -1 in the handles; nothing is reported.
    void load(int n);
    // Stops the song, frees its decoded samples and its playable sound. The
    // handles keep their old values until the next load.
    void release();

    // Appends the bare names of the plain files in `folder` whose names end
    // in ".mp3" (directories are skipped), in listing order. false when the
    // folder cannot be listed or nothing matches.
    static bool scanFolder(const char* folder, NameList& names);

    int soundHandle = 0;
    int softSoundHandle = 0;
    int count = 0;
    NameList names;

protected:
    Music();  // scans the play list
    ~Music() override = default;
};
