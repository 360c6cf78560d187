// The single enemy of a game. Ten phases, each an entry (glide to the post,
// wait, no HP) and a fight of 1800 HP in which the phase's bullet pattern
// runs; a ring around it shows the HP left while it fights.
#pragma once

#include <memory>

#include "app/image_element.h"
#include "app/task.h"
#include "collision/mover.h"

// What the boss is doing: gliding in and waiting, or fighting.
struct BossState {
    enum : int {
        Intro = 1,
        Fighting = 2,
    };
};

class Boss : public Task, public Mover {
public:
    static constexpr int kLastPhase = 9;
    static constexpr int kFightHp = 1800;
    static constexpr float kPostX = 640.0f;
    static constexpr float kPostY = 200.0f;
    // Updates of an entry before the fight starts, counting the first.
    static constexpr int kIntroUpdates = 141;

    // The game makes its boss above the top edge, at its start position.
    static constexpr float kStartX = 640.0f;
    static constexpr float kStartY = -100.0f;

    explicit Boss(float x = kStartX, float y = kStartY);
    ~Boss() override;

    // Glide, phase change, entry timer, frame counter. Always true.
    bool update() override;
    // The HP ring while HP is left, then the boss.
    void draw() override;

    // Starts phase 0 (advance false: HP cleared) or the next phase: entry
    // state, the phase's pattern and a fresh glide to the post.
    void nextPhase(bool advance);

    float getX() const override { return x; }
    float getY() const override { return y; }
    std::shared_ptr<ImageElementEx> getImageElement() const override { return element; }

    float x = 0.0f;
    float y = 0.0f;
    int width = 0;
    int height = 0;
    int state = BossState::Intro;
    int phase = 0;    // 0..9; 10 once the last fight is won
    int pattern = 0;  // index into the pattern table
    int maxHp = 0;
    int hp = 0;  // may go below 0
    int stateTimer = 0;
    int frame = 0;
    int gliding = 0;
    int glideT = 0;
    int glideDuration = 60;
    float glideAx = 0.0f;
    float glideVx = 0.0f;
    float glideAy = 0.0f;
    float glideVy = 0.0f;
    float glideStartX = 0.0f;
    float glideStartY = 0.0f;
    std::shared_ptr<ImageElementEx> element;
};

// The pattern of a new phase; `random` is a draw of 0..2 (used by phases 1
// to 8 only). Phases past the last keep `current`.
int patternForPhase(int phase, int random, int current);
