/*
 * Checks the asset tables Image, NewImage, NewImageBullet, Font and Sound as loaded from a working
 * folder where only some files exist. Missing files give handle -1, no size and no runs; the boss
 * and each bullet sheet keep their declared size with radius half the diagonal; a missing font
 * shows one message box. Handles that need the graphics kit are only checked when
 * apptest::kitStarted() is true.
 */
#include <gtest/gtest.h>

#include "app/font.h"
#include "app/image.h"
#include "app/new_image.h"
#include "app/new_image_bullet.h"
#include "app/sound.h"
#include "app_test_support.h"

// The working folder holds only the boss picture and the bullet sheets: every
// other file of the tables is missing.

TEST(TablesTest, MissingPicturesGiveMinusOneAndNoRuns) {
    const Image& image = Image::getInstance();
    // getInstance hands back the same object each time.
    EXPECT_EQ(&image, &Image::getInstance());
    for (int h : image.body) EXPECT_EQ(h, -1);
    EXPECT_EQ(image.title, -1);
    EXPECT_EQ(image.movie, -1);
    if (apptest::kitStarted()) {
        EXPECT_NE(image.boss, -1);
    }

    const NewImage& newImage = NewImage::getInstance();
    // Every body slot holds an element even when its picture is missing; only its size, runs and
    // handle are empty.
    for (const auto& element : newImage.body) {
        ASSERT_TRUE(element);
        EXPECT_FALSE(element->size);
        EXPECT_TRUE(element->lines.empty());
        EXPECT_EQ(element->handle, -1);
    }
    for (const auto* element : {&newImage.title, &newImage.hpRing, &newImage.hpRingBackSpell, &newImage.hitMark,
                                &newImage.stock, &newImage.magicCircle[0], &newImage.magicCircle[1],
                                &newImage.movie}) {
        ASSERT_TRUE(*element);
        EXPECT_FALSE((*element)->size);
        EXPECT_EQ((*element)->handle, -1);
    }
}

TEST(TablesTest, BossHasItsDeclaredSizeAndTheRunsOfItsPicture) {
    const auto& boss = NewImage::getInstance().boss;
    ASSERT_TRUE(boss && boss->size);
    EXPECT_EQ(boss->size->w, 300);
    EXPECT_EQ(boss->size->h, 300);
    // 300 x 300 gives radius sqrt(180000) / 2 = 212.13203.
    EXPECT_FLOAT_EQ(boss->size->radius, 212.13203f);
    ASSERT_EQ(boss->lines.size(), 1u);  // the 40 x 20 fixture has one run
    EXPECT_EQ(boss->lines[0]->x1, 5);
    EXPECT_EQ(boss->lines[0]->x2, 30);
    EXPECT_EQ(boss->lines[0]->y1, 10);
}

TEST(TablesTest, BulletSheetsInKindOrderWithTheirRadius) {
    // Each radius is half the diagonal of the sheet's declared frame size: 226.27417 matches 320 x
    // 320 and 120.14991 matches 12 x 240.
    const float radius[BulletKind::Count] = {
        11.313708f, 20.518284f, 26.870058f, 17.923449f, 45.254833f, 53.740116f, 22.627417f,
        38.183765f, 25.455845f, 32.206367f, 43.840622f, 76.367531f, 120.14991f, 21.260292f,
        24.041630f, 19.723083f, 14.142136f, 24.413111f, 226.27417f,
    };
    const auto& bullets = NewImageBullet::getInstance().bullets;
    ASSERT_EQ(bullets.size(), static_cast<std::size_t>(BulletKind::Count));
    for (int k = 0; k < BulletKind::Count; ++k) {
        ASSERT_TRUE(bullets[k] && bullets[k]->size) << k;
        EXPECT_FLOAT_EQ(bullets[k]->size->radius, radius[k]) << k;
        // Sheet k of the fixtures carries one run of k + 2 pixels.
        ASSERT_EQ(bullets[k]->lines.size(), 1u) << k;
        // Only the run's right end is checked: k + 1 for a run of k + 2 pixels starting at column
        // 0.
        EXPECT_EQ(bullets[k]->lines[0]->x2, k + 1) << k;
    }
    EXPECT_EQ(bullets[BulletKind::Moon]->size->w, 320);
    EXPECT_EQ(bullets[BulletKind::Laser]->size->h, 240);
}

TEST(TablesTest, MissingFontFileShowsOneMessageAndGoesOn) {
    const Font& font = Font::getInstance();
    // A second getInstance must not load again, which the single message below shows.
    Font::getInstance();
    ASSERT_EQ(font.handles.size(), 5u);
    EXPECT_EQ(font.handles[4], -1);
    ASSERT_EQ(apptest::messageBoxes().size(), 1u);
    EXPECT_EQ(apptest::messageBoxes()[0], "フォント読込失敗");
}

TEST(TablesTest, MissingSoundsAndEffectIndices) {
    const Sound& sound = Sound::getInstance();
    EXPECT_EQ(sound.shot, -1);
    EXPECT_EQ(sound.death, -1);
    // getEffect(i) returns effect[i] for 0–5 and -1 for indices outside that range.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(sound.getEffect(i), sound.effect[i]);
    EXPECT_EQ(sound.getEffect(-1), -1);
    EXPECT_EQ(sound.getEffect(6), -1);
}
