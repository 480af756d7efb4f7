#include "XPlat.h"

#include <cstdio>
#include <cstring>

namespace {

FILE* streamOf(XPlatFile file)
{
    return static_cast<FILE*>(file);
}

} // namespace

void XPlatFileOpen(const char* name, const char* dir, XPlatFile* file, bool write)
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
    *file = std::fopen(path, write ? "wb+" : "rb");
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

void XPlatFileClose(XPlatFile file)
{
    if (FILE* stream = streamOf(file))
        std::fclose(stream);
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
