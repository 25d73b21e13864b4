// The one policy for every file the program writes (query --save-report,
// catalogue create, import and export --to), so that nothing else is ever
// lost. A command makes an OutputFile when it reads its command line (the
// checks then are usage errors) and writes it with Write, Stream or Fill
// when the content is ready:
// - the new content goes to a temporary file with a short name in the
//   target's folder, flushed to disk, and is then put into place in one
//   step that never replaces (file_system.h: PutInPlace), so that a file
//   that appears while the run works is left whole and the run fails;
// - an existing name is replaced only when the user says so (`replace`,
//   the commands' --force), and then only a regular file that is not
//   read-only, keeping its mode (its attributes on Windows); a symbolic
//   link is followed to its target, which must be such a file (a dangling
//   link or a loop is refused, with or without leave);
// - never a file the run reads, compared by identity (another name, a hard
//   link or a symbolic link for it is no way round; standard input too),
//   nor a catalogue's sidecar (its journal, WAL or shared-memory file, by
//   identity and by name): they are part of it;
// - a database (catalogue create and import) is never put beside another
//   file's sidecar, which SQLite would take for the new file's own (a hot
//   journal rolled into it): refused while one is there, and with leave to
//   replace, the old file's sidecars go with it, set aside while no other
//   program holds the old file and removed once the new file is in place
//   (given back if it is not).
// Refusals found before the run are usage errors (exit 2); what changes
// during the run, or a write that fails, is a runtime failure (exit 1).
// On any failure the old content stays whole and no temporary file is left.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "files/input_file.h"

namespace appdetail::host {

// What is written: a plain file, or a SQLite database, which has sidecars.
enum class OutputKind { Plain, Database };

class OutputFile {
public:
    // Checks at once (before the run) that `path` may be written: throws
    // UsageError naming it, in its `role` ("report file", "catalogue"),
    // and why not. `reads` are the files the run reads.
    OutputFile(std::string path, std::string role, bool replace, std::vector<InputName> reads,
               OutputKind kind = OutputKind::Plain);

    // Writes `bytes` as the file's whole content. Throws RuntimeFailure.
    void Write(const std::string& bytes) const;

    // Writes the file through `write`, which writes the whole content to
    // the stream it gets, piece by piece (a document of any size in
    // constant memory). Throws RuntimeFailure when a write fails (whatever
    // `write` threw passes through).
    void Stream(const std::function<void(std::ostream& out)>& write) const;

    // Writes the file through `fill`, which gets the name of an empty
    // temporary file to fill by name (SQLite opens it itself) and throws
    // on failure (passed through, the temporary file removed). Throws
    // RuntimeFailure.
    void Fill(const std::function<void(const std::string& temporary)>& fill) const;

    const std::string& path() const { return path_; }

private:
    void Put(const std::function<void(const std::string& temporary, int fd)>& fill) const;

    std::string path_;
    std::string role_;
    bool replace_;
    std::vector<InputName> reads_;
    OutputKind kind_;
};

}  // namespace appdetail::host
