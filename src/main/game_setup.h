// Wires the game into the frame: which tables load at start and which scene
// answers to each id. The program calls it once before the first Looper.
#pragma once

void registerGameWithLooper();
