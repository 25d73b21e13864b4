// The languages a query asks in: --lang's value, one language or a list
// to fall back through ("de-AT,de,en-US"), and the hint a catalogue gives
// when it holds no text in a language asked but one a near language.
#pragma once

#include <string>
#include <vector>

#include "appdetail/hostkit/sqlite_database.h"

namespace appdetail::host {

// --lang's value as a list: a value without a comma is one language, as it
// stands (the empty one too); otherwise the comma-separated languages.
// Throws UsageError for an empty item, a language named twice, or one too
// long for the request (CheckLanguage).
std::vector<std::string> LanguageList(const std::string& value);

// "" when the catalogue holds a text in `language`, or none in a near one;
// otherwise a warning naming the near language: one that differs only by
// ASCII case, or the base language ("de" of "de-AT"), unless `asked` (the
// whole list) names it already. Asked in the query's read; a look-up that
// fails gives no hint.
std::string LanguageHint(hostkit::SqliteDatabase* database, const std::string& language,
                         const std::vector<std::string>& asked);

}  // namespace appdetail::host
