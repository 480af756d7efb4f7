// Reading and writing one record as a whole file, through the XPlat file
// functions.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

// The first `size` bytes of dir + name, when the file opens and holds at
// least that many; nothing for a file that cannot be opened or is shorter.
// Bytes past the record are not looked at.
std::optional<std::vector<unsigned char>> readRecordFile(const char* dir, const char* name, size_t size);

// Replaces dir + name by exactly these bytes, or leaves it as it was: the bytes
// go into a new temporary file in the same folder, and only when every write
// succeeded and they are on the disk does it take the target's name. On
// failure the temporary file goes, a line goes to standard error and the
// answer is false. The saved file has the permission bits of the file it
// replaces (a new file those the umask leaves), and its owner and group where
// the process may give them; a file the user may not write is not replaced,
// nor is anything but a regular file (a pipe, a device, a socket). A symbolic
// link at dir + name (also a chain of them) stays: the file it ends on is the
// one replaced, or made when the link dangles. A link that another user made in
// a sticky folder anyone may write to (as /tmp) is not followed, unless the
// folder is his, wherever on the path it is (one that stands for a folder
// too, also when another link leads to it): the save is refused.
bool saveRecordFile(const char* dir, const char* name, const void* bytes, size_t size);
