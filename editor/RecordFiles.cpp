#include "RecordFiles.h"

#include "ErrorSink.h"
#include "XPlat.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void reportSaveFailure(const std::string& path, const char* what)
{
    qeb::os::WriteStandardError("Qeb Glowmere2: could not save \"" + path + "\": " + what + "\n");
}

// A name of fixed length, so that the temporary path fits wherever the
// target's own does not come close to the path limit.
std::string temporaryName(unsigned attempt)
{
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    const unsigned long long mix = static_cast<unsigned long long>(now) ^
                                   (static_cast<unsigned long long>(getpid()) << 32) ^
                                   (static_cast<unsigned long long>(counter++) << 16) ^ attempt;
    char name[40];
    std::snprintf(name, sizeof name, ".qeb-save-%08llx.tmp", mix & 0xffffffffull);
    return name;
}

} // namespace

std::optional<std::vector<unsigned char>> readRecordFile(const char* dir, const char* name, size_t size)
{
    XPlatFile file = nullptr;
    XPlatFileOpen(name, dir, &file, false);
    if (!file)
        return std::nullopt;
    // One byte more than the record tells a longer file from one of the right size.
    std::vector<unsigned char> bytes(size + 1);
    const int64_t count = XPlatFileRead(file, bytes.data(), static_cast<int64_t>(bytes.size()));
    XPlatFileClose(file);
    if (count < static_cast<int64_t>(size))
        return std::nullopt;
    bytes.resize(size);
    return bytes;
}

bool saveRecordFile(const char* dir, const char* name, const void* bytes, size_t size)
{
    const std::string target = std::string(dir) + name;
    XPlatFile file = nullptr;
    std::string temporary;
    for (unsigned attempt = 0; attempt < 8 && !file; ++attempt) {
        temporary = temporaryName(attempt);
        XPlatFileCreateNew(temporary.c_str(), dir, &file);
    }
    if (!file) {
        reportSaveFailure(target, std::strerror(errno));
        return false;
    }
    const std::string temporaryPath = std::string(dir) + temporary;
    const bool written = XPlatFileWrite(file, bytes, static_cast<int64_t>(size)) == static_cast<int64_t>(size);
    const int writeError = errno;
    const bool closed = XPlatFileClose(file);
    const int closeError = errno;
    if (!written || !closed) {
        std::remove(temporaryPath.c_str());
        reportSaveFailure(target, std::strerror(!written ? writeError : closeError));
        return false;
    }
    if (std::rename(temporaryPath.c_str(), target.c_str()) != 0) {
        const int renameError = errno;
        std::remove(temporaryPath.c_str());
        reportSaveFailure(target, std::strerror(renameError));
        return false;
    }
    return true;
}
