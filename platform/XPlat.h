// The small platform layer: the effect's recursive lock and plain file access.
// Every function accepts a null handle and then does nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// --- lock -----------------------------------------------------------------------
using XPlatMutex = void*;

// A new recursive lock, unlocked; null when none could be made.
XPlatMutex XPlatCreateMutex();
// timeoutMs 0 waits as long as it takes; above 0 waits at most that long.
// Answers whether the calling thread now holds the lock (false for a null handle).
bool XPlatLockMutex(XPlatMutex mutex, uint64_t timeoutMs);
void XPlatUnlockMutex(XPlatMutex mutex);
// Nothing may hold or wait for the lock when it goes.
void XPlatDeleteMutex(XPlatMutex mutex);

// --- files ----------------------------------------------------------------------
using XPlatFile = void*;

// The longest joined path XPlatFileOpen accepts, terminator included.
constexpr size_t kXPlatPathBufferSize = 512;

// Joins dir and name (dir ends with its '/') and opens the file: for writing it is
// created or truncated, for reading it must exist. Stores the handle, or null when
// the file cannot be opened or the joined path does not fit the path buffer.
void XPlatFileOpen(const char* name, const char* dir, XPlatFile* file, bool write);
// Both answer the number of bytes transferred (0 for a null handle or count <= 0).
int64_t XPlatFileRead(XPlatFile file, void* buffer, int64_t count);
int64_t XPlatFileWrite(XPlatFile file, const void* buffer, int64_t count);
// Answers whether everything written reached the file (the last buffered bytes
// are written by the close); false for a null handle.
bool XPlatFileClose(XPlatFile file);
// Creates dir + name for writing, as XPlatFileOpen does, but only when nothing
// of that name exists yet (no file, no link), and readable and writable by
// its owner alone whatever the umask: a temporary file made this way is the
// caller's own, and no one else can open it before it gets its final mode.
void XPlatFileCreateNew(const char* name, const char* dir, XPlatFile* file);
// Gives the open file exactly these permission bits (07777), as chmod does:
// the umask does not apply. False, with errno set, for a refusal; false for
// a null handle.
bool XPlatFileSetMode(XPlatFile file, unsigned mode);
// Gives the open file this owner and group, as chown does: only root may give
// a file away, and others only to a group they belong to. Clears the setuid
// and setgid bits, so a mode comes after it. False, with errno set, for a
// refusal; false for a null handle.
bool XPlatFileSetOwner(XPlatFile file, uint32_t owner, uint32_t group);
// The permission bits a file that XPlatFileOpen creates gets: 0666 less the
// process's umask. False when the umask cannot be read without changing it
// (which would race with other threads making files).
bool XPlatGetNewFileMode(unsigned* mode);
// Writes out what the stream still holds and waits until the file's bytes
// are on the disk. False for a null handle or when either step fails.
bool XPlatFileSync(XPlatFile file);

// Splits path at its last '/': the name after it, the directory up to and with it.
// Without a '/', or when a part does not fit its buffer (sizes include the
// terminator), both outputs stay untouched and the answer is false.
bool XPlatGetFileNameAndDir(const char* path, char* name, size_t nameSize, char* dir, size_t dirSize);
