// The cases of the display runs whose verdicts verdicts.cmake checks; each
// run picks some of them with --gtest_filter.
#include "../DisplayRun.h"

#include <gtest/gtest.h>

TEST(Fixture, Passes) { SUCCEED(); }

TEST(Fixture, Fails) { FAIL() << "the fixture's failure"; }

TEST(Fixture, SkipsWithoutExcuse) { GTEST_SKIP() << "a reason of the case's own"; }

TEST(Fixture, SkipsExcused) { QEB_EXCUSED_SKIP() << "the fixture's package is not installed"; }

// As a case whose connection to the display failed.
TEST(Fixture, FindsNoDisplay)
{
    QEB_NEED_X_DISPLAY(false);
    ADD_FAILURE() << "went on without a display";
}
