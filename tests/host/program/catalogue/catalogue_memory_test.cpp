// The memory catalogue export and import take, counted: this program
// replaces operator new and delete to keep the bytes live and their peak,
// so a test can show that the C++ heap an export or an import holds at its
// peak does not grow with the catalogue's rows (a whole-document tree or a
// copy of the document would grow with them). SQLite's own memory is
// bounded apart (its page cache; --memory-limit). Under a sanitizer or
// Valgrind, which bring their own operator new, the tests skip.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <ostream>
#include <streambuf>
#include <string>

#include "appdetail/hostkit/sqlite_database.h"
#include "appdetail/ref_ptr.h"
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_export.h"
#include "catalogue/catalogue_import.h"
#include "support/scratch_folder.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define APPDETAIL_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define APPDETAIL_COUNTS_ALLOCATIONS 0
#endif
#endif
#ifndef APPDETAIL_COUNTS_ALLOCATIONS
#define APPDETAIL_COUNTS_ALLOCATIONS 1
#endif

namespace {

std::atomic<size_t> live{0};
std::atomic<size_t> peak{0};

}  // namespace

#if APPDETAIL_COUNTS_ALLOCATIONS
namespace {

// Each block carries its size ahead of it, in a header that keeps the
// block's alignment.
constexpr size_t kHeader = alignof(std::max_align_t);

void* Allocate(size_t size) noexcept {
    void* block = std::malloc(size + kHeader);
    if (block == nullptr) return nullptr;
    *static_cast<size_t*>(block) = size;
    const size_t now = live.fetch_add(size) + size;
    size_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return static_cast<char*>(block) + kHeader;
}

void Free(void* pointer) noexcept {
    if (pointer == nullptr) return;
    char* block = static_cast<char*>(pointer) - kHeader;
    live.fetch_sub(*reinterpret_cast<size_t*>(block));
    std::free(block);
}

}  // namespace

void* operator new(size_t size) {
    void* block = Allocate(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
void* operator new[](size_t size) {
    void* block = Allocate(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* pointer) noexcept {
    Free(pointer);
}
void operator delete[](void* pointer) noexcept {
    Free(pointer);
}
void operator delete(void* pointer, size_t) noexcept {
    Free(pointer);
}
void operator delete[](void* pointer, size_t) noexcept {
    Free(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
    Free(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
    Free(pointer);
}
#endif

namespace {

using appdetail::RefPtr;
using appdetail::hostkit::OpenMode;
using appdetail::hostkit::SqliteDatabase;

// Takes every byte and keeps none.
class Discard : public std::streambuf {
protected:
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
    int_type overflow(int_type c) override { return c; }
};

class CatalogueMemory : public ::testing::Test {
protected:
    void SetUp() override {
        if (!APPDETAIL_COUNTS_ALLOCATIONS) GTEST_SKIP() << "a sanitizer keeps operator new";
        // Valgrind puts its own operator new in place of this program's.
        const size_t before = live.load();
        void* probe = ::operator new(64);  // a call, which no compiler leaves out
        const bool counted = live.load() != before;
        ::operator delete(probe);
        if (!counted) GTEST_SKIP() << "operator new is not this program's";
    }

    // The sample with `strings` more texts, of 100 bytes each.
    std::string Catalogue(const std::string& name, int strings) {
        const std::string path = folder_.File(name);
        appdetail::host::CreateCatalogueFile(path, 1000, false);
        SqliteDatabase* raw = nullptr;
        EXPECT_EQ(SqliteDatabase::OpenFile(path.c_str(), OpenMode::ReadWrite, &raw, nullptr), S_OK);
        RefPtr<SqliteDatabase> database = RefPtr<SqliteDatabase>::adopt(raw);
        const std::string script =
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(strings) +
            ") INSERT INTO Table_1002_Detail SELECT 100000 + i, 'en-US', printf('%.*c', 100, 'x') FROM n;";
        EXPECT_EQ(database->ExecuteScript(script.c_str()), S_OK) << database->LastError();
        return path;
    }

    // The most bytes of the C++ heap `run` held beyond what was live before it.
    template <class Run>
    size_t PeakOf(Run&& run) {
        const size_t before = live.load();
        peak.store(before);
        run();
        return peak.load() - before;
    }

    size_t ExportPeak(const std::string& path) {
        RefPtr<SqliteDatabase> database = appdetail::host::OpenCatalogue(path, 1000);
        Discard discard;
        std::ostream out(&discard);
        return PeakOf([&] { appdetail::host::ExportCatalogue(database.get(), 1000, out); });
    }

    testing_support::ScratchFolder folder_;
};

constexpr int kFew = 5000;
constexpr int kMany = 50000;  // about 7 MB of document

TEST_F(CatalogueMemory, ExportHoldsTheSameHeapWhateverTheRows) {
    const size_t few = ExportPeak(Catalogue("few.db", kFew));
    const size_t many = ExportPeak(Catalogue("many.db", kMany));
    EXPECT_GT(few, 0u) << "the counter counts";
    EXPECT_LT(many, 512u * 1024) << "a few pieces of output and one row, whatever the catalogue";
    EXPECT_LT(many, few + 64 * 1024) << "ten times the rows, no more heap";
}

TEST_F(CatalogueMemory, ImportHoldsTheSameHeapWhateverTheRows) {
    size_t peaks[2] = {};
    int index = 0;
    for (int strings : {kFew, kMany}) {
        const std::string name = std::to_string(strings);
        const std::string document = folder_.File(name + ".json");
        {
            RefPtr<SqliteDatabase> database = appdetail::host::OpenCatalogue(Catalogue(name + ".db", strings), 1000);
            std::ofstream out(document, std::ios::binary);
            appdetail::host::ExportCatalogue(database.get(), 1000, out);
        }
        peaks[index++] = PeakOf(
            [&] { appdetail::host::ImportCatalogueFile(folder_.File(name + "-copy.db"), document, 1000, false); });
    }
    EXPECT_GT(peaks[0], 0u);
    EXPECT_LT(peaks[1], 512u * 1024) << "the read buffer and one row, whatever the document";
    EXPECT_LT(peaks[1], peaks[0] + 64 * 1024) << "ten times the rows, no more heap";
}

}  // namespace
