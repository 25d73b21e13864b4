/*
 * Compiles an SQL text into a statement and runs it repeatedly with typed values, handing the
 * result rows to a callback. Prepare stores the connection and the statement and must succeed
 * before Run, which uses both. Within Run, Bind carries StoredValues into the parameters and
 * Column turns result cells back into StoredValues, keeping SQLite's storage classes both ways.
 * SQLite's errors come back as false with a message.
 */
#include "appdetail/hostkit/stored_value.h"

#include <sqlite3.h>

#include <cstring>
#include <new>

#include "appdetail/hostkit/sqlite_database.h"

namespace appdetail::hostkit {
namespace {

int Bind(sqlite3_stmt* statement, int index, const StoredValue& value) {
    if (value.null) return sqlite3_bind_null(statement, index);
    switch (value.type) {
        case StorageClass::Integer: return sqlite3_bind_int64(statement, index, value.integer);
        case StorageClass::Real: return sqlite3_bind_double(statement, index, value.real);
        case StorageClass::Text:
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so the value need not outlive the
            // call. data() is non-null even for an empty string, which therefore binds as empty
            // text and not as NULL.
            return sqlite3_bind_text64(statement, index, value.bytes.data(), value.bytes.size(), SQLITE_TRANSIENT,
                                       SQLITE_UTF8);
        case StorageClass::Blob:
            return sqlite3_bind_blob64(statement, index, value.bytes.data(), value.bytes.size(), SQLITE_TRANSIENT);
    }
    return SQLITE_MISUSE;
}

StoredValue Column(sqlite3_stmt* statement, int index) {
    switch (sqlite3_column_type(statement, index)) {
        case SQLITE_INTEGER: return StoredValue::Integer(sqlite3_column_int64(statement, index));
        case SQLITE_FLOAT: {
            // Copied as bytes, never through a floating-point register of
            // another width.
            const double real = sqlite3_column_double(statement, index);
            StoredValue value = StoredValue::Real(0);
            std::memcpy(&value.real, &real, sizeof real);
            return value;
        }
        case SQLITE_TEXT: {
            // The text is fetched before its length: fetching may convert the cell to UTF-8, and
            // the byte count must be that of the converted text.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
            const int bytes = sqlite3_column_bytes(statement, index);
            if (text == nullptr && bytes > 0) throw std::bad_alloc();
            return StoredValue::Text(text == nullptr ? std::string() : std::string(text, static_cast<size_t>(bytes)));
        }
        case SQLITE_BLOB: {
            const auto* blob = static_cast<const char*>(sqlite3_column_blob(statement, index));
            const int bytes = sqlite3_column_bytes(statement, index);
            // SQLite gives a null pointer for a zero-length blob, so null is an error only when
            // the length is above zero.
            if (blob == nullptr && bytes > 0) throw std::bad_alloc();
            return StoredValue::Blob(blob == nullptr ? std::string() : std::string(blob, static_cast<size_t>(bytes)));
        }
        default: return StoredValue::Null();
    }
}

}  // namespace

bool ValueStatement::Prepare(SqliteDatabase* database, const std::string& sql, std::string* error) {
    database_ = database;
    sqlite3_stmt* made = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(database->handle(), sql.c_str(), static_cast<int>(sql.size()), &made, &tail) != SQLITE_OK) {
        *error = sqlite3_errmsg(database->handle());
        return false;
    }
    statement_.reset(made);
    // An empty or comment-only text compiles without error but yields no statement.
    if (made == nullptr) {
        *error = "no statement";
        return false;
    }
    return true;
}

bool ValueStatement::Run(const std::vector<StoredValue>& values, const Row& row, std::string* error) {
    sqlite3_stmt* statement = statement_.get();
    sqlite3* connection = database_->handle();
    // The reset comes first, because SQLite refuses to bind to a statement that is still mid-run.
    // Bindings survive a reset, so they are cleared too: with three parameters and two values, ?3
    // is NULL instead of the last run's value.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (values.size() > static_cast<size_t>(sqlite3_bind_parameter_count(statement))) {
        *error = "more values than the statement has parameters";
        return false;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        if (Bind(statement, static_cast<int>(i + 1), values[i]) != SQLITE_OK) {
            *error = sqlite3_errmsg(connection);
            return false;
        }
    }
    std::vector<StoredValue> columns;
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        if (!row) continue;
        columns.clear();
        const int count = sqlite3_column_count(statement);
        for (int i = 0; i < count; ++i) columns.push_back(Column(statement, i));
        row(columns);
    }
    if (code != SQLITE_DONE) {
        *error = sqlite3_errmsg(connection);
        sqlite3_reset(statement);
        return false;
    }
    sqlite3_reset(statement);
    return true;
}

}  // namespace appdetail::hostkit
