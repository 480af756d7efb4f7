#include "XPlat.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

FILE* streamOf(XPlatFile file)
{
    return static_cast<FILE*>(file);
}

void openJoined(const char* name, const char* dir, XPlatFile* file, const char* mode)
{
    if (!file)
        return;
    *file = nullptr;
    if (!name || !dir)
        return;
    char path[kXPlatPathBufferSize];
    const int length = std::snprintf(path, sizeof path, "%s%s", dir, name);
    // A cut path would name some other file.
    if (length < 0 || static_cast<size_t>(length) >= sizeof path)
        return;
    *file = std::fopen(path, mode);
}

} // namespace

void XPlatFileOpen(const char* name, const char* dir, XPlatFile* file, bool write)
{
    openJoined(name, dir, file, write ? "wb+" : "rb");
}

void XPlatFileCreateNew(const char* name, const char* dir, XPlatFile* file)
{
    // "x": the open fails when the name exists, also as a dangling link.
    openJoined(name, dir, file, "wb+x");
}

int64_t XPlatFileRead(XPlatFile file, void* buffer, int64_t count)
{
    FILE* stream = streamOf(file);
    if (!stream || !buffer || count <= 0)
        return 0;
    return static_cast<int64_t>(std::fread(buffer, 1, static_cast<size_t>(count), stream));
}

int64_t XPlatFileWrite(XPlatFile file, const void* buffer, int64_t count)
{
    FILE* stream = streamOf(file);
    if (!stream || !buffer || count <= 0)
        return 0;
    return static_cast<int64_t>(std::fwrite(buffer, 1, static_cast<size_t>(count), stream));
}

bool XPlatFileClose(XPlatFile file)
{
    FILE* stream = streamOf(file);
    if (!stream)
        return false;
    // A write error seen earlier sticks to the stream; the close flushes the rest.
    const bool clean = !std::ferror(stream);
    return std::fclose(stream) == 0 && clean;
}

bool XPlatFileSetMode(XPlatFile file, unsigned mode)
{
    FILE* stream = streamOf(file);
    return stream && fchmod(fileno(stream), static_cast<mode_t>(mode & 07777)) == 0;
}

bool XPlatFileSync(XPlatFile file)
{
    FILE* stream = streamOf(file);
    return stream && std::fflush(stream) == 0 && fsync(fileno(stream)) == 0;
}

bool XPlatGetFileNameAndDir(const char* path, char* name, size_t nameSize, char* dir, size_t dirSize)
{
    if (!path || !name || !dir)
        return false;
    const char* slash = std::strrchr(path, '/');
    if (!slash)
        return false;
    const size_t dirLength = static_cast<size_t>(slash - path) + 1;
    const size_t nameLength = std::strlen(slash + 1);
    if (dirLength >= dirSize || nameLength >= nameSize)
        return false;
    std::memcpy(name, slash + 1, nameLength + 1);
    std::memcpy(dir, path, dirLength);
    dir[dirLength] = 0;
    return true;
}
