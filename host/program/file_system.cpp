/*
 * Does the file work on UTF-8 names in two sets of functions, of which the preprocessor keeps one:
 * wide-character calls on Windows, POSIX calls elsewhere. Together they can put a new file in
 * place: CreateUniqueFile makes it under a random name, FlushToDisk settles its bytes,
 * RenameReplacing or RenameToNewName gives it its real name, and FlushFolder settles that name.
 * The caller owns the descriptor and the name in between, and RemoveFile clears up after a
 * failure. No state is kept between calls.
 */
#include "file_system.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <random>

#include "appdetail/hostkit/system_error.h"
#include "appdetail/hostkit/text.h"
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace appdetail::host {

std::filesystem::path PathFromUtf8(const std::string& path) {
    // A path built straight from a std::string would be read in the ANSI code page on Windows;
    // u8path reads it as UTF-8 on both platforms.
    return std::filesystem::u8path(path);
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    // This relies on C++17 or earlier, where u8string answers a std::string; from C++20 on it
    // answers a std::u8string, which does not convert.
    return path.u8string();
}

#if defined(_WIN32)
namespace {

using hostkit::ToUtf16;

std::string SystemReason(DWORD code) {
    return hostkit::WindowsErrorText(code);
}

}  // namespace

bool StatusOf(const std::string& path, bool followLink, FileStatus* status, std::string* reason) {
    // No access asked: only what the file is, which even a locked file tells.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    // The backup flag is what lets CreateFileW open a folder, and sharing everything keeps this
    // look from getting in the way of other programs.
    HANDLE file = CreateFileW(ToUtf16(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *reason = SystemReason(GetLastError());
        return false;
    }
    *status = FileStatus();
    // Pipes and devices are sorted out first and keep volume and index 0, so the identity tells
    // files apart only on disk.
    const DWORD type = GetFileType(file);
    BY_HANDLE_FILE_INFORMATION info;
    if (type == FILE_TYPE_PIPE) {
        status->kind = FileKind::Fifo;
    } else if (type != FILE_TYPE_DISK) {
        status->kind = FileKind::Device;
    } else if (GetFileInformationByHandle(file, &info)) {
        status->kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Folder : FileKind::Regular;
        status->volume = info.dwVolumeSerialNumber;
        // The two halves make one 64-bit number: high 1 and low 2 give 0x100000002.
        status->index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    } else {
        *reason = SystemReason(GetLastError());
        CloseHandle(file);
        return false;
    }
    CloseHandle(file);
    return true;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return _wfopen(ToUtf16(path).c_str(), ToUtf16(mode).c_str());
}

int CreateUniqueFile(const std::string& prefix, std::string* name, std::string* reason) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = prefix;
        // sizeof counts the closing NUL, so one less leaves the 62 letters and digits to pick
        // from.
        for (int i = 0; i < 6; ++i) candidate += kLetters[random() % (sizeof kLetters - 1)];
        const int fd = _wopen(ToUtf16(candidate).c_str(), _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY,
                              _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            *name = candidate;
            return fd;
        }
        // Only a taken name is worth another try. Any other error ends the loop at once, and errno
        // still holds it for the reason below.
        if (errno != EEXIST) break;
    }
    *reason = std::strerror(errno);
    return -1;
}

int FlushToDisk(int fd) {
    return _commit(fd) == 0 ? 0 : errno;
}

void GiveCreatePermissions(int) {}

void RemoveFile(const std::string& path) {
    _wunlink(ToUtf16(path).c_str());
}

std::string RenameReplacing(const std::string& from, const std::string& to) {
    if (MoveFileExW(ToUtf16(from).c_str(), ToUtf16(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return std::string();
    return SystemReason(GetLastError());
}

bool RenameToNewName(const std::string& from, const std::string& to, bool* exists, std::string* reason) {
    *exists = false;
    // Without MOVEFILE_REPLACE_EXISTING the move fails where a file has the name.
    if (MoveFileExW(ToUtf16(from).c_str(), ToUtf16(to).c_str(), MOVEFILE_WRITE_THROUGH)) return true;
    // Kept in a variable because later calls may overwrite the last error, and both answers below
    // are drawn from it.
    const DWORD error = GetLastError();
    *exists = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    *reason = SystemReason(error);
    return false;
}

void FlushFolder(const std::string&) {}  // MOVEFILE_WRITE_THROUGH did it

#else

bool StatusOf(const std::string& path, bool followLink, FileStatus* status, std::string* reason) {
    struct stat info;
    if ((followLink ? stat(path.c_str(), &info) : lstat(path.c_str(), &info)) != 0) {
        *reason = std::strerror(errno);
        return false;
    }
    *status = FileStatus();
    // What matches no test counts as Device. FileKind has no value for a link here, so with
    // followLink false a symbolic link lands there too.
    status->kind = S_ISREG(info.st_mode)    ? FileKind::Regular
                   : S_ISDIR(info.st_mode)  ? FileKind::Folder
                   : S_ISFIFO(info.st_mode) ? FileKind::Fifo
                   : S_ISSOCK(info.st_mode) ? FileKind::Socket
                                            : FileKind::Device;
    status->volume = static_cast<uint64_t>(info.st_dev);
    status->index = static_cast<uint64_t>(info.st_ino);
    return true;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

int CreateUniqueFile(const std::string& prefix, std::string* name, std::string* reason) {
    // mkstemp writes the random characters over the six X, so the string is both its input and the
    // name it answers.
    std::string candidate = prefix + "XXXXXX";
    const int fd = mkstemp(candidate.data());
    if (fd < 0) {
        *reason = std::strerror(errno);
        return -1;
    }
    *name = candidate;
    return fd;
}

int FlushToDisk(int fd) {
    return fsync(fd) == 0 ? 0 : errno;
}

void GiveCreatePermissions(int fd) {
    // The umask can only be read by setting it, so it is put back at once. mkstemp makes the file
    // 0600; with a umask of 022 it becomes 0666 & ~022 = 0644.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

void RemoveFile(const std::string& path) {
    unlink(path.c_str());
}

std::string RenameReplacing(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0 ? std::string() : std::strerror(errno);
}

bool RenameToNewName(const std::string& from, const std::string& to, bool* exists, std::string* reason) {
    *exists = false;
    // A hard link is made only where no file has the name.
    if (link(from.c_str(), to.c_str()) != 0) {
        *exists = errno == EEXIST;
        *reason = std::strerror(errno);
        return false;
    }
    // The link gave the file a second name; dropping the first completes the rename.
    unlink(from.c_str());
    return true;
}

void FlushFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    // Flushing the file alone does not settle its name: the entry belongs to the folder, which
    // needs its own fsync.
    fsync(fd);
    close(fd);
}

#endif

}  // namespace appdetail::host
