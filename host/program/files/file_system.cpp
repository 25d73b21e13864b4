#include "files/file_system.h"

#include <algorithm>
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

#include <climits>
#include <cstdlib>
#endif

namespace appdetail::host {

std::filesystem::path PathFromUtf8(const std::string& path) {
    return std::filesystem::u8path(path);
}

std::string Utf8FromPath(const std::filesystem::path& path) {
    return path.u8string();
}

const char* KindName(FileKind kind) {
    switch (kind) {
        case FileKind::Regular: return "a regular file";
        case FileKind::Folder: return "a folder";
        case FileKind::Fifo: return "a FIFO";
        case FileKind::Socket: return "a socket";
        case FileKind::Device: return "a device";
        case FileKind::Link: return "a symbolic link";
        case FileKind::Unknown: return "a file of unknown kind";
    }
    return "a file";
}

namespace {

#if defined(_WIN32)
// Windows takes either slash between folders; elsewhere a backslash is an ordinary character of a
// name.
constexpr const char* kSeparators = "/\\";
#else
constexpr const char* kSeparators = "/";
#endif

}  // namespace

std::string FolderOf(const std::string& path) {
    // "a/b" gives "a" and "b" gives ".". A slash at position 0 is kept, because "/b" sits in "/"
    // and an empty name would mean no folder at all.
    const size_t slash = path.find_last_of(kSeparators);
    if (slash == std::string::npos) return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
    const size_t slash = path.find_last_of(kSeparators);
    // A name that ends in a separator has an empty last part: "a/b/" gives "", while FolderOf
    // gives "a/b" for it.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int WriteFailure(int fd) {
#if defined(_WIN32)
    const bool diskFull = _doserrno == ERROR_DISK_FULL || _doserrno == ERROR_HANDLE_DISK_FULL;
    // Wine tells a write its host refuses for room (a full disk, a file
    // size limit) as EINVAL with no system code, or, after a short write,
    // as ERROR_FILE_NOT_FOUND: neither can be true of an open disk file.
    const bool hostFull = (_doserrno == 0 && errno == EINVAL) || _doserrno == ERROR_FILE_NOT_FOUND;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (diskFull || (hostFull && handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK))
        return ENOSPC;
#else
    (void)fd;
#endif
    return errno;
}

int WriteAll(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const size_t chunk = std::min<size_t>(bytes.size() - done, 1u << 30);
#if defined(_WIN32)
        _doserrno = 0;  // so that a failure the runtime finds alone shows no earlier system code
#endif
        const auto written = write(fd, bytes.data() + done, static_cast<unsigned>(chunk));
        if (written < 0) {
            if (errno == EINTR) continue;
            return WriteFailure(fd);
        }
        done += static_cast<size_t>(written);
    }
    return 0;
}

#if defined(_WIN32)
namespace {

using hostkit::ToUtf16;

// The temporary name's random part: six letters or digits.
std::string RandomTail() {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Made once, at the first call, and shared by later ones.
    static std::random_device random;
    std::string tail;
    // The array's size includes its closing NUL; without it 62 characters remain, which makes
    // about 56.8 billion different tails.
    for (int i = 0; i < 6; ++i) tail += kLetters[random() % (sizeof kLetters - 1)];
    return tail;
}

// The system's text for a Win32 error, in UTF-8, on one line.
std::string SystemReason(DWORD code) {
    return hostkit::WindowsErrorText(code);
}

// What an open handle is; `linkItself` when it was opened as a reparse point.
bool StatusOfHandle(HANDLE file, bool linkItself, FileStatus* status, std::string* reason) {
    *status = FileStatus();
    // The type is asked first because only a disk file has the details read below. For a pipe or a
    // device, volume, index and mode stay 0, so the identity must not be compared for those.
    const DWORD type = GetFileType(file);
    if (type == FILE_TYPE_PIPE) {
        status->kind = FileKind::Fifo;
        return true;
    }
    if (type != FILE_TYPE_DISK) {
        status->kind = FileKind::Device;
        return true;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) {
        *reason = SystemReason(GetLastError());
        return false;
    }
    const DWORD attributes = info.dwFileAttributes;
    // The link test comes before the folder test because a link to a folder carries both
    // attributes and would otherwise pass for the folder itself.
    status->kind = linkItself && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? FileKind::Link
                   : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0                 ? FileKind::Folder
                                                                                  : FileKind::Regular;
    status->volume = info.dwVolumeSerialNumber;
    status->index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    // All attributes are stored as they are; GiveMode picks out the ones it carries over.
    status->mode = attributes;
    status->readOnly = (attributes & FILE_ATTRIBUTE_READONLY) != 0;
    return true;
}

// A handle that asks no access, only what the file is (even a locked file
// tells that), or INVALID_HANDLE_VALUE.
HANDLE OpenToLookAt(const std::string& path, bool followLink) {
    // Without the backup flag CreateFileW refuses folders. With the reparse flag it stops at a
    // link instead of opening what the link leads to.
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return CreateFileW(ToUtf16(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, flags, nullptr);
}

}  // namespace

Lookup LookUp(const std::string& path, bool followLink, FileStatus* status, std::string* reason) {
    HANDLE file = OpenToLookAt(path, followLink);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        *reason = SystemReason(error);
        // A missing folder on the way counts as Absent just as a missing file does.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Lookup::Absent;
        return error == ERROR_CANT_RESOLVE_FILENAME ? Lookup::Loop : Lookup::Failed;
    }
    // Without followLink the handle is on the link itself, so only then may the answer be Link.
    const bool known = StatusOfHandle(file, !followLink, status, reason);
    CloseHandle(file);
    return known ? Lookup::Found : Lookup::Failed;
}

