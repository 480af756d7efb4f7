/*
 * Opens the folder read-only, flushes that descriptor with fsync and closes it, ignoring failures.
 */
#include "FolderSync.h"

#include <fcntl.h>
#include <unistd.h>

namespace qeb::os {

void SyncFolder(const std::string& folder)
{
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

} // namespace qeb::os
