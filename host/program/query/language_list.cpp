/*
 * Splits the value of --lang into its languages, and words a warning when the catalogue has no
 * text in a language but has some under another case of it or under its base language.
 * LanguageList throws UsageError for a malformed list and passes each entry to CheckLanguage
 * before it returns. LanguageHint starts with the exact comparison, so a near match is looked for
 * just where that one finds no row; an empty string from it means there is nothing to warn of.
 */
#include "query/language_list.h"

#include <algorithm>
#include <cctype>

#include "appdetail/hostkit/module_protocol.h"
#include "catalogue/catalogue_queries.h"
#include "cli/errors.h"
#include "cli/visible_text.h"
#include "query/query.h"

namespace appdetail::host {
namespace {

// As the module writes a language into its lookup: every quote doubled.
std::string Literal(const std::string& text) {
    std::string literal = "'";
    for (const char c : text) literal += c == '\'' ? std::string("''") : std::string(1, c);
    return literal + "'";
}

// "de" of "de-AT" or "de_AT"; "" for a language without a subtag.
std::string BaseLanguage(const std::string& language) {
    const size_t end = language.find_first_of("-_");
    return end == std::string::npos || end == 0 ? std::string() : language.substr(0, end);
}

}  // namespace

std::vector<std::string> LanguageList(const std::string& value) {
    std::vector<std::string> languages;
    // Without a comma the list rules below don't apply: the value goes to CheckLanguage as it
    // stands.
    if (value.find(',') == std::string::npos) {
        languages.push_back(value);
    } else {
        size_t start = 0;
        for (;;) {
            const size_t end = value.find(',', start);
            // "de,en" gives "de" (start 0, end 2), then "en" (start 3, no further comma). After a
            // trailing comma start equals the size, where substr gives "" instead of throwing, so
            // "de," is refused as well.
            languages.push_back(value.substr(start, end == std::string::npos ? std::string::npos : end - start));
            // Has to precede the space check: front() and back() are undefined on an empty string.
            if (languages.back().empty())
                throw UsageError("--lang " + Quoted(value, 40) + ": an empty language in the list");
            // "de, en-US" as typed after commas: " en-US" would match no text.
            const std::string& language = languages.back();
            if (std::isspace(static_cast<unsigned char>(language.front())) != 0 ||
                std::isspace(static_cast<unsigned char>(language.back())) != 0)
                throw UsageError("--lang " + Quoted(value, 40) + ": " + Quoted(language, 40) +
                                 " has a space at its start or end (languages match exactly: write the list "
                                 "without spaces)");
            // The count includes the entry just added, hence > 1. Case matters: "de,DE" passes as
            // two languages.
            if (std::count(languages.begin(), languages.end(), languages.back()) > 1)
                throw UsageError("--lang " + Quoted(value, 40) + ": " + Quoted(languages.back(), 40) +
                                 " is named twice");
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    for (const std::string& language : languages) CheckLanguage(language);
    return languages;
}

std::string LanguageHint(hostkit::SqliteDatabase* database, const std::string& language,
                         const std::vector<std::string>& asked) {
    const std::string table = hostkit::StringTableName();
    const std::string base = BaseLanguage(language);
    try {
        // The module's own comparison: Language = '<language>'.
        if (ReadCount(database, "SELECT EXISTS (SELECT 1 FROM " + table + " WHERE Language = " + Literal(language) +
                                    ") AS count") != 0)
            return std::string();
        // A case variant first, then the base language (exactly, then in
        // another case).
        std::string sql = "SELECT Language AS name FROM " + table +
                          " WHERE typeof(Language) = 'text' AND (lower(Language) = lower(" + Literal(language) + ")";
        if (!base.empty()) sql += " OR lower(Language) = lower(" + Literal(base) + ")";
        // A comparison yields 0 or 1 and 0 sorts first: for "de-AT", a row "de-at" comes before
        // "de", and "de" before "DE".
        sql += ") GROUP BY Language ORDER BY lower(Language) <> lower(" + Literal(language) + "), Language <> " +
               Literal(base) + ", Language LIMIT 1";
        RefPtr<IHostRecordset> rows = RunStatement(database, sql);
        if (rows->IsEOF() != 0) return std::string();
        const std::string nearby = ReadText(rows.get(), AD_TEXT("name"));
        // Just the best candidate is weighed: if it was asked for already, no lesser one is tried.
        if (nearby.empty() || std::find(asked.begin(), asked.end(), nearby) != asked.end()) return std::string();
        // Case is ignored here, so "DE" too counts as the base of "de-AT".
        const bool sameBase = !base.empty() && hostkit::SameAsciiName<char>(nearby, base);
        std::string warning = "warning: the catalogue has no text in " + Quoted(language, 40) + ", but has texts in " +
                              Quoted(nearby, 40);
        if (sameBase)
            return warning + ", its base language (languages match exactly; to fall back to it: --lang " +
                   VisibleText(language) + "," + VisibleText(nearby) + ")";
        return warning + " (languages match exactly, case included)";
    } catch (const RuntimeFailure&) {
        return std::string();  // no string table, or no Language column: catalogue check says so
    }
}

}  // namespace appdetail::host
