// The module's statements as this C host reads them. A host in C has no
// toolkit to ask, so it carries its own small matcher over the pieces the
// SDK declares (appdetail/host_contract.h), as exact as the toolkit's
// recognizer (appdetail/hostkit/module_protocol.h): a text is one of the
// five statements, unit for unit, or none. A test holds the two to the same
// answers over one table of texts.
#pragma once

#include "appdetail/appdetail.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum MatchedKind {
    kNoStatement = 0,
    kDetailProbe,   // the detail table's probe, any table number
    kDetailRows,    // a detail row query, any table number
    kStringLookup,  // a localized lookup
    kPackageProbe,  // the package table's probe
    kPackageRows    // a package query
} MatchedKind;

// Languages this host answers: ASCII, at most 15 characters.
enum { kMatchedLanguageChars = 15 };

typedef struct MatchedStatement {
    MatchedKind kind;
    int32_t table;                             // the table read
    int32_t id;                                // application ID or string ID; 0 for the probes
    char language[kMatchedLanguageChars + 1];  // the lookup's, quotes undoubled
} MatchedStatement;

// The statement `sql` (terminated UTF-16) is, in *out; kNoStatement for a
// text that is none of them, or a lookup in a language this host cannot
// hold (non-ASCII or longer than kMatchedLanguageChars).
MatchedKind MatchStatement(const wchar16* sql, MatchedStatement* out);

#ifdef __cplusplus
}
#endif
