// The three query routines over the host database that the detail query and
// the package query share, and the two forms of the table probe text.
//
// None of them keeps state or takes a reference on the database; every
// recordset they obtain is given back, with exactly one Release, before they
// return. None throws: allocation failure turns into the plain result each
// routine names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "appdetail/host_database.h"
#include "core/text_staging.h"
#include "platform/format.h"

namespace appdetail {

constexpr size_t kQueryTextUnits = 1024;  // query text buffers, terminator included
// Table name buffers: "Table_-2147483648_Detail_Ext" and its terminator fit,
// so every int32 names a table in either form.
constexpr size_t kTableNameUnits = 32;

// The probe texts for a table name (appdetail/host_contract.h), both naming
// the table between single quotes: the probe head, the name, and the
// detail probe's end (the closing quote) or the package probe's (the quote
// and a semicolon).
// False (out holding the empty text) when the name is null or the text does
// not fit; a text is never cut.
bool FormDetailProbeText(wchar16 (&out)[kQueryTextUnits], const wchar16* tableName) noexcept;
bool FormPackageProbeText(wchar16 (&out)[kQueryTextUnits], const wchar16* tableName) noexcept;

// A query text formed in two steps in one buffer: its head once, through
// FormatText, then for each query the rest after the head, so that what the
// queries of a call share is formed once. The rest is a number in signed
// decimal, as %d writes it, and a tail of text written straight after the
// head, with no format to walk.
class QueryText {
public:
    QueryText() noexcept = default;
    // A copy takes the head only: all the rest is written again for each
    // query.
    QueryText(const QueryText& other) noexcept;
    QueryText& operator=(const QueryText&) = delete;

    // Forms the head; false (and no text) when it does not fit.
    template <class... Args>
    bool FormHead(const wchar16* format, Args... args) noexcept {
        head_ = 0;
        formed_ = FormatTextInto(text_, kQueryTextUnits, format, args...);
        while (formed_ && text_[head_] != 0) ++head_;
        return formed_;
    }
    // Forms the rest after the head, `number` and then the `tailLength`
    // units of `tail`: the whole text, or null when there is no head or the
    // text does not fit (a text is never cut).
    const wchar16* WithNumber(int32_t number, const wchar16* tail = nullptr, size_t tailLength = 0) noexcept;

private:
    wchar16 text_[kQueryTextUnits];
    size_t head_ = 0;
    bool formed_ = false;
};

// The row query of a detail or package table, for one application after
// another: the rows head, the table name, the text before the ID, the ID.
class RowQuery {
public:
    explicit RowQuery(const wchar16* tableName) noexcept;
    // A copy of a formed row query starts from its head (QueryText's copy).
    RowQuery(const RowQuery&) noexcept = default;
    RowQuery& operator=(const RowQuery&) = delete;
    // The text for the application, or null when it does not fit.
    const wchar16* For(int32_t applicationId) noexcept;

private:
    QueryText text_;
};

// Runs a probe text and answers the "count" it read: 0 when the table is
// absent or no attempt delivered a count. A failing query is tried again at
// once, 11 attempts at most; a count read from the recordset of a failed
// attempt stays unless a later attempt reads another.
uint32_t ProbeTable(IHostDatabase* database, const wchar16* probeText) noexcept;

// Reads a text column of the recordset's current row onto the end of
// `texts`, with two GetString calls: the size, then the text into exactly
// that many zeroed units of `texts`' own. The text is the units up to the
// first zero unit, never beyond the size. True with the text added when the
// column holds a text (a NULL reads as the empty text: nothing added); false,
// with `texts` as it was, when the size query fails or reports 0, or the text
// cannot be held (a size of 2^31 units or more, or no memory).
bool ReadStringColumn(IHostRecordset* recordset, const wchar16* column, TextStaging& texts) noexcept;

// Looks up the "String" of a string ID in a language in the string table,
// with the contract's localized lookup: the ID in signed decimal, the language as an SQL string literal with every
// single quote doubled. String ID 0 is no text: true, nothing added and
// no query. Otherwise the first row whose "String" reads as a text or as NULL
// decides: true, with its text added to `texts` as ReadStringColumn adds it,
// or nothing added when there is no memory to hold it. False, with `texts` as
// it was, when no recordset came back, no row was usable, or the language is
// null or too long for the query text.
bool LookupLocalizedString(IHostDatabase* database, int32_t stringId, const wchar16* language,
                           TextStaging& texts) noexcept;

// LookupLocalizedString for many IDs in one language: the parts of the text
// around the ID (the table name, the language literal) are formed once.
class LocalizedLookup {
public:
    explicit LocalizedLookup(const wchar16* language) noexcept;
    // As LookupLocalizedString(database, stringId, language, texts).
    bool Find(IHostDatabase* database, int32_t stringId, TextStaging& texts) noexcept;

private:
    QueryText sql_;                    // headed by the text up to the ID
    wchar16 suffix_[kQueryTextUnits];  // the text after it
    size_t suffixLength_ = 0;
    bool formed_ = false;  // false: the language is null or too long
};

}  // namespace appdetail
