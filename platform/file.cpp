#include "XPlat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

FILE* streamOf(XPlatFile file)
{
    return static_cast<FILE*>(file);
}

// Clears the handle and joins dir + name into path. False when there is no
// handle, name or dir, or when the joined path does not fit (a cut path
// would name some other file).
bool prepareOpen(const char* name, const char* dir, XPlatFile* file, char (&path)[kXPlatPathBufferSize])
{
    if (!file)
        return false;
    *file = nullptr;
    if (!name || !dir)
        return false;
    const int length = std::snprintf(path, sizeof path, "%s%s", dir, name);
    return length >= 0 && static_cast<size_t>(length) < sizeof path;
}

} // namespace

void XPlatFileOpen(const char* name, const char* dir, XPlatFile* file, bool write)
{
    char path[kXPlatPathBufferSize];
    if (prepareOpen(name, dir, file, path))
        *file = std::fopen(path, write ? "wb+" : "rb");
}

void XPlatFileCreateNew(const char* name, const char* dir, XPlatFile* file)
{
    char path[kXPlatPathBufferSize];
    if (!prepareOpen(name, dir, file, path))
        return;
    // O_EXCL: the open fails when the name exists, also as a dangling link.
    const int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return;
    *file = fdopen(fd, "wb+");
    if (!*file) {
        const int error = errno;
        close(fd);
        unlink(path);
        errno = error;
    }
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

bool XPlatFileSetOwner(XPlatFile file, uint32_t owner, uint32_t group)
{
    FILE* stream = streamOf(file);
    return stream && fchown(fileno(stream), static_cast<uid_t>(owner), static_cast<gid_t>(group)) == 0;
}

bool XPlatGetNewFileMode(unsigned* mode)
{
    if (!mode)
        return false;
    // umask() can only be read by setting it; the kernel shows it here.
    FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
        return false;
    char line[256];
    bool found = false;
    unsigned mask = 0;
    while (!found && std::fgets(line, sizeof line, status))
        found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found)
        *mode = 0666 & ~mask;
    return found;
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
