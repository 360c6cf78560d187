// The ship the player steers: it moves by the arrows (slower with Shift),
// shows a 23-frame body animation that follows the direction pressed, and
// after a hit drops below the field, rises back and blinks while invincible.
#pragma once

#include <memory>

#include "app/image_element.h"
#include "app/task.h"
#include "collision/mover.h"

// State of the body animation. The end states (arrows released) are always
// the moving state plus 4.
struct PlayerAnim {
    enum : int {
        Stand = 0,
        Left = 1,
        Right = 2,
        Down = 3,
        Up = 4,
        LeftEnd = 5,
        RightEnd = 6,
        DownEnd = 7,
        UpEnd = 8,
    };
};

class Player : public Task, public Mover {
public:
    static constexpr float kStartX = 640.0f;
    static constexpr float kStartY = 768.0f;
    // Frames after a hit during which the ship cannot lose a life.
    static constexpr int kInvincibleFrames = 180;

    Player();
    ~Player() override;

    // Unless respawning: move, then animate; then the respawn step; then the
    // frame counters. Always true.
    bool update() override;
    void draw() override;

    void move();
    void animate();
    void updateRespawn();

    float getX() const override { return x; }
    float getY() const override { return y; }
    // The ship's hit shape is the smallest bullet's, never turned.
    std::shared_ptr<ImageBulletElementEx> getImageBulletElement() const override { return hitElement; }

    float x = kStartX;
    float y = kStartY;
    int width = 0;
    int height = 0;
    int respawning = 0;  // 1 from a hit until control returns
    int stock = 2;       // spare lives; -1 once the last is lost
    int framesSinceHit = 0;
    int animCount = 0;
    int invincibleTimer = 0;  // 0: can lose a life
    int bodyFrame = 0;        // 0..22
    int animState = PlayerAnim::Stand;
    std::shared_ptr<ImageBulletElementEx> hitElement;
};
