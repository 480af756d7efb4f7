#include "WrapperTestSupport.h"
#include "DAE.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

size_t gRow = 0;

} // namespace

const ProductRow& BuildProduct()
{
    return kProducts[gRow];
}

namespace wrappertest {

void SetProductRow(size_t row)
{
    gRow = row < kNumProducts ? row : 0;
}

TempBundle::TempBundle(const std::string& product) : product_(product)
{
    char pattern[] = "/tmp/qeb-wrapper-XXXXXX";
    const char* made = mkdtemp(pattern);
    root_ = made ? made : "/tmp";
    folder_ = root_ / (product + ".dpm");
    std::filesystem::create_directories(folder_ / "Contents" / "x86_64-linux");
    std::filesystem::create_directories(Resources());
}

TempBundle::~TempBundle()
{
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

void TempBundle::PlaceHosted(const std::filesystem::path& sharedObject) const
{
    std::filesystem::create_symlink(sharedObject, HostedPath());
}

void TempBundle::PlaceHostedFolder(const std::filesystem::path& sharedObject) const
{
    const auto folder = HostedPath() / "Contents" / "x86_64-linux";
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink(sharedObject, folder / (product_ + ".so"));
}

void TempBundle::PlaceHostedText(const std::string& text) const
{
    std::ofstream(HostedPath()) << text;
}

void TempBundle::PlaceWrapper(const std::filesystem::path& module) const
{
    std::filesystem::create_symlink(module, folder_ / "Contents" / "x86_64-linux" / (product_ + ".so"));
}

void TempBundle::RemoveResources() const
{
    std::filesystem::remove_all(Resources());
}

MockVst::MockVst()
{
    handle_ = dlopen(QEB_MOCK_VST, RTLD_NOW | RTLD_LOCAL);
    if (!handle_)
        ADD_FAILURE() << "cannot load the mock plug-in: " << dlerror();
    else {
        state_ = reinterpret_cast<MockVstStateProc>(dlsym(handle_, "QebMockVstState"))();
        reinterpret_cast<MockVstResetProc>(dlsym(handle_, "QebMockVstReset"))();
        askHost_ = reinterpret_cast<MockVstAskHostProc>(dlsym(handle_, "QebMockVstAskHost"));
    }
}

MockVst::~MockVst()
{
    Release();
}

void MockVst::Release()
{
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
}

void CPluginWrapperStub::CopyOut(const std::string& text, char* out)
{
    const size_t length = std::min(text.size(), static_cast<size_t>(kTextSize - 1));
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

void ConfigureTwoPrograms(MockVstState& state)
{
    state.numParams = 3;
    state.numPrograms = 2;
    state.programNames = {"Init", "Lead"};
    state.programValues = {{0.0f, 0.5f, 1.0f}, {0.25f, 0.75f, 0.125f}};
    state.startProgram = 1;
}

std::filesystem::path Glowmere2Plugin()
{
#ifdef QEB_GLOWMERE2_SO
    if (std::filesystem::exists(QEB_GLOWMERE2_SO))
        return QEB_GLOWMERE2_SO;
#endif
    const char* path = std::getenv("QEB_GLOWMERE2_SO");
    return path && std::filesystem::exists(path) ? std::filesystem::path(path) : std::filesystem::path();
}

bool MockIsLoaded()
{
    void* handle = dlopen(QEB_MOCK_VST, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

std::filesystem::path BuildModule(const std::string& product)
{
    return std::filesystem::path(QEB_BUNDLES_DIR) / (product + ".dpm") / "Contents" / "x86_64-linux" /
           (product + ".so");
}

HostedMock::HostedMock(const std::string& product, bool hostsMock) : bundle(product)
{
    bundle.PlaceWrapper(BuildModule(product));
    if (hostsMock)
        bundle.PlaceHosted(QEB_MOCK_VST);
}

bool HostedMock::Open()
{
    const int32_t code = host.Open(bundle.Folder().string());
    EXPECT_EQ(code, kPlugInNoErr) << host.LoadError();
    return code == kPlugInNoErr;
}

dpl::Instance* HostedMock::Make(long type, dpl::Connections connections)
{
    if (!host.IsOpen() && !Open())
        return nullptr;
    int32_t code = 0;
    dpl::Instance* instance = host.Instantiate(type, connections, &code);
    EXPECT_NE(instance, nullptr) << "type " << type << " answered " << code;
    return instance;
}

std::vector<int64_t> HostedMock::ProcessSizes() const
{
    std::vector<int64_t> sizes;
    for (const auto& call : mock->calls)
        if (call.kind == MockCall::Process)
            sizes.push_back(call.value);
    return sizes;
}

int64_t HostedMock::AnnouncedBlockSize() const
{
    int64_t size = -1;
    for (const auto& call : mock->calls)
        if (call.kind == MockCall::Dispatch && call.opcode == effSetBlockSize)
            size = call.value;
    return size;
}

ProcessByHand::ProcessByHand()
{
    bundle.PlaceHosted(QEB_MOCK_VST);
    SetProductRow(1);
    SetPlugInBundleFolder(bundle.Folder().string());
    process = std::make_unique<CWrapperRTASProcess>();
    SetUpProcessFromType(process.get());
}

ProcessByHand::~ProcessByHand()
{
    process.reset();
    SetPlugInBundleFolder("");
}

} // namespace wrappertest
