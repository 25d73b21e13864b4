// The input becomes the catalogue file, and a host's whole session runs over
// it through the module and the kit (tests/reliability/catalogue): open, one
// read transaction, a query for found and missing IDs with texts and
// packages, a walk through every getter, every reference given back. Checked
// by the loops' classifier with values free to differ (a changed byte may be
// data): no broken contract, every ID found, reported missing or unanswered
// with a kit failure, a refused open with its reason. Seeded by scripts/fuzz
// with the kit's sample catalogue, made fresh by this program when it is
// given -make_seed=<file>.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "catalogue_session.h"
#include "module/service_factory.h"

namespace {

HRESULT APPDETAIL_CALL Factory(const IID* iid, void** object) {
    return appdetail::CreateService(iid, object);
}

std::string Folder() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr && tmp[0] != 0 ? tmp : "/tmp") + "/appdetail-catalogue-fuzz-" +
           std::to_string(getpid());
}

std::string path;
reliability::SessionOutcome healthy;

void RemoveFiles() {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::remove((path + suffix).c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const std::string seedFlag = "-make_seed=";
    for (int i = 1; i < *argc; ++i) {
        const std::string argument = (*argv)[i];
        if (argument.rfind(seedFlag, 0) == 0) {
            // Small pages keep the seed small: more of it is structure.
            const std::string error = reliability::MakeSampleCatalogue(argument.substr(seedFlag.size()), "delete", 512);
            if (!error.empty()) std::fprintf(stderr, "cannot make the seed: %s\n", error.c_str());
            std::exit(error.empty() ? 0 : 1);
        }
    }
    path = Folder() + ".db";
    std::atexit(RemoveFiles);
    const std::string original = Folder() + "-healthy.db";
    if (!reliability::MakeSampleCatalogue(original, "delete", 512).empty()) std::abort();
    healthy = reliability::RunSession(Factory, original);
    if (healthy.kitFailures != 0 || healthy.records.size() != 4) std::abort();
    std::remove(original.c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::remove((path + "-journal").c_str());
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const reliability::SessionOutcome run = reliability::RunSession(Factory, path);
    const std::vector<std::string> violations = reliability::Classify(healthy, run, {}, true);
    if (!violations.empty()) {
        std::fprintf(stderr, "%s\n", reliability::Describe(violations, run).c_str());
        std::abort();
    }
    return 0;
}
