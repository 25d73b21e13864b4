// LanguageFallbackQuery over the built module and a scripted catalogue: which
// languages are asked for which IDs, the texts each fills and where they came
// from, a record a later query could not make, a failed first query, and
// every reference given back.
#include "appdetail/hostkit/language_fallback.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "appdetail/hostkit/module_protocol.h"
#include "appdetail/hostkit/recording_sink.h"
#include "support/catalogue_script.h"
#include "support/fake_host_database.h"
#include "support/module_loader.h"

namespace {

using namespace testing_support;
using appdetail::RefPtr;
using appdetail::hostkit::ApplicationValuesOf;
using appdetail::hostkit::FallbackCallbacks;
using appdetail::hostkit::LanguageFallbackQuery;
using appdetail::hostkit::ReadFault;
using appdetail::hostkit::RecordingSink;
using appdetail::hostkit::StreamApplications;
using appdetail::hostkit::TextOrigin;
using appdetail::hostkit::ToUtf16;
using appdetail::hostkit::ToUtf8;

constexpr int32_t kTable = 7;
using Record = ApplicationValuesOf<std::string>;

class Fallback : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(module_.loaded()) << module_.error();
        ASSERT_EQ(module_.factory()(&IID_IApplicationDetailService, service_.put_void()), S_OK);
        ASSERT_EQ(service_->QueryInterface(IID_IServiceContext, context_.put_void()), S_OK);
        sink_ = RefPtr<RecordingSink>::adopt(RecordingSink::Create());
        ASSERT_TRUE(sink_);
        ASSERT_EQ(context_->SetNotificationSink(sink_.get()), S_OK);
        ASSERT_EQ(context_->SetDetailTableNumber(kTable), S_OK);
        script_.DetailTableExists(true);
        script_.PackageTableExists(false);
        db_.SetDefault(Reply::Empty());  // every lookup not scripted: no row
    }
    void TearDown() override {
        query_ = LanguageFallbackQuery<std::string>();
        context_.reset();
        service_.reset();
        EXPECT_EQ(db_.refs(), 0) << "every database reference given back";
        EXPECT_EQ(db_.tracker().open, 0) << "every recordset given back";
    }
    void UseDatabase() { ASSERT_EQ(context_->SetDatabase(&db_), S_OK); }  // adopts the fake's first reference

    // Applications `ids`, each with string IDs id*10+1, +2, +3; `held` says
    // which languages hold which string (its text "<id> <language>").
    void Catalogue(const std::vector<int32_t>& ids, const std::map<int32_t, std::vector<std::string>>& held) {
        for (int32_t id : ids) script_.Detail(id, DetailRow(id, id * 10 + 1, id * 10 + 2, id * 10 + 3));
        for (const auto& [stringId, languages] : held)
            for (const std::string& language : languages)
                script_.String(stringId, ToUtf16(language), ToUtf16(std::to_string(stringId) + " " + language));
    }

    // Runs the query and reads the first collection, completed.
    std::vector<Record> Run(const std::vector<std::string>& languages, const std::vector<int32_t>& ids,
                            std::vector<std::vector<TextOrigin>>* origins) {
        std::vector<appdetail::hostkit::WideText> wide;
        for (const std::string& language : languages) wide.push_back(ToUtf16(language));
        FallbackCallbacks<std::string> callbacks;
        callbacks.asking = [&](size_t language, const std::vector<int32_t>& asked) {
            asked_.push_back({language, asked});
        };
        ReadFault fault;
        result_ = query_.Run(service_.get(), wide, ids, callbacks, &fault);
        EXPECT_FALSE(fault.happened()) << fault.method << fault.text;
        std::vector<Record> records;
        if (query_.FirstCollection() == nullptr) return records;
        uint32_t index = 0;
        StreamApplications<std::string>(
            query_.FirstCollection(), false, &fault, [](uint32_t) {},
            [&](Record&& record) {
                origins->emplace_back();
                query_.Complete(index++, &record, &origins->back());
                records.push_back(std::move(record));
            });
        return records;
    }

    LoadedModule module_{BuiltModulePath()};
    FakeDatabase db_;
    CatalogueScript script_{db_, kTable};
    RefPtr<IApplicationDetailService> service_;
    RefPtr<IServiceContext> context_;
    RefPtr<RecordingSink> sink_;
    LanguageFallbackQuery<std::string> query_;
    std::vector<std::pair<size_t, std::vector<int32_t>>> asked_;
    HRESULT result_ = S_FALSE;  // never an answer of Run
};

const std::vector<std::string> kLanguages = {"de-AT", "de", "en-US"};

