/*
 * Makes a temporary folder for each object, reads and writes files in it by name, and deletes it
 * on destruction.
 */
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#if defined(_WIN32)
#include <random>
#endif

namespace testing_support {

ScratchFolder::ScratchFolder() {
#if defined(_WIN32)
    std::random_device random;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("appdetail-host-test-" + std::to_string(random()));
    std::error_code error;
    // create_directory also answers false when the folder already exists, so a name collision
    // fails the test.
    if (!std::filesystem::create_directory(folder, error)) ADD_FAILURE() << "cannot make a scratch folder";
    path_ = folder.u8string();
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "appdetail-host-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real name afterwards.
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot make a scratch folder";
    path_ = pattern;
#endif
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::u8path(path_), ignored);
}

std::string ScratchFolder::Write(const std::string& name, const std::string& bytes) const {
    // The temporary stream closes at the end of this statement, so the bytes are flushed before
    // the path is returned.
    std::ofstream(std::filesystem::u8path(File(name)), std::ios::binary) << bytes;
    return File(name);
}

std::string ScratchFolder::Read(const std::string& name) const {
    // A missing file reads as an empty string.
    std::ifstream in(std::filesystem::u8path(File(name)), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testing_support
