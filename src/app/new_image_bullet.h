// The nineteen bullet sheets, each with eight colour frames and a hit shape,
// indexed by BulletKind. Loaded once at start-up.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/image_element.h"
#include "app/singleton.h"

// Index of a bullet sheet in NewImageBullet::bullets.
namespace BulletKind {
constexpr int Small = 0;
constexpr int Barrier = 1;
constexpr int SparkSmall = 2;
constexpr int Kome = 3;
constexpr int Umaibo = 4;
constexpr int SparkBig = 5;
constexpr int Kodama = 6;
constexpr int Yosei = 7;
constexpr int Ring = 8;
constexpr int Ame = 9;
constexpr int Tama = 10;
constexpr int Odama = 11;
constexpr int Laser = 12;
constexpr int Ofuda = 13;
constexpr int Star = 14;
constexpr int Rain = 15;
constexpr int Rainbow = 16;
constexpr int Bkumaibo = 17;
constexpr int Moon = 18;
constexpr int Count = 19;
}  // namespace BulletKind

class NewImageBullet : public Singleton<NewImageBullet> {
    friend class Singleton<NewImageBullet>;

public:
    std::vector<std::shared_ptr<ImageBulletElementEx>> bullets;  // BulletKind::Count entries

    // The sheets' files, in BulletKind order, without loading them.
    static std::vector<std::string> pictureFiles();

protected:
    NewImageBullet();
    ~NewImageBullet() override = default;
};
