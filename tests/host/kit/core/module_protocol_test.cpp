// The module's host protocol: every text the forms make is recognized with
// its parameters, texts that differ in any unit are not, and every text the
// real module sends to a host database is one of the declared statements.
#include "appdetail/hostkit/module_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "appdetail/appdetail.h"
#include "appdetail/ref_ptr.h"
#include "host_contract_c.h"
#include "support/catalogue_script.h"
#include "support/fake_host_database.h"
#include "support/module_loader.h"
#include "support/statement_corpus.h"

namespace {

using appdetail::RefPtr;
using namespace appdetail::hostkit;
using testing_support::FakeDatabase;
using testing_support::Match;
using testing_support::Reply;
using testing_support::Value;
using testing_support::Wide;

// Builds a text from numbered units, so that a test can place a zero in the middle or write a
// surrogate pair.
WideText Units(std::initializer_list<wchar16> units) {
    return WideText(units);
}

// Uses EXPECT throughout, so one call reports each field that differs. The languages are compared
// by their units, as copies of their views.
void ExpectSame(const ModuleStatement& got, const ModuleStatement& want) {
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.table, want.table);
    EXPECT_EQ(got.id, want.id);
    EXPECT_EQ(WideText(got.language.view()), WideText(want.language.view()));
}

TEST(ModuleProtocol, FormsTheTextsTheModuleSends) {
    // The two probes differ in their ending: the package probe has a closing semicolon and the
    // detail probe has none. A quote in a language is doubled, and negative numbers are written
    // with their sign, in the table name as well as in the ID.
    const struct {
        ModuleStatement statement;
        const char* text;
    } cases[] = {
        {DetailProbe(7), "SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = 'Table_7_Detail'"},
        {DetailProbe(-5),
         "SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = 'Table_-5_Detail'"},
        {PackageProbe(),
         "SELECT count(*) as count FROM sqlite_master WHERE type='table' AND name = 'Table_1001_Detail_Ext';"},
        {DetailRows(1000, 42), "SELECT * FROM Table_1000_Detail where ApplicationID = 42"},
        {DetailRows(INT32_MIN, INT32_MIN), "SELECT * FROM Table_-2147483648_Detail where ApplicationID = -2147483648"},
        {PackageRows(-1), "SELECT * FROM Table_1001_Detail_Ext where ApplicationID = -1"},
        {*LocalizedString(INT32_MAX, Wide("it's")),
         "SELECT * FROM Table_1002_Detail WHERE StringID = 2147483647 AND Language = 'it''s'"},
        {*LocalizedString(5, Wide("")), "SELECT * FROM Table_1002_Detail WHERE StringID = 5 AND Language = ''"},
    };
    // Compares unit by unit with the literal text, which keeps the forms from drifting together
    // with the recognizer that the next tests pair them with.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StatementText(c.statement), Wide(c.text));
    }
}

TEST(ModuleProtocol, RecognizesEveryFormedTextWithItsParameters) {
    for (const ModuleStatement& statement : testing_support::EdgeStatements()) {
        const WideText text = StatementText(statement);
        SCOPED_TRACE(testing_support::Narrow(text));
        const auto recognized = RecognizeStatement(text);
        ASSERT_TRUE(recognized.has_value());
        ExpectSame(*recognized, statement);
        // One unit less is another statement only where a row query's ID
        // loses its last digit; one more is none of the module's texts.
        const WideText shorter = text.substr(0, text.size() - 1);
        // With an ID of 42 the cut text reads 4 and is still a row query. It must then be
        // recognized as exactly that, so forming it again gives the shortened text.
        if (const auto cut = RecognizeStatement(shorter)) {
            EXPECT_NE(cut->id, statement.id);
            EXPECT_EQ(StatementText(*cut), shorter);
        }
        // SQL would ignore a trailing space or semicolon, but the recognizer compares units and
        // not meaning, so either one makes a different text.
        EXPECT_FALSE(RecognizeStatement(text + Wide(" ")).has_value());
        EXPECT_FALSE(RecognizeStatement(text + Wide(";")).has_value());
    }
}

