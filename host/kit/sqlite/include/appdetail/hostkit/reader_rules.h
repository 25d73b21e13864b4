// What each of the kit's readers (SqliteRecordset's getters) makes of each
// SQLite storage class, declared once: the readers follow this table, and
// `catalogue check` and `catalogue import` judge a catalogue's values by it.
// NULL is the same for every reader (E_HOSTDB_NULLVALUE) and is not listed.
//
// The type a reader goes by is the value's storage class as the row was
// stepped to: a column without a declared type keeps the class a value was
// written with (the catalogue's ReleaseDate), a typed column converts by its
// affinity (see catalogue_schema.sql).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "appdetail/hostkit/module_protocol.h"
#include "appdetail/hostkit/value_rules.h"

namespace appdetail::hostkit {

enum class StorageClass : uint8_t { Integer, Real, Text, Blob };
constexpr StorageClass kStorageClasses[] = {StorageClass::Integer, StorageClass::Real, StorageClass::Text,
                                            StorageClass::Blob};

// "INTEGER", "REAL", "TEXT", "BLOB"; typeof() answers them in lower case.
constexpr const char* StorageClassName(StorageClass type) {
    constexpr const char* kNames[] = {"INTEGER", "REAL", "TEXT", "BLOB"};
    return kNames[static_cast<size_t>(type)];
}

// What a reader does with a value of one storage class.
enum class ReadRule : uint8_t {
    Refused,        // E_HOSTKIT_TYPE: the module leaves the value absent
    Integer,        // the integer; outside the reader's range E_HOSTKIT_RANGE
    WholeReal,      // a finite REAL holding a whole number within the range; else E_HOSTKIT_RANGE
    Real,           // the double as it stands
    IntegerToReal,  // the integer converted to a double
    UnixSeconds,    // Unix seconds, as an OLE Automation date: 25569 + seconds / 86400
    IsoDate,        // an ISO-8601 date or time as an OLE Automation date; other text E_HOSTKIT_TYPE
    AsText,         // its text as SQLite writes it
    BytesAsText,    // a BLOB's bytes taken for UTF-8 text: read, but misread
};

struct ReaderRules {
    Reader reader;      // its name: ReaderName (module_protocol.h)
    const char* reads;  // what it reads, for messages: "an integer"
    int64_t least;      // the range of Integer and WholeReal
    int64_t most;
    ReadRule rules[4];  // by StorageClass

