// Standard error as the plug-ins write to it: whole messages, unbuffered, in
// the exact bytes given. Tests read what was written by capturing the file
// descriptor, which also catches writes made by other modules of the process
// (each shared object carries its own copy of this code).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qeb::os {

// Writes every byte to descriptor 2, retrying on interruption.
void WriteStandardError(std::string_view bytes);

// While alive, descriptor 2 goes into a temporary file; Text() reads what has
// been written so far. Not reentrant: one capture at a time.
class StandardErrorCapture
{
public:
    StandardErrorCapture();
    ~StandardErrorCapture();
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    std::string Text() const;

private:
    int savedDescriptor_ = -1;
    int fileDescriptor_ = -1;
};

} // namespace qeb::os
