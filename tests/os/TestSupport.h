// Helpers shared by the tests of this folder.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace qeb::os::testing {

// A fresh folder under /tmp, removed with everything in it at the end.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        std::string pattern = "/tmp/qeb-os-test-XXXXXX";
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TemporaryFolder() { std::filesystem::remove_all(path_); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Sets or clears an environment variable and puts the old value back at the end.
class ScopedEnvironment
{
public:
    explicit ScopedEnvironment(std::string name) : name_(std::move(name))
    {
        if (const char* value = getenv(name_.c_str()))
            saved_ = value;
    }
    ~ScopedEnvironment()
    {
        if (saved_)
            setenv(name_.c_str(), saved_->c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    void Set(const std::string& value) const { setenv(name_.c_str(), value.c_str(), 1); }
    void Clear() const { unsetenv(name_.c_str()); }

private:
    std::string name_;
    std::optional<std::string> saved_;
};

} // namespace qeb::os::testing