bool StandardInputStatus(FileStatus* status, std::string* reason) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    // Null means the program was given no standard input at all, which is told with the error
    // POSIX has for a closed descriptor.
    if (input == nullptr || input == INVALID_HANDLE_VALUE) {
        *reason = std::strerror(EBADF);
        return false;
    }
    if (StatusOfHandle(input, false, status, reason)) return true;
    // Wine hands a program started from a Unix shell a handle for its
    // descriptor 0 that reads but answers no questions; real Windows
    // handles always do.
    *status = FileStatus();
    status->kind = FileKind::Unknown;
    // *reason may still hold the text of the question that failed, so it means something only when
    // the answer is false.
    return true;
}

bool ResolvedPath(const std::string& path, std::string* resolved, std::string* reason) {
    HANDLE file = OpenToLookAt(path, true);
    if (file == INVALID_HANDLE_VALUE) {
        *reason = SystemReason(GetLastError());
        return false;
    }
    std::wstring name(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()), VOLUME_NAME_DOS);
    if (length >= name.size()) {  // too small: the answer is the size needed
        // On success the length leaves out the closing NUL, but the size needed counts it. An
        // answer of 300 makes the buffer 301, and the second call then answers 299.
        name.resize(length + 1);
        length = GetFinalPathNameByHandleW(file, name.data(), static_cast<DWORD>(name.size()), VOLUME_NAME_DOS);
    }
    // Taken before CloseHandle, which may set an error of its own.
    const DWORD error = GetLastError();
    CloseHandle(file);
    // A length of 0 is a failure. One that still does not fit means that the name grew between the
    // two calls, and the buffer then holds no usable name.
    if (length == 0 || length >= name.size()) {
        *reason = SystemReason(error);
        return false;
    }
    *resolved = hostkit::ToUtf8(name.data(), length);
    return true;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return _wfopen(ToUtf16(path).c_str(), ToUtf16(mode).c_str());
}

int CreateUniqueFile(const std::string& folder, std::string* name, std::string* reason) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A backslash: the folder may be a \\?\ path (a link's target), where '/' is no separator.
        const std::string candidate = folder + "\\.appdetail-" + RandomTail();
        // Shared for deletion, so that the console handler can remove it
        // while it is open (files/write_cleanup.h).
        const HANDLE file = CreateFileW(ToUtf16(candidate).c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                errno = EEXIST;
                continue;
            }
            // The C runtime's texts, as the other calls of this layer give them.
            *reason = error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND ? std::strerror(ENOENT)
                      : error == ERROR_ACCESS_DENIED                                 ? std::strerror(EACCES)
                      : error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL  ? std::strerror(ENOSPC)
                                                                                     : SystemReason(error);
            return -1;
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
        if (fd >= 0) {
            *name = candidate;
            return fd;
        }
        CloseHandle(file);
        DeleteFileW(ToUtf16(candidate).c_str());
        break;
    }
    *reason = std::strerror(errno);
    return -1;
}

int FlushToDisk(int fd) {
    return _commit(fd) == 0 ? 0 : errno;
}

void GiveCreatePermissions(int) {}