TEST_F(Fallback, LaterLanguagesAreAskedOnlyForTheRecordsStillLackingATextAndFillOnlyThose) {
    UseDatabase();
    // 1: Name in de only, Company in en-US only; 2: every text in de-AT.
    Catalogue({1, 2},
              {{11, {"de"}}, {12, {"en-US"}}, {13, kLanguages}, {21, kLanguages}, {22, kLanguages}, {23, kLanguages}});
    std::vector<std::vector<TextOrigin>> origins;
    const std::vector<Record> records = Run(kLanguages, {1, 2, 9}, &origins);
    EXPECT_EQ(result_, S_DATA_MISSING);  // the first query's: 9 and 11, 12 missing in de-AT
    const std::vector<std::pair<size_t, std::vector<int32_t>>> asked = {{0, {1, 2, 9}}, {1, {1}}, {2, {1}}};
    EXPECT_EQ(asked_, asked);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name, "11 de");
    EXPECT_EQ(records[0].company, "12 en-US");
    EXPECT_EQ(records[0].description, "13 de-AT");
    ASSERT_EQ(origins[0].size(), 2u);
    EXPECT_EQ(std::string(origins[0][0].field), "Name");
    EXPECT_EQ(origins[0][0].language, 1u);
    EXPECT_EQ(std::string(origins[0][1].field), "Company");
    EXPECT_EQ(origins[0][1].language, 2u);
    EXPECT_EQ(records[1].name, "21 de-AT");
    EXPECT_TRUE(origins[1].empty());

    const std::vector<appdetail::hostkit::LanguageAnswer>& answers = query_.Answers();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].records, 2u);
    EXPECT_EQ(answers[1].textsTaken, 1u);
    EXPECT_EQ(answers[2].textsTaken, 1u);
    EXPECT_FALSE(appdetail::SameGuid(answers[1].requestId, answers[0].requestId));
}

TEST_F(Fallback, NoLaterLanguageIsAskedWhenTheFirstLacksNothing) {
    UseDatabase();
    Catalogue({1}, {{11, {"de-AT"}}, {12, {"de-AT"}}, {13, {"de-AT"}}});
    std::vector<std::vector<TextOrigin>> origins;
    const std::vector<Record> records = Run(kLanguages, {1}, &origins);
    EXPECT_EQ(result_, S_OK);
    ASSERT_EQ(asked_.size(), 1u);
    EXPECT_EQ(query_.Answers().size(), 1u);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(origins[0].empty());
}

// A later query that cannot make a record (its row query fails) leaves that
// record as it was; the next record still takes its own texts.
TEST_F(Fallback, ARecordALaterQueryCannotMakeKeepsItsPlaceAndShiftsNoOther) {
    UseDatabase();
    Catalogue({1, 2},
              {{11, {"de"}}, {21, {"de"}}, {12, kLanguages}, {13, kLanguages}, {22, kLanguages}, {23, kLanguages}});
    // 1's row answers the first query only; afterwards its row query fails.
    script_.Detail(1, Reply::Fail(E_FAIL, false));
    db_.Respond(Match::Exact(appdetail::hostkit::StatementText(appdetail::hostkit::DetailRows(kTable, 1))),
                Reply::Rows({DetailRow(1, 11, 12, 13)}), 1);
    std::vector<std::vector<TextOrigin>> origins;
    const std::vector<Record> records = Run({"de-AT", "de"}, {1, 2}, &origins);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FALSE(records[0].name.has_value());
    EXPECT_TRUE(origins[0].empty());
    EXPECT_EQ(records[1].name, "21 de");
    ASSERT_EQ(origins[1].size(), 1u);
    EXPECT_EQ(query_.Answers()[1].records, 1u);
}

TEST_F(Fallback, AFailedFirstQueryAsksNoFurther) {
    // No database: the module answers E_FAIL.
    std::vector<std::vector<TextOrigin>> origins;
    const std::vector<Record> records = Run(kLanguages, {1}, &origins);
    EXPECT_EQ(result_, E_FAIL);
    EXPECT_EQ(query_.FirstCollection(), nullptr);
    EXPECT_EQ(query_.Answers().size(), 1u);
    EXPECT_TRUE(records.empty());
    UseDatabase();  // for TearDown's count
}

TEST_F(Fallback, NoLanguageIsAnInvalidArgument) {
    UseDatabase();
    std::vector<std::vector<TextOrigin>> origins;
    Run({}, {1}, &origins);
    EXPECT_EQ(result_, E_INVALIDARG);
    EXPECT_TRUE(asked_.empty());
}

}  // namespace
