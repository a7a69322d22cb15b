#include "core/Files.h"

#include "core/Translate.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const MISSING = "it does not exist";

// Why a file of this type is not taken; null for a regular file.
const char* notRegularReason(mode_t mode) {
    if (S_ISREG(mode))
        return nullptr;
    if (S_ISFIFO(mode))
        return "it is a named pipe, not a regular file";
    if (S_ISDIR(mode))
        return "it is a folder, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a regular file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a regular file";
    return "it is not a regular file";
}

std::string errnoReason(int error) {
    if (error == ENOENT)
        return MISSING;
    return std::strerror(error);
}

void setReason(std::string* reason, const std::string& text) {
    if (reason)
        *reason = text;
}

// Opens without blocking and keeps the descriptor only for a regular file;
// reads and writes then wait for the disk as usual unless `nonBlocking` (a
// file of the kernel's that reads like a pipe then says so instead).
int openRegularDescriptor(const char* path, FileMode mode, std::string* reason,
                          bool nonBlocking = false) {
    int flags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    switch (mode) {
    case FileMode::Read:
        flags |= O_RDONLY;
        break;
    case FileMode::Write:
        flags |= O_WRONLY | O_CREAT;
        break;
    case FileMode::Append:
        flags |= O_WRONLY | O_CREAT | O_APPEND;
        break;
    }
    const int fd = ::open(path, flags, 0666);
    if (fd < 0) {
        const int error = errno;
        // A pipe opened for writing without a reader, or a folder, fails here:
        // name what is in the way rather than the error number.
        struct stat info;
        const char* type = ::stat(path, &info) == 0 ? notRegularReason(info.st_mode) : nullptr;
        setReason(reason, type ? std::string(type) : errnoReason(error));
        return -1;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        setReason(reason, errnoReason(errno));
        ::close(fd);
        return -1;
    }
    if (const char* type = notRegularReason(info.st_mode)) {
        setReason(reason, type);
        ::close(fd);
        return -1;
    }
    // A regular file never blocks, but reads and writes should wait for the
    // disk as usual.
    const int status = ::fcntl(fd, F_GETFL);
    if (status != -1 && !nonBlocking)
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    if (mode == FileMode::Write && ::ftruncate(fd, 0) != 0) {
        setReason(reason, errnoReason(errno));
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::FILE* openRegularFile(const char* path, FileMode mode, std::string* reason) {
    const int fd = openRegularDescriptor(path, mode, reason);
    if (fd < 0)
        return nullptr;
    const char* streamMode = mode == FileMode::Read ? "r" : mode == FileMode::Write ? "w" : "a";
    std::FILE* file = ::fdopen(fd, streamMode);
    if (!file) {
        setReason(reason, errnoReason(errno));
        ::close(fd);
    }
    return file;
}

namespace {

std::string sizeText(std::size_t bytes) {
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0)
        return std::to_string(bytes >> 20) + " MB";
    if (bytes >= (1u << 10) && bytes % (1u << 10) == 0)
        return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " bytes";
}

std::string tooLargeReason(std::size_t maxBytes) {
    return "it holds more than " + sizeText(maxBytes) + ", more than is read from such a file";
}

// A regular file no larger than maxBytes, opened for reading; -1 with the reason.
int openSmallFile(const char* path, std::size_t maxBytes, std::string* reason, bool nonBlocking) {
    const int fd = openRegularDescriptor(path, FileMode::Read, reason, nonBlocking);
    if (fd < 0)
        return -1;
    struct stat info;
    if (::fstat(fd, &info) != 0 || static_cast<std::uint64_t>(info.st_size) > maxBytes) {
        setReason(reason, tooLargeReason(maxBytes));
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool isReadableRegularFile(const char* path, std::size_t maxBytes, std::string* reason) {
    const int fd = openSmallFile(path, maxBytes, reason, false);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

bool readRegularFile(const char* path, std::size_t maxBytes, std::string& bytes,
                     std::string* reason) {
    bytes.clear();
    // Read without waiting: a file that reads like a pipe (some of the
    // kernel's) is refused rather than waited on.
    const int fd = openSmallFile(path, maxBytes, reason, true);
    if (fd < 0)
        return false;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            setReason(reason, errno == EAGAIN ? std::string("it cannot be read without waiting")
                                              : errnoReason(errno));
            ::close(fd);
            bytes.clear();
            return false;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
        if (bytes.size() > maxBytes) {
            // It grew while it was read.
            setReason(reason, tooLargeReason(maxBytes));
            ::close(fd);
            bytes.clear();
            return false;
        }
    }
    ::close(fd);
    return true;
}

std::FILE* openFileToRead(const char* path, std::size_t maxBytes, std::string* reason) {
    std::string bytes;
    if (!readRegularFile(path, maxBytes, bytes, reason))
        return nullptr;
    // The stream owns its buffer (freed by fclose) and reads what is written to it.
    std::FILE* in = ::fmemopen(nullptr, bytes.size() + 1, "w+");
    if (!in || std::fwrite(bytes.data(), 1, bytes.size(), in) != bytes.size() ||
        std::fseek(in, 0, SEEK_SET) != 0) {
        setReason(reason, errnoReason(errno));
        if (in)
            std::fclose(in);
        return nullptr;
    }
    return in;
}

bool settingsFileCutShort(std::FILE* in, const std::string& header) {
    char buffer[4096];
    std::string start;
    char last = '\n';
    bool onlySpace = true;
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        if (start.size() < header.size())
            start.append(buffer, std::min(n, header.size() - start.size()));
        for (std::size_t i = 0; i < n && onlySpace; ++i)
            onlySpace = std::strchr(" \t\r\n\v\f", buffer[i]) != nullptr && buffer[i] != '\0';
        last = buffer[n - 1];
    }
    // The game's own file: it begins as the game writes it (or is a part of
    // that beginning) and stops inside a line.
    const bool own =
        !header.empty() && !start.empty() && header.compare(0, start.size(), start) == 0;
    const bool cut = onlySpace || (own && last != '\n');
    std::clearerr(in);
    std::rewind(in);
    return cut;
}

bool isMissingReason(const std::string& reason) {
    return reason == MISSING;
}

std::vector<std::string> listFolder(const char* folder, const char* suffix) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder);
    if (!dir)
        return names;
    const std::size_t suffixLength = std::strlen(suffix);
    while (const dirent* entry = ::readdir(dir)) {
        const std::size_t length = std::strlen(entry->d_name);
        if (length >= suffixLength &&
            std::memcmp(entry->d_name + length - suffixLength, suffix, suffixLength) == 0)
            names.emplace_back(entry->d_name, length);
    }
    ::closedir(dir);
    return names;
}

FolderLock::~FolderLock() {
    unlock();
}

FolderLock::Result FolderLock::lock(const char* folder) {
    unlock();
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Result::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return error == EWOULDBLOCK ? Result::HeldElsewhere : Result::Unavailable;
    }
    fd_ = fd;
    return Result::Locked;
}

void FolderLock::unlock() {
    if (fd_ >= 0) {
        ::close(fd_); // closing the only descriptor releases the lock
        fd_ = -1;
    }
}

namespace {
// Translators: a file of the game; the system's reason follows the colon.
constexpr const char* UNWRITTEN_BECAUSE = N_("! - %1$s was not saved: %2$s - !");
// Translators: a file of the game.
constexpr const char* UNWRITTEN = N_("! - %s was not saved - !");
} // namespace

std::string unwrittenLine(const std::string& fileName, const std::string& reason) {
    return reason.empty() ? fillIn(UNWRITTEN, {fileName})
                          : fillIn(UNWRITTEN_BECAUSE, {fileName, reason});
}

std::string shownUnwrittenLine(const std::string& line) {
    return shownIn(line, {UNWRITTEN_BECAUSE, UNWRITTEN});
}
