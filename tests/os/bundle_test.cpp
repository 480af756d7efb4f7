/*
 * Checks how a bundle path leads to an executable, a resources folder and a loaded module, how a
 * resource map becomes the current one, and how standard error is captured. Bundles are real
 * folders under /tmp that TempFolder removes again, while a successful load uses the system's
 * libm. Create needs no more than something at the path; whether it holds loadable code shows
 * later, in LoadExecutable.
 */
#include "Bundle.h"
#include "ErrorSink.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using qeb::os::Bundle;

class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/qeb-bundle-XXXXXX";
        path_ = mkdtemp(pattern);
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// A shared object every Linux system has, with a symbol of known name.
const char* SystemLibrary()
{
    for (const char* path : {"/lib/x86_64-linux-gnu/libm.so.6", "/usr/lib/x86_64-linux-gnu/libm.so.6"})
        if (fs::exists(path))
            return path;
    // Callers skip their test on null.
    return nullptr;
}

TEST(Bundle, NothingAtThePathMakesNoBundle)
{
    EXPECT_EQ(Bundle::Create("/nonexistent/Qeb X.vst"), nullptr);
    EXPECT_EQ(Bundle::Create(""), nullptr);
}

TEST(Bundle, AFolderFindsItsExecutableAndResources)
{
    TempFolder temp;
    const fs::path folder = temp.Path() / "Qeb Thing.vst";
    fs::create_directories(folder / "Contents" / "x86_64-linux");
    std::ofstream(folder / "Contents" / "x86_64-linux" / "Qeb Thing.so") << "x";
    // The trailing slash has to be dropped, as Path shows. The object is found by the folder's own
    // name without .vst, and one byte of content will do because nothing is loaded here.
    auto bundle = Bundle::Create(folder.string() + "/");
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->Path(), folder.string());
    EXPECT_EQ(bundle->ExecutablePath(), (folder / "Contents" / "x86_64-linux" / "Qeb Thing.so").string());
    // Resources was not created; its path is reported all the same.
    EXPECT_EQ(bundle->ResourcesDirectory(), (folder / "Contents" / "Resources").string());
}

TEST(Bundle, AFlatFolderHoldingTheObjectAlsoWorks)
{
    TempFolder temp;
    const fs::path folder = temp.Path() / "Flat.vst";
    fs::create_directories(folder);
    std::ofstream(folder / "Flat.so") << "x";
    auto bundle = Bundle::Create(folder.string());
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->ExecutablePath(), (folder / "Flat.so").string());
}

TEST(Bundle, AFolderWithoutCodeFailsToLoadAndLooksNothingUp)
{
    TempFolder temp;
    fs::create_directories(temp.Path() / "Empty.vst");
    auto bundle = Bundle::Create((temp.Path() / "Empty.vst").string());
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->ExecutablePath(), "");
    EXPECT_FALSE(bundle->LoadExecutable());
    // On glibc a null handle makes dlsym search the whole process, so the malloc lookup below
    // would succeed if it were tried without a loaded module.
    EXPECT_FALSE(bundle->LoadError().empty());
    // Not even a symbol every process has.
    EXPECT_EQ(bundle->GetFunctionPointerForName("malloc"), nullptr);
}

TEST(Bundle, ABareObjectLoadsResolvesAndUnloads)
{
    const char* library = SystemLibrary();
    if (!library)
        GTEST_SKIP() << "no libm.so.6 in the usual places";
    auto bundle = Bundle::Create(library);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->ResourcesDirectory(), "");
    // libm exports cos, but a lookup does not load the module by itself and gives null until
    // LoadExecutable has run.
    EXPECT_EQ(bundle->GetFunctionPointerForName("cos"), nullptr);
    ASSERT_TRUE(bundle->LoadExecutable());
    EXPECT_TRUE(bundle->IsExecutableLoaded());
    EXPECT_NE(bundle->GetFunctionPointerForName("cos"), nullptr);
    EXPECT_EQ(bundle->GetFunctionPointerForName("no_such_symbol_here"), nullptr);
    bundle->UnloadExecutable();
    EXPECT_FALSE(bundle->IsExecutableLoaded());
}

TEST(Bundle, NotAnObjectFailsToLoad)
{
    TempFolder temp;
    const fs::path file = temp.Path() / "Text.vst";
    std::ofstream(file) << "hello";
    auto bundle = Bundle::Create(file.string());
    ASSERT_NE(bundle, nullptr);
    EXPECT_FALSE(bundle->LoadExecutable());
}

TEST(Bundle, TheFolderOfAModuleInsideABundle)
{
    EXPECT_EQ(qeb::os::ResourcesDirectoryOfBundleFolder("/a/Qeb X.dpm"), "/a/Qeb X.dpm/Contents/Resources");
    // An empty folder stays empty instead of turning into /Contents/Resources.
    EXPECT_EQ(qeb::os::ResourcesDirectoryOfBundleFolder(""), "");
    // The test program lives in no bundle.
    EXPECT_EQ(qeb::os::BundleFolderOfAddress(reinterpret_cast<const void*>(&SystemLibrary)), "");
    EXPECT_EQ(qeb::os::BundleFolderOfAddress(nullptr), "");
}

TEST(ResourceContext, MapsComeAndGoAndSwitchTheCurrentFile)
{
    TempFolder temp;
    fs::create_directories(temp.Path() / "R.vst" / "Contents" / "Resources");
    auto bundle = Bundle::Create((temp.Path() / "R.vst").string());
    ASSERT_NE(bundle, nullptr);
    const qeb::os::ResourceRef before = qeb::os::CurResFile();
    const qeb::os::ResourceRef ref = qeb::os::OpenBundleResourceMap(*bundle);
    ASSERT_GT(ref, 0);
    EXPECT_EQ(qeb::os::ResourceFolderOf(ref), bundle->ResourcesDirectory());
    qeb::os::UseResFile(ref);
    EXPECT_EQ(qeb::os::CurResFile(), ref);
    // An unknown ref is ignored and the current map stays as it was.
    qeb::os::UseResFile(12345); // not open
    EXPECT_EQ(qeb::os::CurResFile(), ref);
    // Closing the current map leaves 0 as current, so the test sets the earlier value again itself
    // at the end.
    qeb::os::CloseBundleResourceMap(ref);
    EXPECT_EQ(qeb::os::CurResFile(), 0);
    EXPECT_EQ(qeb::os::ResourceFolderOf(ref), "");
    qeb::os::UseResFile(before);
}

TEST(ResourceContext, ABareObjectHasNoMap)
{
    const char* library = SystemLibrary();
    if (!library)
        GTEST_SKIP() << "no libm.so.6 in the usual places";
    // Without a resources directory there is nothing to open, and the answer is -1 where a map
    // would give a positive ref.
    EXPECT_EQ(qeb::os::OpenBundleResourceMap(*Bundle::Create(library)), -1);
}

TEST(ErrorSink, CapturesTheExactBytesWrittenToStandardError)
{
    qeb::os::StandardErrorCapture capture;
    // The length is given because the text holds a zero byte, where a plain literal would end. It
    // is 4 + 1 + 3 = 8 bytes, and 13 with three.
    qeb::os::WriteStandardError(std::string_view("one\n\0two", 8));
    std::fputs("three", stderr);
    EXPECT_EQ(capture.Text(), std::string("one\n\0twothree", 13));
}

} // namespace
