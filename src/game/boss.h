// The single enemy of a game.
#pragma once

// What the boss is doing: gliding in and waiting, or fighting.
struct BossState {
    enum : int {
        Intro = 1,
        Fighting = 2,
    };
};

class Boss {
public:
    virtual ~Boss() = default;

    int state = BossState::Intro;
};
