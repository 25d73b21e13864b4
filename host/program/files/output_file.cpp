#include "files/output_file.h"

#include <cstring>
#include <utility>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/errors.h"
#include "cli/stdout_writer.h"
#include "cli/visible_text.h"

namespace appdetail::host {
namespace {

// Where the content goes and what is there now.
struct Target {
    std::string name;      // the path, or the file a link leads to
    bool exists = false;   // a regular file is to be replaced
    FileStatus status;     // that file's, when it exists
};

enum class Verdict { Allowed, Exists, Refused };

bool SameFile(const FileStatus& a, const FileStatus& b) {
    return a.volume == b.volume && a.index == b.index;
}

// Judges the name as it is now: Allowed (with *target), Exists (a file has
// the name and there is no leave to replace it) or Refused (*why says why).
Verdict Judge(const std::string& path, bool replace, const std::vector<InputName>& reads, Target* target,
              std::string* why) {
    *target = Target();
    target->name = path;
    FileStatus status;
    std::string reason;
    // Nothing there (or an unreachable folder: the write says why).
    if (LookUp(path, false, &status, &reason) != Lookup::Found) return Verdict::Allowed;
    if (status.kind == FileKind::Link) {
        const Lookup lookup = LookUp(path, true, &status, &reason);
        if (lookup == Lookup::Absent) {
            *why = "is a symbolic link to nothing; it is never replaced";
            return Verdict::Refused;
        }
        if (lookup == Lookup::Loop) {
            *why = "is a loop of symbolic links; it is never replaced";
            return Verdict::Refused;
        }
        if (lookup == Lookup::Failed) {
            *why = "is a symbolic link that cannot be followed: " + reason;
            return Verdict::Refused;
        }
        if (status.kind != FileKind::Regular) {
            *why = std::string("is a symbolic link to ") + KindName(status.kind) +
                   "; only a regular file is ever replaced";
            return Verdict::Refused;
        }
    }
    for (const InputName& read : reads) {
        FileStatus source;
        if (!InputIdentity(read, &source) || status.kind != FileKind::Regular) continue;
        if (source.kind == FileKind::Regular && SameFile(source, status)) {
            *why = std::string("is the ") + InputRoleName(read.role) + " " + InputNameText(read) +
                   " that this run reads; it is never overwritten";
            return Verdict::Refused;
        }
        // Read, but the system cannot say which file it is (Wine's handle
        // for a standard input redirected from a file by a Unix shell): it
        // may be this one, so this one is not replaced.
        if (replace && source.kind == FileKind::Unknown) {
            *why = std::string("may be the ") + InputRoleName(read.role) + " " + InputNameText(read) +
                   " that this run reads (the system does not say which file that is); it is never overwritten";
            return Verdict::Refused;
        }
    }
    if (status.kind == FileKind::Folder) {
        *why = "is a folder";
        return Verdict::Refused;
    }
    if (status.kind != FileKind::Regular) {
        *why = std::string("is ") + KindName(status.kind) + "; only a regular file is ever replaced";
        return Verdict::Refused;
    }
    if (!replace) return Verdict::Exists;
    if (status.readOnly) {
        *why = "is read-only; it is never replaced";
        return Verdict::Refused;
    }
    // The file itself, whatever name leads to it (Wine shows a Unix link
    // as the file it leads to: only the final name tells).
    if (!ResolvedPath(path, &target->name, &reason)) {
        *why = "cannot be followed to its file: " + reason;
        return Verdict::Refused;
    }
    target->exists = true;
    target->status = status;
    return Verdict::Allowed;
}

// A temporary file in the target's folder, removed unless it was put into
// place.
class TemporaryFile {
public:
    TemporaryFile(const std::string& folder, const std::string& failure) {
        std::string reason;
        fd_ = CreateUniqueFile(folder, &name_, &reason);
        if (fd_ < 0)
            throw RuntimeFailure(failure + "cannot make a temporary file in " + VisibleText(folder) + ": " + reason);
    }
    ~TemporaryFile() {
        Close();
        if (!name_.empty()) RemoveFile(name_);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& name() const { return name_; }
    int fd() const { return fd_; }
    // Closed before it is put into place: Windows moves no file that is open.
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    // Put into place: its name is the target's now.
    void Kept() { name_.clear(); }

private:
    std::string name_;
    int fd_ = -1;
};

}  // namespace

OutputFile::OutputFile(std::string path, std::string role, bool replace, std::vector<InputName> reads)
    : path_(std::move(path)), role_(std::move(role)), replace_(replace), reads_(std::move(reads)) {
    if (path_.empty()) throw UsageError("the " + role_ + " name is empty");
    Target target;
    std::string why;
    const std::string named = "the " + role_ + " '" + VisibleText(path_) + "' ";
    switch (Judge(path_, replace_, reads_, &target, &why)) {
    case Verdict::Allowed: return;
    case Verdict::Exists: throw UsageError(named + "exists already; --force replaces it");
    case Verdict::Refused: throw UsageError(named + why);
    }
}

void OutputFile::Write(const std::string& bytes) const {
    Put([&](const std::string&, int fd) {
        if (const int error = WriteAll(fd, bytes); error != 0)
            throw RuntimeFailure("cannot write the " + role_ + " '" + VisibleText(path_) + "': " + std::strerror(error));
    });
}

void OutputFile::Stream(const std::function<void(std::ostream& out)>& write) const {
    Put([&](const std::string&, int fd) {
        DescriptorBuffer buffer(fd);
        std::ostream out(&buffer);
        write(out);
        out.flush();
        if (buffer.Error() != 0)
            throw RuntimeFailure("cannot write the " + role_ + " '" + VisibleText(path_) + "': " +
                                 std::strerror(buffer.Error()));
    });
}

void OutputFile::Fill(const std::function<void(const std::string& temporary)>& fill) const {
    Put([&](const std::string& temporary, int) { fill(temporary); });
}

void OutputFile::Put(const std::function<void(const std::string& temporary, int fd)>& fill) const {
    const std::string named = "the " + role_ + " '" + VisibleText(path_) + "'";
    const std::string failure = "cannot write " + named + ": ";
    const std::string appeared = named + " appeared during the run; it is left as it is, and nothing was written";
    // The name is judged again: it may have changed while the run worked.
    Target target;
    std::string why;
    const Verdict verdict = Judge(path_, replace_, reads_, &target, &why);
    if (verdict == Verdict::Exists) throw RuntimeFailure(appeared);
    if (verdict == Verdict::Refused) throw RuntimeFailure(named + " " + why + " (it changed during the run)");

    TemporaryFile temporary(FolderOf(target.name), failure);
    fill(temporary.name(), temporary.fd());
    if (const int error = FlushToDisk(temporary.fd()); error != 0) throw RuntimeFailure(failure + std::strerror(error));
    if (!target.exists) {
        GiveCreatePermissions(temporary.fd());
    } else if (const std::string reason = GiveMode(temporary.name(), temporary.fd(), target.status.mode);
               !reason.empty()) {
        throw RuntimeFailure(failure + "cannot give it the mode of the file it replaces: " + reason);
    }
    temporary.Close();

    FileStatus now;
    std::string reason;
    const std::string changed = named + " changed during the run; it is left as it is, and nothing was written";
    // Replaced only when it is still the file judged a moment ago.
    auto stillJudged = [&](const FileStatus& status) {
        return status.kind == FileKind::Regular && SameFile(status, target.status);
    };
    const Lookup lookup = target.exists ? LookUp(target.name, false, &now, &reason) : Lookup::Absent;
    if (lookup == Lookup::Found) {
        if (!stillJudged(now)) throw RuntimeFailure(changed);
        if (Exchange(temporary.name(), target.name)) {
            // Swapped in one step: what had the name is looked at under the
            // temporary one, and swapped back unless it is still the file
            // judged; if it is, it goes with the temporary name.
            const bool judged = LookUp(temporary.name(), false, &now, &reason) == Lookup::Found && stillJudged(now);
            if (judged) {
                RemoveFile(temporary.name());
                temporary.Kept();
                FlushFolder(FolderOf(target.name));
                return;
            }
            if (!Exchange(temporary.name(), target.name)) {
                temporary.Kept();  // holds what had the name: not ours to remove
                throw RuntimeFailure(named + " changed during the run and could not be given back its name: it is " +
                                     VisibleText(temporary.name()) + " now");
            }
            throw RuntimeFailure(changed);
        }
        // No swap where the system has none: the look just before is all.
        if (const std::string failed = RenameReplacing(temporary.name(), target.name); !failed.empty())
            throw RuntimeFailure(failure + failed);
        temporary.Kept();
    } else {
        bool exists = false;
        if (!PutInPlace(temporary.name(), target.name, &exists, &reason))
            throw RuntimeFailure(exists ? appeared : failure + reason);
        temporary.Kept();
    }
    FlushFolder(FolderOf(target.name));
}

}  // namespace appdetail::host