    constexpr ReadRule For(StorageClass type) const { return rules[static_cast<size_t>(type)]; }
};

// One row per reader the module uses, in slot order.
constexpr ReaderRules kReaderRules[] = {
    // reader, what it reads, range; then the rules for INTEGER, REAL, TEXT, BLOB
    {Reader::GetInt32,
     "an integer",
     INT32_MIN,
     INT32_MAX,
     {ReadRule::Integer, ReadRule::WholeReal, ReadRule::Refused, ReadRule::Refused}},
    {Reader::GetUInt32,
     "an integer",
     0,
     UINT32_MAX,
     {ReadRule::Integer, ReadRule::WholeReal, ReadRule::Refused, ReadRule::Refused}},
    {Reader::GetInt64,
     "an integer",
     INT64_MIN,
     INT64_MAX,
     {ReadRule::Integer, ReadRule::WholeReal, ReadRule::Refused, ReadRule::Refused}},
    {Reader::GetDouble,
     "a number",
     0,
     0,
     {ReadRule::IntegerToReal, ReadRule::Real, ReadRule::Refused, ReadRule::Refused}},
    {Reader::GetDate, "a date", 0, 0, {ReadRule::UnixSeconds, ReadRule::Real, ReadRule::IsoDate, ReadRule::Refused}},
    {Reader::GetString, "a text", 0, 0, {ReadRule::AsText, ReadRule::AsText, ReadRule::AsText, ReadRule::BytesAsText}},
};

constexpr size_t kReaderRuleCount = sizeof(kReaderRules) / sizeof(kReaderRules[0]);

// The rules of `reader`; a constant argument is looked up at compile time.
constexpr const ReaderRules& RulesOf(Reader reader) {
    size_t row = 0;
    while (row + 1 < kReaderRuleCount && kReaderRules[row].reader != reader) ++row;
    return kReaderRules[row];
}

// What makes a value unreadable whatever its storage class allows: a text
// that a reader would have to cut, replace or move to hand it out.
enum class ValueFault : uint8_t {
    None,
    Nul,          // a NUL character inside: a reader of UTF-16 texts would cut it there
    InvalidUtf8,  // bytes that are no UTF-8: SQLite would turn them into other characters
    NoSuchDate,   // a date or time no calendar has (2023-02-29, 24:00): julianday() moves it to another
};

// The one judgement of FindValueFault and FindValueFaultAsUtf16 below
// (`out` null judges only), inline so that a reader's call folds its own
// rules.
inline ValueFault JudgeValue(Reader reader, StorageClass type, const char* bytes, size_t size, wchar16* out,
                             size_t* units) noexcept {
    if (units != nullptr) *units = 0;
    const ReadRule rule = RulesOf(reader).For(type);
    if (rule != ReadRule::AsText && rule != ReadRule::BytesAsText && rule != ReadRule::IsoDate) return ValueFault::None;
    // Numbers as SQLite writes them are ASCII.
    if (type != StorageClass::Text && type != StorageClass::Blob) return ValueFault::None;
    const std::string_view text(bytes, size);
    switch (out != nullptr ? FindTextFaultAsUtf16(text, out, units) : FindTextFault(text)) {
        case TextFault::None: break;
        case TextFault::Nul: return ValueFault::Nul;
        case TextFault::NotUtf8: return ValueFault::InvalidUtf8;
    }
    if (rule == ReadRule::IsoDate && IsImpossibleDate(text)) return ValueFault::NoSuchDate;
    return ValueFault::None;
}

// The fault of a value of storage class `type` that `reader` reads, given
// its bytes as SQLite stores them (a TEXT's UTF-8, a BLOB's bytes; numbers
// need none): for the readers that hand out text (GetString, a TEXT or a
// BLOB taken for UTF-8) and that read a date text (GetDate, a TEXT), a NUL
// or invalid UTF-8; for GetDate, a date text whose fields name no day or
// time. SqliteRecordset refuses such a value (E_HOSTKIT_TYPE, the statement
// hook told); `catalogue check` and `catalogue import` judge values by the
// same function. A date text that is no ISO-8601 date at all is the
// reader's own refusal (ReadRule::IsoDate), not one of these.
inline ValueFault FindValueFault(Reader reader, StorageClass type, const char* bytes, size_t size) noexcept {
    return JudgeValue(reader, type, bytes, size, nullptr, nullptr);
}

// FindValueFault for a TEXT or BLOB that `reader` reads as a text, and in
// the same pass its UTF-16 units (FindTextFaultAsUtf16, value_rules.h) to
// `out`, room for `size` units, their count to *units.
inline ValueFault FindValueFaultAsUtf16(Reader reader, StorageClass type, const char* bytes, size_t size, wchar16* out,
                                        size_t* units) noexcept {
    return JudgeValue(reader, type, bytes, size, out, units);
}

// "a text holding a NUL character", ...; "" for None.
const char* ValueFaultReason(ValueFault fault) noexcept;

constexpr bool OneRowPerReader() {
    const Reader readers[] = {Reader::GetDate,  Reader::GetString, Reader::GetDouble,
                              Reader::GetInt64, Reader::GetInt32,  Reader::GetUInt32};
    for (Reader reader : readers) {
        size_t rows = 0;
        for (const ReaderRules& rules : kReaderRules) rows += rules.reader == reader ? 1 : 0;
        if (rows != 1) return false;
    }
    return kReaderRuleCount == sizeof(readers) / sizeof(readers[0]);
}
static_assert(OneRowPerReader(), "kReaderRules holds one row for each reader of module_protocol.h");

}  // namespace appdetail::hostkit