TEST(ModuleProtocol, RefusesTextsTheModuleDoesNotForm) {
    for (const WideText& text : testing_support::NearMisses()) {
        SCOPED_TRACE(testing_support::Narrow(text));
        EXPECT_FALSE(RecognizeStatement(text).has_value());
    }
    // A null pointer with a count of zero is an answerable question, and the answer is no
    // statement.
    EXPECT_FALSE(RecognizeStatement(nullptr, 0).has_value());
}

TEST(ModuleProtocol, RefusesUnitsThatNoFormHolds) {
    // A zero unit inside a language, or anywhere, is no text the module sends.
    WideText text = StatementText(*LocalizedString(5, Wide("en-US")));
    // The text ends in en-US and a closing quote, so the third unit from the end is the U. The
    // zero lands inside the language, with the quote still in place after it.
    text[text.size() - 3] = 0;
    EXPECT_FALSE(RecognizeStatement(text).has_value());
    WideText probe = StatementText(DetailProbe(7));
    probe[7] = 0xFF0A;  // a full-width asterisk, no ASCII one
    EXPECT_FALSE(RecognizeStatement(probe).has_value());
    // Only as many units as given are read.
    const WideText rows = StatementText(DetailRows(1000, 421));
    const auto cut = RecognizeStatement(rows.data(), rows.size() - 1);
    ASSERT_TRUE(cut.has_value());
    // The unit just past the count is the 1 of 421, so a recognizer that read one too many would
    // answer 421.
    EXPECT_EQ(cut->id, 42);
    // Languages the module cannot send.
    EXPECT_FALSE(LocalizedString(5, WideText(kMaxLanguageUnits + 1, 'a')).has_value());
    // Three units are well within the length limit, so it is the zero alone that makes this
    // language unacceptable.
    EXPECT_FALSE(LocalizedString(5, Units({'e', 0, 'n'})).has_value());
}

TEST(ModuleProtocol, TellsWhereTheParametersStand) {
    const WideText lookup = StatementText(*LocalizedString(-42, Wide("it's")));
    ParameterSpans spans;
    ASSERT_TRUE(RecognizeStatement(lookup.data(), lookup.size(), &spans).has_value());
    // The sign belongs to the ID's span, so a caller that cuts out the span gets the whole number.
    EXPECT_EQ(lookup.substr(spans.idAt, spans.idUnits), Wide("-42"));
    // The language span covers the text as it stands in the statement, with both outer quotes and
    // the doubled inner one: the four units of it's take up seven here.
    EXPECT_EQ(lookup.substr(spans.languageAt, spans.languageUnits), Wide("'it''s'"));
    EXPECT_EQ(spans.languageAt + spans.languageUnits, lookup.size());

    const WideText rows = StatementText(PackageRows(INT32_MIN));
    // The same spans object is passed again without clearing it. It still holds the language found
    // in the lookup, so the zero length expected below shows that the recognizer resets what a
    // statement does not have.
    const auto packageRows = RecognizeStatement(rows.data(), rows.size(), &spans);
    ASSERT_TRUE(packageRows.has_value());
    EXPECT_EQ(packageRows->kind, StatementKind::PackageRows);
    EXPECT_EQ(rows.substr(spans.idAt, spans.idUnits), Wide("-2147483648"));
    EXPECT_EQ(spans.languageUnits, 0u);

    const WideText probe = StatementText(DetailProbe(7));
    ASSERT_TRUE(RecognizeStatement(probe.data(), probe.size(), &spans).has_value());
    // A probe has a table number but neither an ID nor a language, so both lengths are zero.
    EXPECT_EQ(spans.idUnits, 0u);
    EXPECT_EQ(spans.languageUnits, 0u);
}