std::string GiveMode(const std::string& path, int, const FileStatus& status) {
    // What a user sets on a file and expects kept; the rest is the system's.
    const DWORD kept = status.mode & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (SetFileAttributesW(ToUtf16(path).c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL)) return std::string();
    return SystemReason(GetLastError());
}

void RemoveFile(const std::string& path) {
    _wunlink(ToUtf16(path).c_str());
}

bool NameTaken(const std::string& path) {
    // Wine neither opens nor lists a Unix link to nothing (or a loop), but
    // makes no file where one is: a file made only where no name is taken,
    // and gone again when closed, shows it.
    const HANDLE probe = CreateFileW(ToUtf16(path).c_str(), GENERIC_READ, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        return false;
    }
    const DWORD error = GetLastError();
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

intptr_t HoldDatabase(const std::string& path, bool* inUse, std::string* reason) {
    // A SQLite connection keeps its file open, sharing read and write but
    // not delete: opened sharing neither, the file shows whether one has it.
    // The handle is not kept (the system replaces no file open here); a
    // connection opened after the look keeps the file from being replaced,
    // since it does not share delete.
    const HANDLE file = CreateFileW(ToUtf16(path).c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        *inUse = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
        *reason = SystemReason(error);
        return -1;
    }
    CloseHandle(file);
    return 0;
}

void ReleaseDatabase(intptr_t) {}

bool PutInPlace(const std::string& from, const std::string& to, bool* exists, std::string* reason) {
    *exists = false;
    const std::wstring source = ToUtf16(from);
    const std::wstring target = ToUtf16(to);
    // A hard link is made only where no name is taken, in one step. (Wine's
    // MoveFileExW without replacing looks first and renames after: a file
    // made between the two would be replaced.)
    if (CreateHardLinkW(target.c_str(), source.c_str(), nullptr)) {
        // Both names now lead to the same file, so removing the old one leaves the content in
        // place under `to`.
        DeleteFileW(source.c_str());
        return true;
    }
    DWORD error = GetLastError();
    // A file system without links (FAT): Windows' own move without
    // replacing is one step there.
    if ((error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) &&
        MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
        return true;
    // With either of these errors the move above was tried and failed too, so its error is the one
    // to report; otherwise the hard link's error stands.
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) error = GetLastError();
    *exists = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
    *reason = SystemReason(error);
    return false;
}

std::string RenameReplacing(const std::string& from, const std::string& to) {
    if (MoveFileExW(ToUtf16(from).c_str(), ToUtf16(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return std::string();
    return SystemReason(GetLastError());
}

// There is no exchange on this platform, so callers need another way to replace a file whenever
// this answers false.
bool Exchange(const std::string&, const std::string&) {
    return false;
}

void FlushFolder(const std::string&) {}  // the moves wrote through

#else

namespace {

void Fill(const struct stat& info, FileStatus* status) {
    *status = FileStatus();
    status->kind = S_ISREG(info.st_mode)    ? FileKind::Regular
                   : S_ISDIR(info.st_mode)  ? FileKind::Folder
                   : S_ISFIFO(info.st_mode) ? FileKind::Fifo
                   : S_ISSOCK(info.st_mode) ? FileKind::Socket
                   : S_ISLNK(info.st_mode)  ? FileKind::Link
                                            : FileKind::Device;
    status->volume = static_cast<uint64_t>(info.st_dev);
    status->index = static_cast<uint64_t>(info.st_ino);
    // The permission bits only: set-user-ID and the like are never carried
    // over to new content.
    status->mode = static_cast<uint32_t>(info.st_mode & 0777);
    status->owner = static_cast<uint32_t>(info.st_uid);
    status->group = static_cast<uint32_t>(info.st_gid);
    // By its mode, as Windows reads the read-only attribute: not by who asks
    // (root may write anything).
    status->readOnly = (info.st_mode & 0222) == 0;
}

}  // namespace

Lookup LookUp(const std::string& path, bool followLink, FileStatus* status, std::string* reason) {
    struct stat info;
    if ((followLink ? stat(path.c_str(), &info) : lstat(path.c_str(), &info)) != 0) {
        // Saved first, because strerror and the string assignment may change errno before the
        // result is chosen.
        const int error = errno;
        *reason = std::strerror(error);
        return error == ENOENT ? Lookup::Absent : error == ELOOP ? Lookup::Loop : Lookup::Failed;
    }
    Fill(info, status);
    return Lookup::Found;
}

bool StandardInputStatus(FileStatus* status, std::string* reason) {
    struct stat info;
    // Descriptor 0 is asked directly, so a file redirected with `<` gives the same volume and
    // index as LookUp on its name.
    if (fstat(0, &info) != 0) {
        *reason = std::strerror(errno);
        return false;
    }
    Fill(info, status);
    return true;
}

bool ResolvedPath(const std::string& path, std::string* resolved, std::string* reason) {
    // Given a null buffer, realpath allocates one of the size it needs. It belongs to this
    // function and is freed once copied.
    char* name = realpath(path.c_str(), nullptr);
    if (name == nullptr) {
        *reason = std::strerror(errno);
        return false;
    }
    *resolved = name;
    std::free(name);
    return true;
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

int CreateUniqueFile(const std::string& folder, std::string* name, std::string* reason) {
    // mkstemp replaces the six X in place and opens the file in the same step, so nobody can take
    // the name between choosing and creating it.
    std::string candidate = folder + "/.appdetail-XXXXXX";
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
    // Setting the umask is the only call that reads it, hence the second call to restore it. The
    // file starts as 0600 from mkstemp; a umask of 027 turns it into 0666 & ~027 = 0640.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
}

std::string GiveMode(const std::string&, int fd, const FileStatus& status) {
    // Owner and group first (a change of owner may clear mode bits); a user
    // who may not give them (only root may give a file away) keeps the file
    // as their own, as any program that writes a new file does.
    struct stat info;
    if (fstat(fd, &info) == 0 && (info.st_uid != status.owner || info.st_gid != status.group) &&
        fchown(fd, static_cast<uid_t>(status.owner), static_cast<gid_t>(status.group)) != 0 && errno != EPERM)
        return std::strerror(errno);
    return fchmod(fd, static_cast<mode_t>(status.mode & 0777)) == 0 ? std::string() : std::strerror(errno);
}

void RemoveFile(const std::string& path) {
    unlink(path.c_str());
}

bool NameTaken(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

namespace {

// Where SQLite's unix file locks lie: the pending byte, the reserved byte
// and the 510 shared bytes after them, in the lock-byte page of SQLite's file format.
constexpr off_t kSqliteLockStart = 0x40000000;
constexpr off_t kSqliteLockBytes = 512;

}  // namespace

intptr_t HoldDatabase(const std::string& path, bool* inUse, std::string* reason) {
    *inUse = false;
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        *reason = std::strerror(errno);
        return -1;
    }
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kSqliteLockStart;
    lock.l_len = kSqliteLockBytes;
    if (fcntl(fd, F_SETLK, &lock) != 0) {
        const int error = errno;
        close(fd);
        *inUse = error == EAGAIN || error == EACCES;
        *reason = std::strerror(error);
        return -1;
    }
    return fd;
}

void ReleaseDatabase(intptr_t hold) {
    if (hold >= 0) close(static_cast<int>(hold));  // the lock goes with it
}

bool PutInPlace(const std::string& from, const std::string& to, bool* exists, std::string* reason) {
    *exists = false;
    // A name already taken fails here with EEXIST, which passes by the fallback and is reported
    // below.
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // A file system that cannot rename without replacing (EINVAL) still
    // makes a hard link only where no name is taken.
    if (errno == EINVAL || errno == ENOSYS) {
        // When this fails as well, errno is now the link's, so *exists and *reason describe the
        // last attempt.
        if (link(from.c_str(), to.c_str()) == 0) {
            unlink(from.c_str());
            return true;
        }
    }
    *exists = errno == EEXIST;
    *reason = std::strerror(errno);
    return false;
}

std::string RenameReplacing(const std::string& from, const std::string& to) {
    // rename swaps the entry in one step: whoever opens `to` meanwhile gets the old file or the
    // new one, never a gap.
    return rename(from.c_str(), to.c_str()) == 0 ? std::string() : std::strerror(errno);
}

bool Exchange(const std::string& from, const std::string& to) {
    // Both names must exist. Afterwards `from` names what `to` named before, so the old file is
    // still there to be looked at, put back or removed.
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0;
}

void FlushFolder(const std::string& folder) {
    // O_DIRECTORY makes the open fail on anything but a folder, so no other kind of file is
    // flushed by mistake.
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    // A new name can be lost in a power cut until its folder is flushed, even when the file's own
    // bytes are already on disk.
    fsync(fd);
    close(fd);
}

#endif

}  // namespace appdetail::host
