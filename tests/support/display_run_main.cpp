// The main of the display test programs: GoogleTest's run, and a verdict on
// its skips for ctest. GoogleTest passes a run in which cases skipped, and
// ctest can only take a pattern in the output for a skipped run, whatever
// else failed: so the verdict is the exit code, 0 when every case that ran
// passed, QEB_SKIPPED_EXIT (ctest's SKIP_RETURN_CODE) when cases skipped and
// each skip was excused (DisplayRun.h), and 1 when a case failed or skipped
// without an excuse.
#include "DisplayRun.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

bool Excused(const ::testing::TestResult& result)
{
    for (int i = 0; i < result.test_property_count(); ++i)
        if (std::strcmp(result.GetTestProperty(i).key(), qeb::testing::kExcusedSkip) == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (RUN_ALL_TESTS() != 0)
        return 1;

    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    std::vector<std::string> unexcused;
    int excused = 0;
    for (int s = 0; s < run.total_test_suite_count(); ++s) {
        const ::testing::TestSuite& suite = *run.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(t);
            if (!test.result()->Skipped())
                continue;
            if (Excused(*test.result()))
                ++excused;
            else
                unexcused.push_back(std::string(suite.name()) + "." + test.name());
        }
    }
    if (!unexcused.empty()) {
        std::cout << "[  FAILED  ] " << unexcused.size()
                  << (unexcused.size() == 1 ? " test" : " tests")
                  << " skipped where nothing excuses a skip, so this run fails:\n";
        for (const std::string& name : unexcused)
            std::cout << "[  FAILED  ] " << name << "\n";
        return 1;
    }
    if (excused > 0) {
        std::cout << excused << (excused == 1 ? " test" : " tests")
                  << " skipped for a want this run was told of or this machine lacks: the run counts as skipped\n";
        return QEB_SKIPPED_EXIT;
    }
    return 0;
}
