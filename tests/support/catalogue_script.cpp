/*
 * Turns each call on the script into a rule of the FakeDatabase: Statement() builds the test for
 * one kind of statement, and the public methods pair it with a reply. Texts are compared by what
 * the recognizer makes of them, not by their spelling. The rules go through Respond(), so a later
 * call for the same statement takes precedence over an earlier one, and a statement with no rule
 * gets the database's default reply.
 */
#include "support/catalogue_script.h"

#include <optional>

#include "appdetail/hostkit/module_protocol.h"

namespace testing_support {
namespace {

using appdetail::hostkit::DetailTableName;
using appdetail::hostkit::kPackageTableNumber;
using appdetail::hostkit::kStringTableNumber;
using appdetail::hostkit::ModuleStatement;
using appdetail::hostkit::RecognizeStatement;
using appdetail::hostkit::StatementKind;

// The texts the recognizer gives as this kind with this table, and with this
// ID and language where given.
Match Statement(StatementKind kind, int32_t table, std::optional<int32_t> id = std::nullopt,
                const WideText* language = nullptr) {
    // The matcher is stored in a rule and runs after this call has returned, so the language is
    // copied here; the caller's text may be gone by then.
    std::optional<WideText> units;
    if (language != nullptr) units = *language;
    return {[kind, table, id, units](const WideText& sql) {
        const std::optional<ModuleStatement> statement = RecognizeStatement(sql.data(), sql.size());
        return statement && statement->kind == kind && statement->table == table && (!id || statement->id == *id) &&
               (!units || WideText(statement->language.view()) == *units);
    }};
}

}  // namespace

// Name, Company and Description hold string IDs, which a test answers with String(). For ID 7 the
// version is "7.0" and OrderIndex is 70. Adding the ID to the bit patterns gives rows with
// different IDs different dates and prices.
Row DetailRow(int32_t id, int32_t nameId, int32_t companyId, int32_t descriptionId) {
    const std::string n = std::to_string(id);
    return {
        {AD_TEXT("ApplicationID"), Value::Int(id)},
        {AD_TEXT("Name"), Value::Int(nameId)},
        {AD_TEXT("Company"), Value::Int(companyId)},
        {AD_TEXT("Version"), Value::Text(Wide(n + ".0"))},
        {AD_TEXT("IconURL"), Value::Text(Wide("https://icons.example/" + n + ".png"))},
        {AD_TEXT("ReleaseDate"), Value::Bits(0x40E5000000000000ull + uint64_t(id))},
        {AD_TEXT("OrderIndex"), Value::Int(int64_t{id} * 10)},  // beyond int32 for edge IDs: a failed read
        {AD_TEXT("Description"), Value::Int(descriptionId)},
        {AD_TEXT("PriceUnit"), Value::Text(AD_TEXT("EUR"))},
        {AD_TEXT("Price"), Value::Bits(0x4023FAE147AE147Bull + uint64_t(id))},
        {AD_TEXT("DetailURL"), Value::Text(Wide("https://apps.example/" + n))},
    };
}

WideText CatalogueScript::DetailTable() const {
    return Wide(DetailTableName(table_));
}

// A missing table is scripted as one row with count 0, not as an empty recordset or a failure.
void CatalogueScript::DetailTableExists(bool exists) {
    db_.Respond(Statement(StatementKind::DetailProbe, table_), Reply::Count(exists ? 1 : 0));
}

void CatalogueScript::Detail(int32_t id, Reply reply) {
    db_.Respond(Statement(StatementKind::DetailRows, table_, id), std::move(reply));
}

void CatalogueScript::String(int32_t stringId, const WideText& language, Reply reply) {
    db_.Respond(Statement(StatementKind::LocalizedString, kStringTableNumber, stringId, &language), std::move(reply));
}

void CatalogueScript::String(int32_t stringId, const WideText& language, const WideText& text) {
    String(stringId, language,
           Reply::Rows({{{AD_TEXT("StringID"), Value::Int(stringId)},
                         {AD_TEXT("Language"), Value::Text(language)},
                         {AD_TEXT("String"), Value::Text(text)}}}));
}

void CatalogueScript::PackageTableExists(bool exists) {
    db_.Respond(Statement(StatementKind::PackageProbe, kPackageTableNumber), Reply::Count(exists ? 1 : 0));
}

void CatalogueScript::Packages(int32_t applicationId, Reply reply) {
    db_.Respond(Statement(StatementKind::PackageRows, kPackageTableNumber, applicationId), std::move(reply));
}

}  // namespace testing_support
