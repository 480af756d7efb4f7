/*
 * Turns a map of keys and values into one checksummed byte image and back, and keeps one such
 * image on disk per domain. Setters only fill pending_; getters look there first and then decode
 * the file afresh. Synchronize takes the lock, reads, merges pending_, encodes, writes a temporary
 * file and renames it, in that order. An empty filePath_ marks a domain that was refused at
 * construction, and the public operations check for it before touching the disk.
 */
#include "Preferences.h"

#include "FolderSync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qeb::os {

namespace {

// "QEBPREFS", a format version, the entry count, the entries (kind byte,
// key length, key, value length, value; lengths little-endian 32-bit) and an
// FNV-1a checksum of everything before it.
constexpr std::string_view kMagic = "QEBPREFS";
constexpr std::uint32_t kFormatVersion = 1;
constexpr std::size_t kHeaderBytes = 8 + 4 + 4;
constexpr std::size_t kChecksumBytes = 4;
constexpr const char* kFileSuffix = ".prefs";
constexpr std::size_t kMaxIdentifierBytes = 200; // leaves room for the suffixes within NAME_MAX

std::uint32_t Checksum(std::string_view bytes)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : bytes) {
        // char may be signed: without the cast a byte such as 0xE9 would be extended to 0xFFFFFFE9
        // and change the upper bits as well.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

// Lowest byte first whatever the machine's own order, so 0x0102 is stored as 02 01 00 00.
void PutWord(std::string& out, std::uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((word >> shift) & 0xFF));
}

// Reads forward through a byte image; every read is checked against its end.
class Reader
{
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    bool Word(std::uint32_t& word)
    {
        // pos_ never passes the size, so this subtraction cannot wrap; the other reads depend on
        // that as well.
        if (bytes_.size() - pos_ < 4)
            return false;
        word = 0;
        for (int i = 0; i < 4; ++i)
            word |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return true;
    }
    bool Byte(std::uint8_t& byte)
    {
        if (pos_ >= bytes_.size())
            return false;
        byte = static_cast<std::uint8_t>(bytes_[pos_++]);
        return true;
    }
    bool Bytes(std::size_t count, std::string& out)
    {
        // Comparing the count with what is left avoids the sum pos_ + count, which a huge length
        // could overflow where size_t has 32 bits.
        if (bytes_.size() - pos_ < count)
            return false;
        out.assign(bytes_.substr(pos_, count));
        pos_ += count;
        return true;
    }
    std::size_t Remaining() const { return bytes_.size() - pos_; }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

bool IsValidKey(std::string_view key)
{
    return !key.empty() && key.size() <= kMaxPreferenceKeyBytes;
}

// Sizes the buffer from fstat, then reads until it is full. False for a missing, oversized or
// non-regular file; out may then hold a partial image, so callers must ignore it.
bool ReadWholeFile(const std::string& path, std::string& out)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<std::uint64_t>(info.st_size) <= kMaxPreferenceFileBytes;
    if (ok) {
        out.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = read(fd, out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        // A file that changed size under us is not the image we sized for.
        char extra = 0;
        ok = done == out.size() && read(fd, &extra, 1) == 0;
    }
    close(fd);
    return ok;
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// mkdir -p with private permissions for what it creates.
bool MakeDirectories(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    // Parents come first: for /a/b/c the call recurses to /a/b and then /a while they are missing.
    // The slash > 0 test stops it at the root.
    const auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash)))
        return false;
    // EEXIST counts as success because another process may have made the folder since the stat
    // above.
    return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Serialises read-merge-write cycles of all processes on one domain. The lock
