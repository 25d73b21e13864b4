#include "files/output_file.h"

#include <cstring>
#include <iostream>
#include <optional>
#include <utility>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli/errors.h"
#include "cli/messages.h"
#include "cli/stdout_writer.h"
#include "cli/visible_text.h"
#include "files/write_cleanup.h"

namespace appdetail::host {
namespace {

// Where the content goes and what is there now.
struct Target {
    std::string name;     // the path, or the file a link leads to
    bool exists = false;  // a regular file is to be replaced
    FileStatus status;    // that file's, when it exists
};

enum class Verdict { Allowed, Exists, Refused };

bool SameFile(const FileStatus& a, const FileStatus& b) {
    return a.volume == b.volume && a.index == b.index;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Why `path` is a sidecar of a catalogue the run reads, or "": by name (the
// catalogue's name and a sidecar's ending, whether that sidecar exists or
// not) or, when it exists (`status`), by identity (a hard link to it).
std::string SidecarOfRead(const std::string& path, const FileStatus* status, const std::vector<InputName>& reads) {
    for (const InputName& read : reads) {
        FileStatus catalogue;
        if (read.role != InputRole::Catalogue || !InputIdentity(read, &catalogue) ||
            catalogue.kind != FileKind::Regular)
            continue;
        std::string resolved;
        std::string reason;
        const bool followed = ResolvedPath(read.path, &resolved, &reason);
        for (const Sidecar& sidecar : kSidecars) {
            FileStatus found;
            const bool byName = EndsWith(path, sidecar.suffix) &&
                                LookUp(path.substr(0, path.size() - std::strlen(sidecar.suffix)), true, &found,
                                       &reason) == Lookup::Found &&
                                found.kind == FileKind::Regular && SameFile(found, catalogue);
            const bool byIdentity = status != nullptr && followed &&
                                    LookUp(resolved + sidecar.suffix, true, &found, &reason) == Lookup::Found &&
                                    SameFile(found, *status);
            if (byName || byIdentity)
                return std::string("is the ") + sidecar.what + " of the " + InputRoleName(read.role) + " " +
                       InputNameText(read) + " that this run reads; it is never overwritten";
        }
    }
    return std::string();
}

// The sidecars beside the database `name` now (the file itself: `shown` is
// the name messages give it). A name that is no regular file (a folder, a
// link), or a file the run reads, is never removed: *why says so.
std::vector<std::string> SidecarsOf(const std::string& name, const std::string& shown, std::string* why,
                                    const std::vector<InputName>& reads = {}) {
    std::vector<std::string> found;
    for (const Sidecar& sidecar : kSidecars) {
        const std::string path = name + sidecar.suffix;
        FileStatus status;
        std::string reason;
        const Lookup lookup = LookUp(path, false, &status, &reason);
        if (lookup == Lookup::Absent) continue;
        if (lookup != Lookup::Found || status.kind != FileKind::Regular) {
            *why = std::string("has a ") + sidecar.what + " '" + VisibleText(shown + sidecar.suffix) +
                   "' beside it that is " + (lookup == Lookup::Found ? KindName(status.kind) : "not a regular file") +
                   "; it is never removed, and no catalogue is written beside it";
            return {};
        }
        for (const InputName& read : reads) {
            FileStatus source;
            if (InputIdentity(read, &source) && source.kind == FileKind::Regular && SameFile(source, status)) {
                *why = std::string("has a ") + sidecar.what + " '" + VisibleText(shown + sidecar.suffix) +
                       "' beside it that is the " + InputRoleName(read.role) + " " + InputNameText(read) +
                       " that this run reads; it is never removed, and no catalogue is written beside it";
                return {};
            }
        }
        found.push_back(path);
    }
    return found;
}

// The refusal of a sidecar left beside a name that has no file, or "".
std::string LeftSidecar(const std::string& sidecar) {
    for (const Sidecar& known : kSidecars)
        if (EndsWith(sidecar, known.suffix))
            return std::string("has a ") + known.what + " '" + VisibleText(sidecar) +
                   "' beside it, left by an earlier file of that name, which SQLite would take for the new "
                   "catalogue's own; remove it (or --force removes it)";
    return std::string();
}

// Judges the name as it is now: Allowed (with *target), Exists (a file has
// the name and there is no leave to replace it) or Refused (*why says why).
Verdict Judge(const std::string& path, bool replace, const std::vector<InputName>& reads, OutputKind kind,
              Target* target, std::string* why) {
    *target = Target();
    target->name = path;
    FileStatus status;
    std::string reason;
    if (*why = SidecarOfRead(path, nullptr, reads); !why->empty()) return Verdict::Refused;
    if (LookUp(path, false, &status, &reason) != Lookup::Found) {
        // Windows opens no Unix link to nothing (or loop), but its folder
        // lists it: refused as natively.
        if (NameTaken(path)) {
            *why = "is a symbolic link to nothing; it is never replaced";
            return Verdict::Refused;
        }
        // Nothing there (or an unreachable folder: the write says why).
        if (kind == OutputKind::Database) {
            const std::vector<std::string> left = SidecarsOf(path, path, why, reads);
            if (!why->empty()) return Verdict::Refused;
            if (!left.empty() && !replace) {
                *why = LeftSidecar(left.front());
                return Verdict::Refused;
            }
        }
        return Verdict::Allowed;
    }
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
    if (*why = SidecarOfRead(path, &status, reads); !why->empty()) return Verdict::Refused;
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
    if (kind == OutputKind::Database) {
        SidecarsOf(target->name, path, why, reads);
        if (!why->empty()) return Verdict::Refused;
    }
    target->exists = true;
    target->status = status;
    return Verdict::Allowed;
}

// A temporary file in the target's folder, removed unless it was put into
// place.
class TemporaryFile {
public:
    // A database's temporary file has no sidecar of its own, and its journal
    // is removed with it, on a signal too (a rollback that could not finish,
    // as on a full disk, leaves the journal).
    TemporaryFile(const std::string& folder, const std::string& failure, OutputKind kind) {
        std::string reason;
        for (int attempt = 0; attempt < 10; ++attempt) {
            fd_ = CreateUniqueFile(folder, &name_, &reason);
            if (fd_ < 0)
                throw RuntimeFailure(failure + "cannot make a temporary file in " + VisibleText(folder) + ": " +
                                     reason);
            std::string why;
            if (kind == OutputKind::Plain || (SidecarsOf(name_, name_, &why).empty() && why.empty())) break;
            Close();
            RemoveFile(name_);
            name_.clear();
        }
        if (name_.empty())
            throw RuntimeFailure(failure + "cannot make a temporary file in " + VisibleText(folder) +
                                 " without another file's journal beside it");
        guards_[0] = RemoveOnSignal(name_);
        if (kind == OutputKind::Database) {
            journal_ = name_ + kSidecars[0].suffix;
            guards_[1] = RemoveOnSignal(journal_);
        }
    }
    ~TemporaryFile() {
        Close();
        if (!name_.empty()) {
            RemoveFile(name_);
            if (!journal_.empty()) RemoveFile(journal_);
        }
        for (const int guard : guards_) ForgetOnSignal(guard);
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
    std::string journal_;  // a database's, empty for a plain file
    int fd_ = -1;
    int guards_[2] = {-1, -1};
};

// A replaced database's sidecars, moved aside to temporary names of their
// own (which no database takes for a sidecar) before the new file takes
// the name, so that none of them ever sits beside it; removed once it is
// in place, given back their names otherwise (and on a signal).
class SidecarsAside {
public:
    SidecarsAside(const std::vector<std::string>& sidecars, const std::string& folder, const std::string& failure) {
        for (const std::string& sidecar : sidecars) {
            std::string aside;
            std::string reason;
            const int fd = CreateUniqueFile(folder, &aside, &reason);
            if (fd < 0) throw RuntimeFailure(failure + "cannot set aside " + VisibleText(sidecar) + ": " + reason);
            close(fd);
            const int guard = RemoveOnSignal(aside, sidecar);
            if (const std::string failed = RenameReplacing(sidecar, aside); !failed.empty()) {
                ForgetOnSignal(guard);
                RemoveFile(aside);
                throw RuntimeFailure(failure + "cannot set aside " + VisibleText(sidecar) + ": " + failed);
            }
            moved_.push_back({sidecar, aside, guard});
        }
    }
    ~SidecarsAside() {
        for (const Moved& moved : moved_) {
            bool exists = false;
            std::string reason;
            if (kept_) {
                RemoveFile(moved.aside);
            } else if (!PutInPlace(moved.aside, moved.sidecar, &exists, &reason)) {
                WriteMessage(std::cerr, "warning: " + VisibleText(moved.sidecar) +
                                            " could not be given back its name: it is " + VisibleText(moved.aside) +
                                            " now");
            }
            ForgetOnSignal(moved.guard);
        }
    }
    SidecarsAside(const SidecarsAside&) = delete;
    SidecarsAside& operator=(const SidecarsAside&) = delete;

    // The new file is in place: the old sidecars go.
    void Done() { kept_ = true; }

private:
    struct Moved {
        std::string sidecar;
        std::string aside;
        int guard;
    };
    std::vector<Moved> moved_;
    bool kept_ = false;
};

// Keeps other programs' SQLite connections out of the database being
// replaced while its sidecars are set aside and the new file takes its name.
class DatabaseHeld {
public:
    DatabaseHeld(const std::string& name, const std::string& named, const std::string& failure) {
        bool inUse = false;
        std::string reason;
        hold_ = HoldDatabase(name, &inUse, &reason);
        if (hold_ == -1)
            throw RuntimeFailure(inUse ? named +
                                             " is in use by another program; it is left as it is, and nothing "
                                             "was written"
                                       : failure + reason);
    }
    ~DatabaseHeld() { ReleaseDatabase(hold_); }
    DatabaseHeld(const DatabaseHeld&) = delete;
    DatabaseHeld& operator=(const DatabaseHeld&) = delete;

private:
    intptr_t hold_ = -1;
};

}  // namespace

OutputFile::OutputFile(std::string path, std::string role, bool replace, std::vector<InputName> reads, OutputKind kind)
    : path_(std::move(path)), role_(std::move(role)), replace_(replace), reads_(std::move(reads)), kind_(kind) {
    if (path_.empty()) throw UsageError("the " + role_ + " name is empty");
    Target target;
    std::string why;
    const std::string named = "the " + role_ + " '" + VisibleText(path_) + "' ";
    switch (Judge(path_, replace_, reads_, kind_, &target, &why)) {
        case Verdict::Allowed: return;
        case Verdict::Exists: throw UsageError(named + "exists already; --force replaces it");
        case Verdict::Refused: throw UsageError(named + why);
    }
}

void OutputFile::Write(const std::string& bytes) const {
    Put([&](const std::string&, int fd) {
        if (const int error = WriteAll(fd, bytes); error != 0)
            throw RuntimeFailure("cannot write the " + role_ + " '" + VisibleText(path_) +
                                 "': " + std::strerror(error));
    });
}

void OutputFile::Stream(const std::function<void(std::ostream& out)>& write) const {
    Put([&](const std::string&, int fd) {
        DescriptorBuffer buffer(fd);
        std::ostream out(&buffer);
        write(out);
        out.flush();
        if (buffer.Error() != 0)
            throw RuntimeFailure("cannot write the " + role_ + " '" + VisibleText(path_) +
                                 "': " + std::strerror(buffer.Error()));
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
    const Verdict verdict = Judge(path_, replace_, reads_, kind_, &target, &why);
    if (verdict == Verdict::Exists) throw RuntimeFailure(appeared);
    if (verdict == Verdict::Refused) throw RuntimeFailure(named + " " + why + " (it changed during the run)");

    TemporaryFile temporary(FolderOf(target.name), failure, kind_);
    fill(temporary.name(), temporary.fd());
    if (const int error = FlushToDisk(temporary.fd()); error != 0) throw RuntimeFailure(failure + std::strerror(error));
    if (!target.exists) {
        GiveCreatePermissions(temporary.fd());
    } else if (const std::string reason = GiveMode(temporary.name(), temporary.fd(), target.status); !reason.empty()) {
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
    // A database: the old file held (refused while another program uses
    // it) and its sidecars set aside, or, for a new one, none appeared.
    std::optional<DatabaseHeld> held;
    std::optional<SidecarsAside> aside;
    if (kind_ == OutputKind::Database) {
        if (target.exists) held.emplace(target.name, named, failure);
        std::string refused;
        const std::vector<std::string> sidecars = SidecarsOf(target.name, path_, &refused, reads_);
        if (!refused.empty()) throw RuntimeFailure(named + " " + refused + " (it changed during the run)");
        if (!sidecars.empty() && !replace_)
            throw RuntimeFailure(named + " " + LeftSidecar(path_ + sidecars.front().substr(target.name.size())) +
                                 " (it appeared during the run); nothing was written");
        aside.emplace(sidecars, FolderOf(target.name), failure);
    }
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
                if (aside) aside->Done();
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
    if (aside) aside->Done();
    FlushFolder(FolderOf(target.name));
}

}  // namespace appdetail::host
