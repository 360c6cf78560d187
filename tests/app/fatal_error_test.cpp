#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "app/looper.h"
#include "platform/kit.h"
#include "platform/system.h"

// An unknown scene id shows the three-line report on the console, keeps the
// window alive until it is closed, then ends the program with exit code 99.
TEST(FatalErrorDeathTest, UnknownSceneShowsTheReportAndEndsWith99) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Looper looper;
            // The report's wait sleeps between frames: there, write out the
            // console's last three lines and close the window. (The first
            // line may follow earlier console text, such as the play list's
            // "nothing found", so only its end is matched.)
            platform::setSleepFunction([](int) {
                const std::vector<std::string> lines = platform::consoleLines();
                for (std::size_t i = lines.size() >= 3 ? lines.size() - 3 : 0; i < lines.size(); ++i)
                    std::fprintf(stderr, "[%s]", lines[i].c_str());
                platform::requestWindowClose();
            });
            looper.onSceneChanged(3, Parameter(), true);
        },
        ::testing::ExitedWithCode(99),
        "異常が発生しました。\\]\\[あるはずのないシーンが呼ばれました\\]\\[Looper::onSceneChanged\\(73\\)\\]");
}
