#include "Bundle.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

namespace qeb::os {

namespace {

constexpr const char* kExecutableFolder = "/Contents/x86_64-linux/";
constexpr const char* kResourcesFolder = "/Contents/Resources";

bool IsDirectory(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string StripTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string BaseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Stem(const std::string& fileName)
{
    const auto dot = fileName.rfind('.');
    return dot == std::string::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

} // namespace

std::unique_ptr<Bundle> Bundle::Create(const std::string& rawPath)
{
    if (rawPath.empty())
        return nullptr;
    const std::string path = StripTrailingSlashes(rawPath);
    if (IsRegularFile(path))
        return std::unique_ptr<Bundle>(new Bundle(path, path, false));
    if (!IsDirectory(path))
        return nullptr;
    const std::string stem = Stem(BaseName(path));
    std::string executable;
    for (const std::string& candidate : {path + kExecutableFolder + stem + ".so", path + "/" + stem + ".so"})
        if (IsRegularFile(candidate)) {
            executable = candidate;
            break;
        }
    return std::unique_ptr<Bundle>(new Bundle(path, executable, true));
}

Bundle::Bundle(std::string path, std::string executablePath, bool isFolder)
    : path_(std::move(path)), executablePath_(std::move(executablePath)), isFolder_(isFolder)
{
}

Bundle::~Bundle()
{
    UnloadExecutable();
}

std::string Bundle::ResourcesDirectory() const
{
    return isFolder_ ? path_ + kResourcesFolder : std::string();
}

bool Bundle::LoadExecutable()
{
    if (handle_)
        return true;
    loadError_.clear();
    if (executablePath_.empty()) {
        loadError_ = "no executable in " + path_;
        return false;
    }
    handle_ = dlopen(executablePath_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* error = dlerror();
        loadError_ = error ? error : "dlopen failed";
    }
    return handle_ != nullptr;
}

void Bundle::UnloadExecutable()
{
    if (handle_) {
        dlclose(handle_);
        handle_ = nullptr;
    }
}

void* Bundle::GetFunctionPointerForName(const char* name) const
{
    if (!handle_ || !name)
        return nullptr;
    return dlsym(handle_, name);
}

std::string ResourcesDirectoryOfBundleFolder(const std::string& folder)
{
    return folder.empty() ? std::string() : StripTrailingSlashes(folder) + kResourcesFolder;
}

std::string BundleFolderOfAddress(const void* address)
{
    Dl_info info {};
    if (!address || dladdr(address, &info) == 0 || !info.dli_fname)
        return {};
    const std::string module = info.dli_fname;
    // .../X.dpm/Contents/x86_64-linux/X.so -> .../X.dpm
    const auto fileSlash = module.rfind('/');
    if (fileSlash == std::string::npos)
        return {};
    const std::string folder = module.substr(0, fileSlash + 1);
    const std::string tail = std::string(kExecutableFolder);
    if (folder.size() <= tail.size() || folder.compare(folder.size() - tail.size(), tail.size(), tail) != 0)
        return {};
    return folder.substr(0, folder.size() - tail.size());
}

// ---- current-resource context -------------------------------------------

namespace {

struct ResourceMaps
{
    std::mutex lock;
    std::vector<std::pair<ResourceRef, std::string>> open; // reference, Resources folder
    ResourceRef nextRef = 1;
};

ResourceMaps& Maps()
{
    static ResourceMaps maps;
    return maps;
}

std::atomic<ResourceRef> gCurrent {0};

} // namespace

ResourceRef OpenBundleResourceMap(const Bundle& bundle)
{
    const std::string folder = bundle.ResourcesDirectory();
    if (folder.empty())
        return -1;
    auto& maps = Maps();
    std::lock_guard guard(maps.lock);
    ResourceRef ref = maps.nextRef;
    maps.nextRef = static_cast<ResourceRef>(maps.nextRef == INT16_MAX ? 1 : maps.nextRef + 1);
    maps.open.emplace_back(ref, folder);
    return ref;
}

void CloseBundleResourceMap(ResourceRef ref)
{
    auto& maps = Maps();
    std::lock_guard guard(maps.lock);
    std::erase_if(maps.open, [ref](const auto& entry) { return entry.first == ref; });
    ResourceRef expected = ref;
    gCurrent.compare_exchange_strong(expected, 0);
}

ResourceRef CurResFile()
{
    return gCurrent.load();
}

void UseResFile(ResourceRef ref)
{
    if (ref == 0) {
        gCurrent.store(0);
        return;
    }
    auto& maps = Maps();
    std::lock_guard guard(maps.lock);
    for (const auto& entry : maps.open)
        if (entry.first == ref) {
            gCurrent.store(ref);
            return;
        }
}

std::string ResourceFolderOf(ResourceRef ref)
{
    auto& maps = Maps();
    std::lock_guard guard(maps.lock);
    for (const auto& entry : maps.open)
        if (entry.first == ref)
            return entry.second;
    return {};
}

} // namespace qeb::os
