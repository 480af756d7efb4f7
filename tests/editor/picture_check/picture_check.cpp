// picture_check FILE WIDTH HEIGHT -- PROGRAM ARGS...
// Runs the program, which is to write the picture FILE, and passes when it
// ended well and FILE is a PNG of WIDTH x HEIGHT with more than one colour
// in it: a blank or missing picture, or one of another size, fails.
#include "RgbImage.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

extern char** environ;

namespace {

int Fail(const std::string& why)
{
    std::fprintf(stderr, "picture_check: %s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6 || std::strcmp(argv[4], "--") != 0) {
        std::fprintf(stderr, "usage: picture_check FILE WIDTH HEIGHT -- PROGRAM ARGS...\n");
        return 2;
    }
    const std::string path = argv[1];
    const int width = std::atoi(argv[2]);
    const int height = std::atoi(argv[3]);

    // A picture left from an earlier run must not pass for this one's.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[5], nullptr, nullptr, argv + 5, environ) != 0)
        return Fail(std::string("cannot start ") + argv[5]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return Fail(std::string(argv[5]) + " did not end well (status " + std::to_string(status) + ")");

    std::string error;
    const RgbImage picture = RgbImage::readPng(path, &error);
    if (picture.empty())
        return Fail(path + ": " + error);
    if (picture.width != width || picture.height != height)
        return Fail(path + " is " + std::to_string(picture.width) + " x " + std::to_string(picture.height) +
                    ", not " + std::to_string(width) + " x " + std::to_string(height));
    const std::unordered_set<std::uint32_t> colours(picture.pixels.begin(), picture.pixels.end());
    if (colours.size() < 2)
        return Fail(path + " is all one colour");
    std::printf("picture_check: %s is %d x %d with %zu colours\n", path.c_str(), width, height, colours.size());
    return 0;
}