// lives in a file of its own because the preference file itself is replaced.
class DomainLock
{
public:
    // flock ties the lock to this open file, so two domain objects within one process exclude each
    // other too. The lock file is left in place afterwards.
    explicit DomainLock(const std::string& filePath)
        : fd_(open((filePath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        if (fd_ >= 0) {
            while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~DomainLock()
    {
        if (fd_ >= 0)
            close(fd_); // releases the lock
    }
    DomainLock(const DomainLock&) = delete;
    DomainLock& operator=(const DomainLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_;
};

} // namespace

bool IsValidBundleIdentifier(std::string_view identifier)
{
    return !identifier.empty() && identifier.size() <= kMaxIdentifierBytes && identifier.front() != '.' &&
           identifier.find('/') == std::string_view::npos && identifier.find('\0') == std::string_view::npos;
}

std::string DefaultPreferencesDirectory()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return config;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.config";
    return {};
}

// The map iterates in key order, so equal maps give identical images. An entry costs 9 bytes
// beyond its contents: key "a" with value "xy" takes 1 + 4 + 1 + 4 + 2 = 12.
std::string EncodePreferences(const PreferenceMap& values)
{
    std::string out(kMagic);
    PutWord(out, kFormatVersion);
    PutWord(out, static_cast<std::uint32_t>(values.size()));
    for (const auto& [key, value] : values) {
        out.push_back(static_cast<char>(value.kind));
        PutWord(out, static_cast<std::uint32_t>(key.size()));
        out += key;
        PutWord(out, static_cast<std::uint32_t>(value.bytes.size()));
        out += value.bytes;
    }
    // The checksum is computed before PutWord appends, so it covers everything up to but not
    // including itself.
    PutWord(out, Checksum(out));
    return out;
}

std::optional<PreferenceMap> DecodePreferences(std::string_view bytes)
{
    if (bytes.size() < kHeaderBytes + kChecksumBytes || bytes.size() > kMaxPreferenceFileBytes ||
        bytes.substr(0, kMagic.size()) != kMagic)
        return std::nullopt;
    const std::string_view body = bytes.substr(0, bytes.size() - kChecksumBytes);
    std::uint32_t stored = 0;
    Reader trailer(bytes.substr(body.size()));
    if (!trailer.Word(stored) || stored != Checksum(body))
        return std::nullopt;

    Reader in(body.substr(kMagic.size()));
    std::uint32_t version = 0, count = 0;
    if (!in.Word(version) || version != kFormatVersion || !in.Word(count))
        return std::nullopt;
    PreferenceMap values;
    // count is not used to reserve memory; one that is too large just runs into a failing read.
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t kind = 0;
        std::uint32_t keyLength = 0, valueLength = 0;
        std::string key;
        PreferenceValue value;
        if (!in.Byte(kind) || (kind != static_cast<std::uint8_t>(PreferenceKind::String) &&
                               kind != static_cast<std::uint8_t>(PreferenceKind::Data)))
            return std::nullopt;
        if (!in.Word(keyLength) || keyLength == 0 || keyLength > kMaxPreferenceKeyBytes ||
            !in.Bytes(keyLength, key))
            return std::nullopt;
        if (!in.Word(valueLength) || !in.Bytes(valueLength, value.bytes))
            return std::nullopt;
        value.kind = static_cast<PreferenceKind>(kind);
        if (!values.emplace(std::move(key), std::move(value)).second)
            return std::nullopt; // a key twice is not an image we wrote
    }
    if (in.Remaining() != 0)
        return std::nullopt;
    return values;
}

PreferenceDomain::PreferenceDomain(std::string bundleIdentifier)
    : PreferenceDomain(std::move(bundleIdentifier), DefaultPreferencesDirectory())
{
}

// Drops trailing slashes but keeps a lone "/", then builds filePath_: "/cfg//" and "org.app" give
// /cfg/org.app.prefs. A refused identifier or a directory that is not absolute leaves filePath_
// empty, which makes IsValid false.
PreferenceDomain::PreferenceDomain(std::string bundleIdentifier, std::string directory)
    : directory_(std::move(directory))
{
    while (directory_.size() > 1 && directory_.back() == '/')
        directory_.pop_back();
    if (IsValidBundleIdentifier(bundleIdentifier) && !directory_.empty() && directory_.front() == '/')
        filePath_ = (directory_ == "/" ? "" : directory_) + "/" + bundleIdentifier + kFileSuffix;
}

std::optional<PreferenceValue> PreferenceDomain::GetValue(const std::string& key) const
{
    if (!IsValid() || !IsValidKey(key))
        return std::nullopt;
    // A staged removal answers absent here without a look at the file, even when the key is still
    // stored there.
    if (const auto staged = pending_.find(key); staged != pending_.end())
        return staged->second;
    const PreferenceMap stored = ReadFile();
    const auto found = stored.find(key);
    if (found == stored.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::string> PreferenceDomain::GetString(const std::string& key) const
{
    auto value = GetValue(key);
    if (!value || value->kind != PreferenceKind::String)
        return std::nullopt;
    return std::move(value->bytes);
}

std::optional<std::vector<std::uint8_t>> PreferenceDomain::GetData(const std::string& key) const
{
    const auto value = GetValue(key);
    if (!value || value->kind != PreferenceKind::Data)
        return std::nullopt;
    return std::vector<std::uint8_t>(value->bytes.begin(), value->bytes.end());
}

PreferenceMap PreferenceDomain::GetAll() const
{
    if (!IsValid())
        return {};
    PreferenceMap values = ReadFile();
    ApplyPending(values);
    return values;
}

void PreferenceDomain::SetString(const std::string& key, std::string_view value)
{
    Stage(key, PreferenceValue{PreferenceKind::String, std::string(value)});
}

void PreferenceDomain::SetData(const std::string& key, const void* data, std::size_t size)
{
    if (!data && size != 0)
        return;
    Stage(key, PreferenceValue{PreferenceKind::Data,
                               std::string(static_cast<const char*>(data), size)});
}

void PreferenceDomain::Remove(const std::string& key)
{
    Stage(key, std::nullopt);
}

// A second change to a key replaces the first, so Synchronize applies just the last one; setting
// and then removing stages a removal.
void PreferenceDomain::Stage(const std::string& key, std::optional<PreferenceValue> value)
{
    if (IsValid() && IsValidKey(key))
        pending_[key] = std::move(value);
}

PreferenceMap PreferenceDomain::ReadFile() const
{
    std::string bytes;
    if (!ReadWholeFile(filePath_, bytes))
        return {};
    auto decoded = DecodePreferences(bytes);
    return decoded ? std::move(*decoded) : PreferenceMap{};
}

// Copies from pending_ instead of moving, since GetAll leaves the changes staged and Synchronize
// may still fail after this.
void PreferenceDomain::ApplyPending(PreferenceMap& values) const
{
    for (const auto& [key, value] : pending_) {
        if (value)
            values[key] = *value;
        else
            values.erase(key);
    }
}

bool PreferenceDomain::Synchronize()
{
    if (!IsValid())
        return false;
    if (pending_.empty())
        return true;
    if (!MakeDirectories(directory_))
        return false;
    // Taken before the read and held until return: a process that wrote between this read and the
    // rename would otherwise lose its changes.
    const DomainLock lock(filePath_);
    if (!lock.Held())
        return false;

    PreferenceMap values = ReadFile();
    ApplyPending(values);
    const std::string image = EncodePreferences(values);
    // DecodePreferences refuses larger images, so writing this one would make the whole file read
    // as empty.
    if (image.size() > kMaxPreferenceFileBytes)
        return false;

    // Placed beside the target because rename replaces atomically only within one file system;
    // mkstemp fills in the X characters in this string.
    std::string temporary = filePath_ + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    // The data must be on the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    const bool written = WriteAll(fd, image) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    // A failed close may report a late write error, so it too gives up the new file. The old file
    // and pending_ stay as they were, and a later call can retry.
    if (!written || !closed || rename(temporary.c_str(), filePath_.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    SyncFolder(directory_);
    pending_.clear();
    return true;
}

} // namespace qeb::os
