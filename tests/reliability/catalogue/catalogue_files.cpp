#include "catalogue_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace reliability {
namespace {

// The folders made, removed when the program ends.
std::vector<std::filesystem::path>& Made() {
    static std::vector<std::filesystem::path> folders;
    return folders;
}
void RemoveMade() {
    std::error_code ignored;
    for (const std::filesystem::path& folder : Made()) std::filesystem::remove_all(folder, ignored);
}

}  // namespace

std::string FreshFolder(const std::string& name) {
    // Named after the running test and process too: ctest runs the cases
    // of one program side by side, and two builds may run at once.
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string unique = "appdetail-" + name + "-" + std::to_string(getpid());
    if (test != nullptr) unique += std::string("-") + test->test_suite_name() + "-" + test->name();
    for (char& c : unique)
        if (c == '/') c = '-';
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / unique;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    if (Made().empty()) std::atexit(RemoveMade);
    Made().push_back(folder);
    return folder.string();
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int CountFromEnvironment(const char* name, int fallback) {
    const char* text = std::getenv(name);
    const int value = text != nullptr ? std::atoi(text) : 0;
    return value > 0 ? value : fallback;
}

}  // namespace reliability
