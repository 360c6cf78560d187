#include "game/shot.h"

#include "game/bullet.h"

bool Shot::update() {
    // Erasing while walking: take the iterator erase returns, so the
    // survivors keep their order.
    for (auto it = bullets.begin(); it != bullets.end();) {
        if ((*it)->update()) {
            ++it;
        } else {
            it = bullets.erase(it);
        }
    }
    ++frame;
    return true;
}

void Shot::draw() {
    for (const auto& bullet : bullets) bullet->draw();
}
