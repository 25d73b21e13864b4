#include "safe_output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "errors.h"

namespace appdetail::host {
namespace {

std::string Reason(int error) {
    return std::strerror(error);
}

std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A temporary file beside `path`: a hidden name with a random tail, made
// exclusively, so that it is the folder's file system and no one else's.
class TemporaryFile {
public:
    TemporaryFile(const std::string& path, const std::string& what) {
        name_ = Folder(path) + "/." + BaseName(path) + ".XXXXXX";
        fd_ = mkstemp(name_.data());
        if (fd_ < 0) {
            const int error = errno;
            name_.clear();
            throw RuntimeFailure("cannot write the " + what + " '" + path + "': cannot make a temporary file in " +
                                 Folder(path) + ": " + Reason(error));
        }
    }
    ~TemporaryFile() {
        if (fd_ >= 0) close(fd_);
        if (!name_.empty()) unlink(name_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& name() const { return name_; }
    int fd() const { return fd_; }
    // Once renamed, the name is the target's: nothing to remove.
    void Kept() { name_.clear(); }

private:
    std::string name_;
    int fd_ = -1;
};

// Writes everything, then flushes it to disk; 0 or the errno of the failure.
int WriteAll(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<size_t>(written);
    }
    return fsync(fd) == 0 ? 0 : errno;
}

// The rename reaches the disk with the folder's own flush; a failure there
// changes nothing the user can act on, so it is not reported.
void FlushFolder(const std::string& path) {
    const int folder = open(Folder(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (folder < 0) return;
    fsync(folder);
    close(folder);
}

}  // namespace

void CheckOutputPath(const std::string& path, const std::string& what, bool replace,
                     const std::vector<std::string>& readPaths) {
    struct stat target;
    if (stat(path.c_str(), &target) != 0) return;  // nothing there (or unreachable: the write will say)
    for (const std::string& read : readPaths) {
        struct stat source;
        if (!read.empty() && stat(read.c_str(), &source) == 0 && SameFile(source, target))
            throw UsageError("the " + what + " '" + path + "' is the file '" + read +
                             "' that this run reads; it is never overwritten");
    }
    if (S_ISDIR(target.st_mode)) throw UsageError("the " + what + " '" + path + "' is a folder");
    if (!replace)
        throw UsageError("the " + what + " '" + path + "' exists already; --force replaces it");
}

void ReplaceFileContent(const std::string& path, const std::string& what, const std::string& bytes) {
    TemporaryFile temporary(path, what);
    if (const int error = WriteAll(temporary.fd(), bytes); error != 0)
        throw RuntimeFailure("cannot write the " + what + " '" + path + "': " + Reason(error));
    // The new file gets the permissions a plain create would give it.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(temporary.fd(), 0666 & ~mask);
    if (rename(temporary.name().c_str(), path.c_str()) != 0)
        throw RuntimeFailure("cannot write the " + what + " '" + path + "': " + Reason(errno));
    temporary.Kept();
    FlushFolder(path);
}

void CreateNewFile(const std::string& path, const std::string& what,
                   const std::function<void(const std::string&)>& fill) {
    TemporaryFile temporary(path, what);
    fill(temporary.name());
    if (fsync(temporary.fd()) != 0)
        throw RuntimeFailure("cannot write the " + what + " '" + path + "': " + Reason(errno));
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(temporary.fd(), 0666 & ~mask);
    // A hard link is made only where no file has the name: an existing one
    // (made meanwhile, too) is never replaced.
    if (link(temporary.name().c_str(), path.c_str()) != 0) {
        const int error = errno;
        if (error == EEXIST)
            throw RuntimeFailure("the " + what + " '" + path + "' exists already; it is left as it is");
        throw RuntimeFailure("cannot write the " + what + " '" + path + "': " + Reason(error));
    }
    FlushFolder(path);
}

}  // namespace appdetail::host
