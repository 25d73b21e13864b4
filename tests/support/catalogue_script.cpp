#include "support/catalogue_script.h"

namespace testing_support {

bool NumberAfter(const WideText& sql, const WideText& column, int64_t* value) {
    size_t at = sql.find(column);
    if (at == WideText::npos) return false;
    at += column.size();
    while (at < sql.size() && sql[at] == ' ') ++at;
    if (at >= sql.size() || sql[at] != '=') return false;
    ++at;
    while (at < sql.size() && sql[at] == ' ') ++at;
    bool negative = at < sql.size() && sql[at] == '-';
    if (negative) ++at;
    if (at >= sql.size() || sql[at] < '0' || sql[at] > '9') return false;
    int64_t n = 0;
    while (at < sql.size() && sql[at] >= '0' && sql[at] <= '9') n = n * 10 + (sql[at++] - '0');
    *value = negative ? -n : n;
    return true;
}

Row DetailRow(int32_t id, int32_t nameId, int32_t companyId, int32_t descriptionId) {
    const std::string n = std::to_string(id);
    return {
        {AD_TEXT("ApplicationID"), Value::Int(id)},
        {AD_TEXT("Name"), Value::Int(nameId)},
        {AD_TEXT("Company"), Value::Int(companyId)},
        {AD_TEXT("Version"), Value::Text(Wide(n + ".0"))},
        {AD_TEXT("IconURL"), Value::Text(Wide("https://icons.example/" + n + ".png"))},
        {AD_TEXT("ReleaseDate"), Value::Bits(0x40E5000000000000ull + uint64_t(id))},
        {AD_TEXT("OrderIndex"), Value::Int(id * 10)},
        {AD_TEXT("Description"), Value::Int(descriptionId)},
        {AD_TEXT("PriceUnit"), Value::Text(AD_TEXT("EUR"))},
        {AD_TEXT("Price"), Value::Bits(0x4023FAE147AE147Bull + uint64_t(id))},
        {AD_TEXT("DetailURL"), Value::Text(Wide("https://apps.example/" + n))},
    };
}

WideText CatalogueScript::DetailTable() const {
    return Wide("Table_" + std::to_string(table_) + "_Detail");
}

void CatalogueScript::DetailTableExists(bool exists) {
    WideText name = AD_TEXT("'") + DetailTable() + AD_TEXT("'");
    db_.Respond({[name](const WideText& s) { return s.find(AD_TEXT("sqlite_master")) != WideText::npos && s.find(name) != WideText::npos; }},
                Reply::Count(exists ? 1 : 0));
}

void CatalogueScript::Detail(int32_t id, Reply reply) {
    WideText from = AD_TEXT("FROM ") + DetailTable() + AD_TEXT(" ");
    db_.Respond({[from, id](const WideText& s) {
                    int64_t n;
                    return s.find(from) != WideText::npos && NumberAfter(s, AD_TEXT("ApplicationID"), &n) && n == id;
                }},
                std::move(reply));
}

void CatalogueScript::String(int32_t stringId, const WideText& language, Reply reply) {
    WideText quoted = AD_TEXT("'");
    for (wchar16 unit : language) {
        quoted += unit;
        if (unit == '\'') quoted += unit;
    }
    quoted += AD_TEXT("'");
    db_.Respond({[stringId, quoted](const WideText& s) {
                    int64_t n;
                    return s.find(AD_TEXT("Table_1002_Detail")) != WideText::npos &&
                           NumberAfter(s, AD_TEXT("StringID"), &n) && n == stringId &&
                           s.find(quoted) != WideText::npos;
                }},
                std::move(reply));
}

void CatalogueScript::String(int32_t stringId, const WideText& language, const WideText& text) {
    String(stringId, language,
           Reply::Rows({{{AD_TEXT("StringID"), Value::Int(stringId)}, {AD_TEXT("Language"), Value::Text(language)},
                         {AD_TEXT("String"), Value::Text(text)}}}));
}

void CatalogueScript::PackageTableExists(bool exists) {
    db_.Respond({[](const WideText& s) {
                    return s.find(AD_TEXT("sqlite_master")) != WideText::npos &&
                           s.find(AD_TEXT("'Table_1001_Detail_Ext'")) != WideText::npos;
                }},
                Reply::Count(exists ? 1 : 0));
}

void CatalogueScript::Packages(int32_t applicationId, Reply reply) {
    db_.Respond({[applicationId](const WideText& s) {
                    int64_t n;
                    return s.find(AD_TEXT("FROM Table_1001_Detail_Ext ")) != WideText::npos &&
                           NumberAfter(s, AD_TEXT("ApplicationID"), &n) && n == applicationId;
                }},
                std::move(reply));
}

}  // namespace testing_support