// Both ways to ask give one answer for `text`: with its length, and up to
// its first zero unit (the terminated entry reads no further).
// An accepted text is exactly the text of the statement given.
void ExpectOneAnswer(const WideText& given) {
    // The counted entries read a copy with no unit after it, so that a
    // sanitizer build sees any read past the end.
    const std::unique_ptr<wchar16[]> exact(new wchar16[given.size() + 1]);
    std::copy(given.begin(), given.end(), exact.get());
    const std::basic_string_view<wchar16> text(exact.get(), given.size());
    exact[given.size()] = 0;  // for the terminated entry only; the view ends before it
    ParameterSpans spans;
    const auto counted = RecognizeStatement(text.data(), text.size(), &spans);
    if (counted) {
        // Forming the statement again must give back the input, so no text is accepted in a
        // spelling that the forms would not produce.
        EXPECT_EQ(StatementText(*counted), given);
    }
    // Without a zero unit, substr takes the whole text and both ways read the same units. With
    // one, the terminated way sees just the part before it: if the 2 of a row query's ID 42 is
    // made zero, it reads the ID 4, while the counted way still has the zero to deal with. The
    // expected answer is then that of the shortened text.
    const size_t zero = given.find(static_cast<wchar16>(0));
    const WideText terminated = given.substr(0, zero);
    const auto expected = zero == WideText::npos ? counted : RecognizeStatement(terminated);
    ParameterSpans terminatedSpans;
    const auto read = RecognizeTerminatedStatement(exact.get(), &terminatedSpans);
    // An ASSERT leaves this helper at once, so past it the two answers are either both present or
    // both absent, and testing one is enough before both are dereferenced.
    ASSERT_EQ(read.has_value(), expected.has_value());
    if (read) {
        ExpectSame(*read, *expected);
        EXPECT_EQ(StatementText(*read), terminated);
    }
    // The spans are compared where both ways accepted the text, since otherwise one of the two
    // sets describes nothing.
    if (read && counted) {
        EXPECT_EQ(terminatedSpans.idAt, spans.idAt);
        EXPECT_EQ(terminatedSpans.idUnits, spans.idUnits);
        EXPECT_EQ(terminatedSpans.languageAt, spans.languageAt);
        EXPECT_EQ(terminatedSpans.languageUnits, spans.languageUnits);
    }
}

TEST(ModuleProtocol, EveryEntryPointGivesTheSameAnswer) {
    size_t accepted = 0;
    // The list mixes units that can keep a text valid, such as digits and a sign, with ones that
    // break it: a zero, a quote, and a unit outside ASCII.
    const wchar16 replacements[] = {0, ' ', '\'', '-', '0', '1', '9', '_', 'x', 0xFF0A};
    for (const ModuleStatement& statement : testing_support::EdgeStatements()) {
        const WideText text = StatementText(statement);
        SCOPED_TRACE(testing_support::Narrow(text));
        ExpectOneAnswer(text);
        // Adds one for each text accepted whole; the cuts and changed texts are not counted.
        accepted += RecognizeStatement(text).has_value();
        // Every cut, and every unit made another: a digit stays a number, the
        // rest is refused, and the entry points agree throughout.
        for (size_t at = 0; at < text.size(); ++at) {
            // Starts with the empty text. The full length is left out because it was checked
            // above.
            ExpectOneAnswer(text.substr(0, at));
            for (const wchar16 unit : replacements) {
                WideText changed = text;
                changed[at] = unit;
                ExpectOneAnswer(changed);
            }
        }
    }
    for (const WideText& text : testing_support::NearMisses()) ExpectOneAnswer(text);
    // Entry points that refused everything would agree with each other too. This lower bound keeps
    // the test from passing that way, or over a corpus that has shrunk.
    EXPECT_GT(accepted, 100u);
    EXPECT_FALSE(RecognizeTerminatedStatement(nullptr).has_value());
}

