// The readers follow the rule table: for each reader and a plain value of
// each storage class, the reader refuses the value (E_HOSTKIT_TYPE) exactly
// where kReaderRules says Refused, and reads it otherwise.
#include "appdetail/hostkit/reader_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "kit_test_support.h"
#include "support/reader_call.h"

namespace {

using appdetail::hostkit::E_HOSTKIT_TYPE;
using appdetail::hostkit::kReaderRules;
using appdetail::hostkit::kStorageClasses;
using appdetail::hostkit::ReadRule;
using appdetail::hostkit::ReaderRules;
using appdetail::hostkit::StorageClass;

// A value of each class that every reader taking the class reads.
const char* PlainValue(StorageClass type) {
    switch (type) {
        case StorageClass::Integer: return "1";
        case StorageClass::Real: return "1.0";
        case StorageClass::Text: return "'2023-04-18'";
        case StorageClass::Blob: return "X'31'";
    }
    return "NULL";
}

TEST(ReaderRules, EachReaderRefusesExactlyTheClassesItsRulesRefuse) {
    auto database = hostkit_test::OpenMemory("SELECT 1", hostkit_test::OpenMode::ReadOnly);
    for (const ReaderRules& rules : kReaderRules)
        for (StorageClass type : kStorageClasses) {
            SCOPED_TRACE(std::string(appdetail::hostkit::ReaderName(rules.reader)) + " on " + appdetail::hostkit::StorageClassName(type));
            auto rows = hostkit_test::Query(database.get(), std::string("SELECT ") + PlainValue(type) + " AS x");
            EXPECT_EQ(testing_support::CallReader(rows.get(), AD_TEXT("x"), rules.reader), rules.For(type) == ReadRule::Refused ? E_HOSTKIT_TYPE : S_OK);
        }
}

}  // namespace
