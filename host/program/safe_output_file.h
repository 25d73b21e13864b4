// Files the program writes, written so that nothing is ever destroyed: an
// existing file is replaced only when the user says so, never when it is a
// file the run reads (compared by identity, so another name or a link for
// it is no way round), and the new content goes to a temporary file in the
// same folder that is flushed to disk and renamed into place. On any failure
// the old content stays whole, no partial file is left, and the message
// names the file and the system's reason.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace appdetail::host {

// Throws UsageError when `path` may not be written: it names a file the run
// reads (`readPaths`, empty names skipped), or it exists and `replace` is
// false. `what` names the file's role in the message ("report file").
void CheckOutputPath(const std::string& path, const std::string& what, bool replace,
                     const std::vector<std::string>& readPaths);

// Writes `bytes` to `path` through a temporary file beside it. Throws
// RuntimeFailure naming the file and the reason.
void ReplaceFileContent(const std::string& path, const std::string& what, const std::string& bytes);

// Makes the new file `path`, never touching an existing one: `fill` gets the
// name of an empty temporary file beside it and writes it (throwing on
// failure), which is then flushed and given the name `path` only if no file
// has that name. Throws RuntimeFailure naming the file and the reason
// (whatever `fill` threw passes through); nothing is left behind.
void CreateNewFile(const std::string& path, const std::string& what, const std::function<void(const std::string&)>& fill);

}  // namespace appdetail::host