TEST(ModuleProtocol, NamesTheTablesAndTheirNumberRules) {
    EXPECT_EQ(DetailTableName(1000), "Table_1000_Detail");
    // The name is formed even for a number that the rules below refuse: forming a name and judging
    // its number are separate steps, and a caller who cares has to ask.
    EXPECT_EQ(DetailTableName(INT32_MIN), "Table_-2147483648_Detail");
    EXPECT_EQ(PackageTableName(), "Table_1001_Detail_Ext");
    EXPECT_EQ(StringTableName(), "Table_1002_Detail");
    // The two rules part at 1002: it can name a table, but that name is the string table's, so it
    // cannot serve for details. 1001 stays usable because the package table's name goes on with
    // _Ext.
    const struct {
        int32_t number;
        bool nameable;
        bool usable;
    } cases[] = {{0, true, true},         {1000, true, true}, {1001, true, true},       {1002, true, false},
                 {INT32_MAX, true, true}, {-1, false, false}, {INT32_MIN, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(IsNameableTableNumber(c.number), c.nameable);
        EXPECT_EQ(IsUsableDetailTableNumber(c.number), c.usable);
    }
}

TEST(ModuleProtocol, DeclaresTheColumnsAndReadersOfEveryStatement) {
    // A form's place in the table has to equal the number of its kind, since the kind is used as
    // an index.
    for (size_t i = 0; i < kStatementKinds; ++i) {
        const StatementForm& form = StatementForms()[i];
        EXPECT_EQ(static_cast<size_t>(form.kind), i);
        // Compares addresses, not contents: FormOf must return the entry in the table itself and
        // not a copy.
        EXPECT_EQ(&FormOf(form.kind), &form);
        EXPECT_GT(form.columnCount, 0u);
    }
    // The pattern shows the parameters as names in angle brackets. A fixed table number, as in the
    // string lookup below, appears as the number itself.
    EXPECT_EQ(FormPattern(FormOf(StatementKind::DetailRows)),
              "SELECT * FROM Table_<table>_Detail where ApplicationID = <id>");
    EXPECT_EQ(FormPattern(FormOf(StatementKind::LocalizedString)),
              "SELECT * FROM Table_1002_Detail WHERE StringID = <id> AND Language = '<language>'");
    const StatementForm& packages = FormOf(StatementKind::PackageRows);
    ASSERT_EQ(packages.columnCount, 6u);
    EXPECT_EQ(WideText(packages.columns[1].name), Wide("InstallMethod"));
    EXPECT_EQ(packages.columns[1].reader, Reader::GetInt32);
    EXPECT_STREQ(ReaderName(Reader::GetUInt32), "GetUInt32");
    // A null counts as empty text for the string reader but not for the integer reader, so the two
    // must be told apart when a column holds null.
    EXPECT_TRUE(NullIsEmptyText(Reader::GetString));
    EXPECT_FALSE(NullIsEmptyText(Reader::GetInt32));
}

// ---- The real module over a recording host database ----------------------

struct ModuleRun {
    // Used unchanged as the detail table's number, including values that the table number rules
    // refuse.
    int32_t table;
    std::vector<int32_t> ids;
    WideText language;  // up to 32 units, placed in the request without a terminator when 32
};

// What the module must send for a run over the fake below: the probe, then
// per ID its row query and the lookups of its non-zero string IDs, then for
// each record its package probe and query.
std::vector<ModuleStatement> ExpectedStatements(const ModuleRun& run, int32_t company, int32_t description) {
    // The detail probe is expected once per run, however many IDs follow.
    std::vector<ModuleStatement> want{DetailProbe(run.table)};
    for (int32_t id : run.ids) {
        want.push_back(DetailRows(run.table, id));
        // The fake's rows use the application ID as the first string ID as well, so the ID 0
        // brings a row query and just two lookups. The run with five IDs comes to 1 probe, 4 x 4 +
        // 3 = 19 row queries and lookups, and 5 x 2 = 10 package statements, 30 in all.
        for (int32_t stringId : {id, company, description})
            if (stringId != 0) want.push_back(*LocalizedString(stringId, run.language));
    }
    // A second loop and not part of the first, because the test asks for packages while it walks
    // the finished collection, after all the detail statements have been sent. The package probe
    // is expected again for each record.
    for (int32_t id : run.ids) {
        want.push_back(PackageProbe());
        want.push_back(PackageRows(id));
    }
    return want;
}

// A statement the recognizer gives with `kind` (and `id`, when not null).
Match Recognized(StatementKind kind, const int32_t* id = nullptr) {
    const bool anyId = id == nullptr;
    // The ID is copied here and captured by value, so the match does not depend on the caller's
    // pointer after this function returns.
    const int32_t wanted = anyId ? 0 : *id;
    return {[kind, anyId, wanted](const WideText& sql) {
        const auto statement = RecognizeStatement(sql);
        return statement && statement->kind == kind && (anyId || statement->id == wanted);
    }};
}

TEST(ModuleProtocol, EveryTextTheModuleSendsIsADeclaredStatement) {
    const LoadedModule module(testing_support::BuiltModulePath());
    ASSERT_TRUE(module.loaded()) << module.error();
    // The company and description IDs are the two ends of the 32-bit range, so each row brings
    // lookups with the longest negative and the longest positive number.
    constexpr int32_t kCompany = INT32_MIN;
    constexpr int32_t kDescription = INT32_MAX;
    // The runs pair unusual table numbers with unusual languages: an empty one, 31 quotes that are
    // each doubled in the statement, one that fills the whole request field, and one with a
    // surrogate pair, which counts as two units. The detail table 1002 shares its name with the
    // string table, so there the statements differ in their column and not in their table.
    const ModuleRun runs[] = {
        {1000, {3001, 0, -1, INT32_MIN, INT32_MAX}, Wide("en-US")},
        {0, {42}, Wide("")},
        {INT32_MAX, {7}, Wide("it's")},
        {1002, {5}, WideText(31, '\'')},
        {-5, {6}, WideText(kMaxLanguageUnits, 'z')},
        {INT32_MIN, {8}, Units({0x65E5, 0x672C, 0xD83D, 0xDE00})},
    };
    for (const ModuleRun& run : runs) {
        SCOPED_TRACE("table " + std::to_string(run.table));
        // A fresh fake for each run, so its list of queries starts empty. It is declared before
        // the COM pointers, so they are released before it goes away, even when an ASSERT leaves
        // the test early.
        FakeDatabase db;
        // Both probes answer that the table is there, which lets the module go on to the row
        // queries.
        db.Respond(Recognized(StatementKind::DetailProbe), Reply::Count(1));
        db.Respond(Recognized(StatementKind::PackageProbe), Reply::Count(1));
        db.Respond(Recognized(StatementKind::LocalizedString),
                   Reply::Rows({{{AD_TEXT("String"), Value::Text(Wide("text"))}}}));
        db.Respond(Recognized(StatementKind::PackageRows), Reply::Rows({{{AD_TEXT("Size"), Value::Int(1)}}}));
        // One reply for each ID, since each row has to carry its own ID. The other replies are the
        // same for the whole run.
        for (const int32_t& id : run.ids)
            db.Respond(Recognized(StatementKind::DetailRows, &id),
                       Reply::Rows({testing_support::DetailRow(id, id, kCompany, kDescription)}));

        RefPtr<IApplicationDetailService> service;
        ASSERT_EQ(module.factory()(&IID_IApplicationDetailService, service.put_void()), S_OK);
        RefPtr<IServiceContext> context;
        ASSERT_EQ(service->QueryInterface(IID_IServiceContext, context.put_void()), S_OK);
        context->SetDetailTableNumber(run.table);
        context->SetDatabase(&db);  // takes over the fake's first reference

        // The request starts as all zeros, so a shorter language is terminated by what the copy
        // leaves untouched. One of kMaxLanguageUnits units leaves no terminator, and the module
        // has to stop at the field's end.
        DetailQueryRequest request = {};
        std::memcpy(request.language, run.language.data(), run.language.size() * sizeof(wchar16));
        RefPtr<IRecordCollection> records;
        GUID requestId = {};
        ASSERT_EQ(service->QueryApplicationDetails(request, run.ids.data(), static_cast<uint32_t>(run.ids.size()),
                                                   records.put(), &requestId),
                  S_OK);
        RefPtr<IUnknown> item;
        // The walk ends at the first answer other than S_OK, whether that is the end or a failure.
        // A walk that stops too early still shows, because the package statements of the remaining
        // records are then missing from the count below.
        for (HRESULT step = records->First(item.put()); step == S_OK; step = records->Next(item.put())) {
            RefPtr<IApplicationDetail> record;
            ASSERT_EQ(item->QueryInterface(IID_IApplicationDetail, record.put_void()), S_OK);
            RefPtr<IRecordCollection> packages;
            // The packages themselves are not examined: the call is made for the two statements it
            // sends.
            EXPECT_EQ(record->GetPackages(packages.put()), S_OK);
            // Gives the record back before Next writes a new pointer into the same variable.
            item.reset();
        }
        item.reset();
        records.reset();
        context.reset();
        service.reset();

        const std::vector<ModuleStatement> want = ExpectedStatements(run, kCompany, kDescription);
        // The loop below reads both lists by the same index, so a difference in length has to end
        // the test here.
        ASSERT_EQ(db.queries().size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            const WideText& sent = db.queries()[i];
            SCOPED_TRACE(testing_support::Narrow(sent));
            const auto recognized = RecognizeStatement(sent);
            ASSERT_TRUE(recognized.has_value());
            ExpectSame(*recognized, want[i]);
            // Checked as well as the parameters, so the text sent must equal the formed one unit
            // for unit.
            EXPECT_EQ(sent, StatementText(want[i]));
        }
    }
}

}  // namespace

