// Files the build puts beside the test programs (the module, the host
// program, test modules), found the same way on both platforms.
#pragma once

#include <string>

namespace testing_support {

// `built` is the file's full path natively and its name in the cross build,
// whose tree's paths mean nothing under Wine: there the file is the one of
// that name in the test program's own folder.
std::string BuiltFile(const std::string& built);

}  // namespace testing_support
