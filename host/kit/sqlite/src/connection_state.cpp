#include "connection_state.h"

#include <sqlite3.h>

namespace appdetail::hostkit {

void ConnectionState::SetError(const char* text) noexcept {
    try {
        lastError_ = text;
    } catch (...) {
        lastError_.clear();
    }
}

void ConnectionState::SetSqliteError(const char* what, const char* sql) noexcept {
    try {
        const int code = sqlite3_extended_errcode(connection_);
        std::string text = std::string("statement ") + what + ": " + sqlite3_errmsg(connection_) + " [" +
                           sqlite3_errstr(code) + "]";
        if (code == SQLITE_INTERRUPT && TimeLimitReached())
            text += " (the time limit of " + std::to_string(timeLimit_) + " ms ran out)";
        text += std::string(" in: ") + sql;
        SetError(text.c_str());
    } catch (...) {
        lastError_.clear();
    }
}

void ConnectionState::SetSqliteError(const char* what, const wchar16* sql) noexcept {
    try {
        SetSqliteError(what, ToUtf8(sql).c_str());
    } catch (...) {
        lastError_.clear();
    }
}

void ConnectionState::SetTimeLimit(uint32_t milliseconds) noexcept {
    timeLimit_ = milliseconds;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}

bool ConnectionState::JulianDay(const wchar16* text, size_t units, double* day) noexcept {
    if (!julianDay_) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(connection_, "SELECT julianday(?1)", -1, &raw, nullptr) != SQLITE_OK) return false;
        julianDay_.reset(raw);
    }
    sqlite3_stmt* raw = julianDay_.get();
    const bool read =
        sqlite3_bind_text16(raw, 1, text, static_cast<int>(units * sizeof(wchar16)), SQLITE_TRANSIENT) == SQLITE_OK &&
        sqlite3_step(raw) == SQLITE_ROW && sqlite3_column_type(raw, 0) != SQLITE_NULL;
    if (read) *day = sqlite3_column_double(raw, 0);
    sqlite3_reset(raw);
    sqlite3_clear_bindings(raw);
    return read;
}

}  // namespace appdetail::hostkit
