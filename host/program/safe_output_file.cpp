#include "safe_output_file.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "errors.h"
#include "file_system.h"
#include "visible_text.h"

namespace appdetail::host {
namespace {

std::string Reason(int error) {
    return std::strerror(error);
}

#if defined(_WIN32)
constexpr const char* kSeparators = "/\\";
#else
constexpr const char* kSeparators = "/";
#endif

std::string Folder(const std::string& path) {
    const size_t slash = path.find_last_of(kSeparators);
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of(kSeparators);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameFile(const FileStatus& a, const FileStatus& b) {
    return a.volume == b.volume && a.index == b.index;
}

// A temporary file beside `path`: a hidden name with a random tail, made
// exclusively, so that it is the folder's file system and no one else's.
class TemporaryFile {
public:
    TemporaryFile(const std::string& path, const std::string& what) {
        std::string reason;
        fd_ = CreateUniqueFile(Folder(path) + "/." + BaseName(path) + ".", &name_, &reason);
        if (fd_ < 0)
            throw RuntimeFailure("cannot write the " + what + " " + Quoted(path) +
                                 ": cannot make a temporary file in " + Folder(path) + ": " + reason);
    }
    ~TemporaryFile() {
        Close();
        if (!name_.empty()) RemoveFile(name_);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& name() const { return name_; }
    int fd() const { return fd_; }
    // Closed before the rename: Windows renames no file that is open.
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    // Once renamed, the name is the target's: nothing to remove.
    void Kept() { name_.clear(); }

private:
    std::string name_;
    int fd_ = -1;
};

// Writes everything, then flushes it to disk; 0 or the errno of the failure.
int WriteAll(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const auto written = write(fd, bytes.data() + done, static_cast<unsigned>(bytes.size() - done));
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<size_t>(written);
    }
    return FlushToDisk(fd);
}

}  // namespace

void CheckOutputPath(const std::string& path, const std::string& what, bool replace,
                     const std::vector<std::string>& readPaths) {
    FileStatus target;
    std::string reason;
    if (!StatusOf(path, true, &target, &reason)) return;  // nothing there (or unreachable: the write will say)
    for (const std::string& read : readPaths) {
        FileStatus source;
        if (!read.empty() && StatusOf(read, true, &source, &reason) && SameFile(source, target))
            throw UsageError("the " + what + " " + Quoted(path) + " is the file " + Quoted(read) +
                             " that this run reads; it is never overwritten");
    }
    if (target.kind == FileKind::Folder) throw UsageError("the " + what + " " + Quoted(path) + " is a folder");
    if (!replace)
        throw UsageError("the " + what + " " + Quoted(path) + " exists already; --force replaces it");
}

void ReplaceFileContent(const std::string& path, const std::string& what, const std::string& bytes) {
    TemporaryFile temporary(path, what);
    if (const int error = WriteAll(temporary.fd(), bytes); error != 0)
        throw RuntimeFailure("cannot write the " + what + " " + Quoted(path) + ": " + Reason(error));
    // The new file gets the permissions a plain create would give it.
    GiveCreatePermissions(temporary.fd());
    temporary.Close();
    if (const std::string reason = RenameReplacing(temporary.name(), path); !reason.empty())
        throw RuntimeFailure("cannot write the " + what + " " + Quoted(path) + ": " + reason);
    temporary.Kept();
    FlushFolder(Folder(path));
}

void CreateNewFile(const std::string& path, const std::string& what,
                   const std::function<void(const std::string&)>& fill) {
    TemporaryFile temporary(path, what);
    fill(temporary.name());
    if (const int error = FlushToDisk(temporary.fd()); error != 0)
        throw RuntimeFailure("cannot write the " + what + " " + Quoted(path) + ": " + Reason(error));
    GiveCreatePermissions(temporary.fd());
    temporary.Close();
    // An existing file (made meanwhile, too) is never replaced.
    bool exists = false;
    std::string reason;
    if (!RenameToNewName(temporary.name(), path, &exists, &reason)) {
        if (exists) throw RuntimeFailure("the " + what + " " + Quoted(path) + " exists already; it is left as it is");
        throw RuntimeFailure("cannot write the " + what + " " + Quoted(path) + ": " + reason);
    }
    temporary.Kept();
    FlushFolder(Folder(path));
}

}  // namespace appdetail::host
