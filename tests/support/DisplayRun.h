// What a case of a display test program does when it cannot run here. A run
// of such a program passes only when every case passed: a case that skipped
// on a working display would hide a fault, unless its skip is excused, made
// for a want the run was told of or the machine lacks (the build declared the
// display missing, a third-party package is not installed, the reference
// picture is being written anew). The programs' own main
// (display_run_main.cpp) reports a run whose skips are all excused as
// skipped, and any other run with a skip as failed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace qeb::testing {

// The test property that marks the running case's skip as excused.
inline constexpr const char* kExcusedSkip = "qeb_excused_skip";

// Marks the running case's skip as excused; streams in as nothing.
inline const char* ExcusedSkipMark()
{
    ::testing::Test::RecordProperty(kExcusedSkip, "1");
    return "";
}

inline const char* DisplayName()
{
    const char* display = std::getenv("DISPLAY");
    return display ? display : "(not set)";
}

} // namespace qeb::testing

// Skips the running case, excused; the reason streams in as with GTEST_SKIP().
#define QEB_EXCUSED_SKIP() GTEST_SKIP() << ::qeb::testing::ExcusedSkipMark()

// For a case that needs the X display, once it has tried it: a display that
// does not answer fails the case, unless the build declared none (then
// QEB_NO_X_DISPLAY in the environment says why, and the case skips, excused).
#define QEB_NEED_X_DISPLAY(answered)                                                              \
    do {                                                                                          \
        if (!(answered)) {                                                                        \
            if (const char* qebWhy = std::getenv("QEB_NO_X_DISPLAY")) {                           \
                QEB_EXCUSED_SKIP() << "no X display: " << qebWhy;                                 \
            } else {                                                                              \
                FAIL() << "no X display answers (DISPLAY=" << ::qeb::testing::DisplayName()       \
                       << "); only a build without xvfb-run may run these tests without one";     \
            }                                                                                     \
        }                                                                                         \
    } while (0)
