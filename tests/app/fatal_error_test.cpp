#include <gtest/gtest.h>

#include "app/looper.h"
#include "platform/kit.h"

// An unknown scene id ends the program with exit code 99 once the window is
// closed.
TEST(FatalErrorDeathTest, UnknownSceneEndsTheProgramWith99) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Looper looper;
            platform::requestWindowClose();
            looper.onSceneChanged(3, Parameter(), true);
        },
        ::testing::ExitedWithCode(99), "");
}
