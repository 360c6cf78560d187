// The per-frame analysis of the song: its spectrum at the playing position,
// compared with the previous analysed frame's, becomes rise counts and peak
// lengths in the process-wide tables.
#pragma once

#include "app/task.h"
#include "music/rise_tables.h"

class SoundWave : public Task {
public:
    // Arms the tracker of every entry.
    SoundWave();
    ~SoundWave() override = default;

    // One analysis of the loaded song. Always true.
    bool update() override;
    void draw() override {}
};

// Compares `spectrum` with `prevSpectrum`, entry by entry, into the rise
// counts, keeps `spectrum` as the new previous one, then runs the trackers.
void updateRiseTables();
