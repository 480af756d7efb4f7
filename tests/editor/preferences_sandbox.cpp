// No editor test may read or write the preferences of the user running it:
// the editor reads its defaults when an effect is made and writes them when
// buttons are pressed. Every test of this folder starts with its own empty
// preference folder.
#include "../os/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class PreferenceSandbox : public ::testing::Environment
{
public:
    void SetUp() override
    {
        folder = std::make_unique<qeb::os::testing::TemporaryFolder>();
        config = std::make_unique<qeb::os::testing::ScopedEnvironment>("XDG_CONFIG_HOME");
        config->Set(folder->Path());
    }
    void TearDown() override
    {
        config.reset();
        folder.reset();
    }

private:
    std::unique_ptr<qeb::os::testing::TemporaryFolder> folder;
    std::unique_ptr<qeb::os::testing::ScopedEnvironment> config;
};

[[maybe_unused]] ::testing::Environment* const sandbox = ::testing::AddGlobalTestEnvironment(new PreferenceSandbox);

} // namespace
