// Durable renames: a file replaced by renaming another onto it is only sure to
// survive a machine that stops once its folder has reached the disk as well.
#pragma once

#include <string>

namespace qeb::os {

// Waits until the folder (the current one for an empty path) is on the disk.
// A failure loses nothing that was there before, so it is not reported: the
// rename it follows has happened either way.
void SyncFolder(const std::string& folder);

} // namespace qeb::os
