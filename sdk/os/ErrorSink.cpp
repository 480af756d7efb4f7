#include "ErrorSink.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace qeb::os {

void WriteStandardError(std::string_view bytes)
{
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
}

StandardErrorCapture::StandardErrorCapture()
{
    std::fflush(stderr);
    char name[] = "/tmp/qeb-stderr-XXXXXX";
    fileDescriptor_ = mkstemp(name);
    if (fileDescriptor_ < 0)
        return;
    unlink(name);
    savedDescriptor_ = dup(STDERR_FILENO);
    dup2(fileDescriptor_, STDERR_FILENO);
}

StandardErrorCapture::~StandardErrorCapture()
{
    std::fflush(stderr);
    if (savedDescriptor_ >= 0) {
        dup2(savedDescriptor_, STDERR_FILENO);
        close(savedDescriptor_);
    }
    if (fileDescriptor_ >= 0)
        close(fileDescriptor_);
}

std::string StandardErrorCapture::Text() const
{
    std::fflush(stderr);
    std::string text;
    if (fileDescriptor_ < 0)
        return text;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        const ssize_t got = pread(fileDescriptor_, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
        offset += got;
    }
    return text;
}

} // namespace qeb::os
