// Bundles: a folder (or a single shared object) whose executable is loaded
// at run time, and the resource context that code inside it runs under.
//
// A bundle folder is laid out as
//     <Name>.<ext>/Contents/x86_64-linux/<Name>.so
//     <Name>.<ext>/Contents/Resources/...
// and a bundle may also be a bare shared object, which is then its own
// executable and has no Resources folder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qeb::os {

class Bundle
{
public:
    // Null when nothing exists at the path.
    static std::unique_ptr<Bundle> Create(const std::string& path);
    ~Bundle();

    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    const std::string& Path() const { return path_; }
    // Empty when the bundle has no executable where one is looked for.
    const std::string& ExecutablePath() const { return executablePath_; }
    // "<bundle>/Contents/Resources"; empty for a bare shared object.
    std::string ResourcesDirectory() const;

    // dlopen with RTLD_NOW | RTLD_LOCAL; each bundle object holds at most one
    // reference, so the system unloads the code with the last bundle object.
    bool LoadExecutable();
    bool IsExecutableLoaded() const { return handle_ != nullptr; }
    void UnloadExecutable();
    // Null without a loaded executable: a lookup without a handle would search
    // the whole process and could find another module's symbol of that name.
    void* GetFunctionPointerForName(const char* name) const;
    // The dlerror text of the last failed load, for diagnostics.
    const std::string& LoadError() const { return loadError_; }

private:
    Bundle(std::string path, std::string executablePath, bool isFolder);

    std::string path_;
    std::string executablePath_;
    bool isFolder_ = false;
    void* handle_ = nullptr;
    std::string loadError_;
};

// The bundle folder of the module that holds the given code address, found
// with dladdr: ".../X.dpm" for ".../X.dpm/Contents/x86_64-linux/X.so".
// Empty when the module is not inside a bundle folder.
std::string BundleFolderOfAddress(const void* address);

// "<folder>/Contents/Resources", or empty for an empty folder.
std::string ResourcesDirectoryOfBundleFolder(const std::string& folder);

// The current-resource context. Code that looks up resources asks for the
// current resource file; a host makes a bundle's resource map current around
// calls into that bundle's code. 0 is the application's own (no bundle).
using ResourceRef = int16_t;

// Opens a resource map for the bundle's Resources folder; -1 when the bundle
// has none. Each open gives a new reference.
ResourceRef OpenBundleResourceMap(const Bundle& bundle);
void CloseBundleResourceMap(ResourceRef ref);
ResourceRef CurResFile();
// Switching to a reference that is not open leaves the context unchanged.
void UseResFile(ResourceRef ref);
// The Resources folder behind an open reference; empty for 0 or a closed one.
std::string ResourceFolderOf(ResourceRef ref);

} // namespace qeb::os
