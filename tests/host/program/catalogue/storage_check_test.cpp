// catalogue check's judgement of values against the readers themselves: for
// every reader of the kit's rule table and values of every storage class, a
// value the check counts as unreadable is exactly one the reader refuses
// (or, for GetString, a BLOB it would misread).
#include "catalogue/storage_check.h"

#include <gtest/gtest.h>

#include <string>

#include "appdetail/hostkit/reader_rules.h"
#include "appdetail/hostkit/sqlite_database.h"
#include "appdetail/hostkit/text.h"
#include "appdetail/hostkit/text_reader.h"
#include "appdetail/ref_ptr.h"
#include "support/reader_call.h"

namespace {

using appdetail::RefPtr;
using appdetail::host::ColumnFault;
using appdetail::host::FindColumnFaults;
using appdetail::hostkit::Reader;
using appdetail::hostkit::kReaderRules;
using appdetail::hostkit::ReadRule;
using appdetail::hostkit::ReaderRules;
using appdetail::hostkit::SqliteDatabase;
using appdetail::hostkit::StorageClass;

// One untyped column, so each value keeps the storage class it is written
// with: the edges of every range, whole and fractional REALs, infinities,
// date texts of every shape the readers know, and BLOBs.
constexpr const char* kValues =
    "CREATE TABLE T (id INTEGER PRIMARY KEY, v);"
    "INSERT INTO T (v) VALUES (0), (1), (-1), (2147483647), (2147483648), (-2147483648), (-2147483649),"
    " (4294967295), (4294967296), (9223372036854775807), (-9223372036854775808),"
    " (0.0), (1.0), (1.5), (-2147483648.0), (2147483648.0), (4294967295.0), (9.2233720368547758e18),"
    " (-9.2233720368547758e18), (1e300), (9e999), (-9e999),"
    " ('x'), ('12'), (''), ('2023-04-18'), ('2022-11-02T09:30:00Z'), ('12:30'), ('-0044-03-15'), ('now'),"
    " ('2459000.5'), ('2023-04-18 garbage'), (X''), (X'00'), (X'41'),"
    // Texts no reader may hand out as they stand: a NUL inside, bytes that
    // are no UTF-8, a day its month lacks, the hour 24.
    " ('Quill' || char(0) || 'x'), (CAST(X'41C29B9B42' AS TEXT)), ('2023-02-29'), ('2023-04-31 10:00'),"
    " ('2023-01-31 24:00');";

StorageClass ClassOf(const std::string& name) {
    if (name == "integer") return StorageClass::Integer;
    if (name == "real") return StorageClass::Real;
    if (name == "text") return StorageClass::Text;
    return StorageClass::Blob;
}

TEST(StorageCheck, CountsExactlyTheValuesTheReadersRefuseOrMisread) {
    SqliteDatabase* raw = nullptr;
    std::string error;
    ASSERT_EQ(SqliteDatabase::OpenMemory(kValues, appdetail::hostkit::OpenMode::ReadOnly, &raw, &error), S_OK) << error;
    RefPtr<SqliteDatabase> database = RefPtr<SqliteDatabase>::adopt(raw);
    for (const ReaderRules& rules : kReaderRules) {
        SCOPED_TRACE(appdetail::hostkit::ReaderName(rules.reader));
        int64_t unreadable = 0;
        std::string ids;
        RefPtr<IHostRecordset> rows;
        const auto sql = appdetail::hostkit::ToUtf16("SELECT id, typeof(v) AS type, v FROM T ORDER BY id");
        ASSERT_EQ(database->ExecuteQuery(sql.c_str(), rows.put()), S_OK);
        for (; !rows->IsEOF(); rows->MoveNext()) {
            appdetail::hostkit::WideText type;
            ASSERT_EQ(appdetail::hostkit::ReadColumnText(rows.get(), AD_TEXT("type"), &type), S_OK);
            const bool misread = rules.For(ClassOf(appdetail::hostkit::ToUtf8(type))) == ReadRule::BytesAsText;
            if (testing_support::CallReader(rows.get(), AD_TEXT("v"), rules.reader) == S_OK && !misread) continue;
            int32_t id = 0;
            ASSERT_EQ(rows->GetInt32(AD_TEXT("id"), &id), S_OK);
            ++unreadable;
            ids += (ids.empty() ? "" : ", ") + std::to_string(id);
        }
        const std::vector<ColumnFault> faults =
            FindColumnFaults(database.get(), "T", "id", {{"v", rules.reader}}, {"id", "v"});
        ASSERT_EQ(faults.size(), unreadable == 0 ? 0u : 1u) << "refused: " << ids;
        if (unreadable == 0) continue;
        EXPECT_EQ(faults[0].rows, unreadable) << "refused: " << ids;
        EXPECT_EQ(faults[0].reader, rules.reader);
    }
}

// Each reader's description names what its rules refuse.
TEST(StorageCheck, DescribesEachReaderFromItsRules) {
    using appdetail::host::DescribeReader;
    EXPECT_EQ(DescribeReader(Reader::GetInt32),
              "GetInt32 refuses TEXT, BLOB, fractional, infinite and out-of-range values; the value is then absent");
    EXPECT_EQ(DescribeReader(Reader::GetDouble), "GetDouble refuses TEXT and BLOB; the value is then absent");
    EXPECT_EQ(DescribeReader(Reader::GetDate),
              "GetDate refuses BLOB and TEXT that is no ISO-8601 date, names a day its month lacks, holds a NUL or is "
              "not UTF-8; the value is then absent");
    EXPECT_EQ(DescribeReader(Reader::GetString),
              "GetString refuses TEXT that holds a NUL or is not UTF-8; the value is then absent; a BLOB: GetString "
              "would misread its bytes as text");
}

}  // namespace
