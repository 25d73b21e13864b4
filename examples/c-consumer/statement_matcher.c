#include "statement_matcher.h"

#include <string.h>

#include "appdetail/host_contract.h"

// Each step takes what it expects at `at` and answers the position after
// it, or NULL; a NULL position stays NULL through every later step.

static const wchar16* Take(const wchar16* at, const char* piece) {
    if (at == NULL) return NULL;
    for (; *piece != 0; ++piece, ++at) {
        if (*at != (wchar16)(unsigned char)*piece) return NULL;
    }
    return at;
}

static int IsDigit(wchar16 unit) {
    return unit >= '0' && unit <= '9';
}

// A number as %d writes an int32: "0", or an optional minus and digits that
// do not start with 0.
static const wchar16* TakeInt32(const wchar16* at, int32_t* value) {
    if (at == NULL) return NULL;
    const int negative = *at == '-';
    if (negative) ++at;
    if (!IsDigit(*at) || (*at == '0' && (negative || IsDigit(at[1])))) return NULL;
    int64_t number = 0;
    for (int digits = 0; IsDigit(*at); ++at) {
        if (++digits > 10) return NULL;
        number = number * 10 + (*at - '0');
    }
    if (negative) number = -number;
    if (number < INT32_MIN || number > INT32_MAX) return NULL;
    *value = (int32_t)number;
    return at;
}

// A string literal that ends the text, '' standing for one quote.
static const wchar16* TakeLanguage(const wchar16* at, char* language) {
    size_t length = 0;
    if (at == NULL || *at != APPDETAIL_LITERAL_QUOTE) return NULL;
    for (++at; *at != 0; ++at) {
        if (*at == APPDETAIL_LITERAL_QUOTE) {
            if (at[1] != APPDETAIL_LITERAL_QUOTE) break;  // the closing quote
            ++at;
        }
        if (*at >= 0x80 || length == kMatchedLanguageChars) return NULL;
        language[length++] = (char)*at;
    }
    if (*at != APPDETAIL_LITERAL_QUOTE || at[1] != 0) return NULL;
    language[length] = 0;
    return at + 1;
}

static MatchedKind Found(const wchar16* at, MatchedKind kind) {
    return at != NULL && *at == 0 ? kind : kNoStatement;
}

#define TABLE_START APPDETAIL_TABLE_NAME_START
#define DETAIL_END APPDETAIL_TABLE_END_Detail
#define DETAIL_EXT_END APPDETAIL_TABLE_END_DetailExt

static MatchedKind Match(const wchar16* sql, MatchedStatement* out) {
    const wchar16* at = TakeInt32(Take(sql, APPDETAIL_PROBE_HEAD TABLE_START), &out->table);
    if (at != NULL) {
        if (out->table == APPDETAIL_PACKAGE_TABLE_NUMBER &&
            Found(Take(at, DETAIL_EXT_END APPDETAIL_PACKAGE_PROBE_END), kPackageProbe))
            return kPackageProbe;
        return Found(Take(at, DETAIL_END APPDETAIL_DETAIL_PROBE_END), kDetailProbe);
    }
    at = TakeInt32(Take(sql, APPDETAIL_ROWS_HEAD TABLE_START), &out->table);
    if (at == NULL) return kNoStatement;
    if (out->table == APPDETAIL_PACKAGE_TABLE_NUMBER && Take(at, DETAIL_EXT_END APPDETAIL_ROWS_AFTER_TABLE) != NULL)
        return Found(TakeInt32(Take(at, DETAIL_EXT_END APPDETAIL_ROWS_AFTER_TABLE), &out->id), kPackageRows);
    if (Take(at, DETAIL_END APPDETAIL_ROWS_AFTER_TABLE) != NULL)
        return Found(TakeInt32(Take(at, DETAIL_END APPDETAIL_ROWS_AFTER_TABLE), &out->id), kDetailRows);
    if (out->table != APPDETAIL_STRING_TABLE_NUMBER) return kNoStatement;
    at = TakeInt32(Take(at, DETAIL_END APPDETAIL_LOOKUP_AFTER_TABLE), &out->id);
    return Found(TakeLanguage(Take(at, APPDETAIL_LOOKUP_AFTER_ID), out->language), kStringLookup);
}

MatchedKind MatchStatement(const wchar16* sql, MatchedStatement* out) {
    memset(out, 0, sizeof *out);
    out->kind = sql == NULL ? kNoStatement : Match(sql, out);
    if (out->kind == kNoStatement) memset(out, 0, sizeof *out);
    return out->kind;
}