// The SDK's declaration read by a C99 host (host_contract_c.c) is the
// toolkit's: the same statements with the same pieces and rules, the same
// columns with the same readers, and the probe's attempts.
namespace {

TEST(HostContractInC, IsTheToolkitsProtocol) {
    using namespace appdetail::hostkit;
    size_t statements = 0;
    const ContractStatementC* c = ContractStatementsC(&statements);
    // Both tables are read by one index below, so the counts must agree before the loop starts.
    ASSERT_EQ(statements, kStatementKinds);
    std::vector<std::string> expectedColumns, seenColumns;
    for (size_t i = 0; i < statements; ++i) {
        const StatementForm& form = StatementForms()[i];
        SCOPED_TRACE(form.name);
        EXPECT_STREQ(c[i].name, form.name);
        EXPECT_EQ(c[i].head, ToUtf8(WideText(form.head)));
        // The C table holds just the ending, so the name is put together around a sample number.
        // With the ending _Detail both sides give Table_1_Detail.
        EXPECT_EQ(std::string("Table_") + "1" + c[i].tableEnd, TableName(form.family, 1));
        EXPECT_EQ(c[i].fixedTable != 0, form.fixedTable);
        // Where the host chooses the table, the C side holds 0, which is a marker there and not a
        // table number to compare.
        if (form.fixedTable) {
            EXPECT_EQ(c[i].fixedTable, form.table);
        }
        EXPECT_EQ(c[i].afterTable, ToUtf8(WideText(form.afterTable)));
        // A statement without an ID is marked by a null pointer in the toolkit and by empty text
        // in the C table.
        EXPECT_EQ(std::string(c[i].idName), form.idName != nullptr ? form.idName : "");
        EXPECT_EQ(c[i].afterId, ToUtf8(WideText(form.afterId)));
        EXPECT_EQ(c[i].hasLanguage != 0, form.hasLanguage);
        EXPECT_STREQ(c[i].rows, Describe(form.rows));
        EXPECT_STREQ(c[i].onFailedQuery, Describe(form.onFailure));
        for (size_t k = 0; k < form.columnCount; ++k) {
            const ColumnRead& read = form.columns[k];
            // Each column is flattened into one line of statement, column, slot and rule, so a
            // mismatch prints readably. The reader's enum value is compared with the slot number
            // in the C table.
            expectedColumns.push_back(std::string(form.name) + " " + read.ascii + " " +
                                      std::to_string(static_cast<int>(read.reader)) + " " + Describe(read.onFailure));
        }
    }
    size_t columns = 0;
    const ContractColumnC* column = ContractColumnsC(&columns);
    for (size_t i = 0; i < columns; ++i)
        seenColumns.push_back(std::string(column[i].statement) + " " + column[i].column + " " +
                              std::to_string(column[i].readerSlot) + " " + column[i].onFailedRead);
    // Comparing the whole lists checks the order and number of the columns too, so a column that
    // just one side declares fails here.
    EXPECT_EQ(seenColumns, expectedColumns);
    // The toolkit states the retry rule in words, so the C side's number is looked for inside that
    // sentence. Changing the number without the words, or the reverse, fails here.
    EXPECT_NE(
        std::string(Describe(OnFailedQuery::Retried)).find(std::to_string(ContractProbeAttemptsC()) + " attempts"),
        std::string::npos);
}

}  // namespace
