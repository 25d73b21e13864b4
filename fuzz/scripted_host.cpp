#include "scripted_host.h"

#include <cstring>
#include <optional>

namespace appdetail_fuzz {

namespace {

// Enough for the largest session the targets drive; past it the host only
// says no, so that every loop ends.
constexpr int kCallBudget = 4000;
// Statements are formed in buffers of 1024 units, terminator included.
constexpr size_t kLongestStatement = 1023;

// A result code for a call that the input says succeeds or fails.
HRESULT ResultCode(FuzzInput& in) {
    static const HRESULT kCodes[] = {S_OK,
                                     S_OK,
                                     S_OK,
                                     S_OK,
                                     S_OK,
                                     S_FALSE,
                                     0x7FFF,
                                     E_FAIL,
                                     E_HOSTDB_NULLVALUE,
                                     E_POINTER,
                                     static_cast<HRESULT>(0x80000000u),
                                     static_cast<HRESULT>(0xFFFFFFFFu)};
    return kCodes[in.Choice(sizeof kCodes / sizeof kCodes[0])];
}

}  // namespace

class ScriptedRecordset final : public appdetail::hostkit::HostRecordsetBase {
public:
    explicit ScriptedRecordset(ScriptedDatabase& db) : db_(db), rows_(db.input().Choice(4)) {}

    ULONG APPDETAIL_CALL AddRef() override { Violation("IHostRecordset::AddRef called"); }
    ULONG APPDETAIL_CALL Release() override {
        if (refs_ == 0) Violation("recordset released more often than handed out");
        if (--refs_ == 0) db_.Closed();
        return static_cast<ULONG>(refs_);
    }
    HRESULT APPDETAIL_CALL MoveNext() override {
        Use();
        if (db_.Spent()) return E_FAIL;
        FuzzInput& in = db_.input();
        // Now and then a MoveNext that fails and stays on its row.
        if (in.Choice(4) != 3) ++cursor_;
        return ResultCode(in);
    }
    HRESULT APPDETAIL_CALL GetDate(const wchar16* column, double* value) override { return Read(column, value); }
    HRESULT APPDETAIL_CALL GetString(const wchar16* column, wchar16* buffer, uint32_t* length) override {
        Use();
        CheckColumn(column);
        if (length == nullptr) Violation("GetString without a length address");
        if (db_.Spent()) return E_FAIL;
        return buffer == nullptr ? AnnounceText(length) : WriteText(buffer, length);
    }
    HRESULT APPDETAIL_CALL GetDouble(const wchar16* column, double* value) override { return Read(column, value); }
    HRESULT APPDETAIL_CALL GetInt64(const wchar16* column, int64_t* value) override { return Read(column, value); }
    HRESULT APPDETAIL_CALL GetInt32(const wchar16* column, int32_t* value) override { return Read(column, value); }
    HRESULT APPDETAIL_CALL GetUInt32(const wchar16* column, uint32_t* value) override { return Read(column, value); }
    int32_t APPDETAIL_CALL IsEOF() override {
        Use();
        if (db_.Spent()) return 1;
        const uint8_t choice = db_.input().Byte();
        if (choice < 224) return cursor_ >= rows_ ? 1 : 0;  // the truth
        if (choice < 240) return choice < 232 ? 1 : -1;     // no row, whatever the rows say
        return 0;                                           // a row, whatever the rows say
    }

private:
    HRESULT ReservedSlot(const char*, int) noexcept override { Violation("a reserved IHostRecordset slot called"); }
    void Use() const {
        if (refs_ == 0) Violation("recordset used after its last Release");
    }
    static void CheckColumn(const wchar16* column) {
        if (column == nullptr || column[0] == 0) Violation("a reader called without a column name");
    }

    // A number or 8-byte reader: a value and a result from the input; now
    // and then a value written with a failure, or a success with none.
    template <class T>
    HRESULT Read(const wchar16* column, T* value) {
        Use();
        CheckColumn(column);
        if (value == nullptr) Violation("a reader called without an out address");
        if (db_.Spent()) return E_FAIL;
        FuzzInput& in = db_.input();
        const HRESULT result = ResultCode(in);
        const bool write = in.Choice(8) != 7;
        if (write) {
            const uint64_t bits = in.U64();
            std::memcpy(value, &bits, sizeof *value);
        }
        return result;
    }

    // The size query: truthful, a lie, a size too large to hold, NULL, or a failure.
    HRESULT AnnounceText(uint32_t* length) {
        FuzzInput& in = db_.input();
        const uint8_t choice = in.Byte();
        if (choice < 128) {
            *length = in.Choice(40) + 1u;
            return S_OK;
        }
        if (choice < 160) {
            *length = in.Choice(64);  // 0 included: no text
            return ResultCode(in) >= 0 ? S_OK : S_FALSE;
        }
        if (choice < 176) {
            static const uint32_t kTooLarge[] = {0x80000000u, 0x80000001u, 0xFFFFFFFFu};
            *length = kTooLarge[in.Choice(3)];
            return S_OK;
        }
        if (choice < 200) return E_HOSTDB_NULLVALUE;
        if (choice < 224) return E_FAIL;
        return S_OK;  // a success that says nothing about the size
    }

    // The read into a buffer of *length units: the host writes at most that
    // many, terminated or not, possibly nothing, with any result.
    HRESULT WriteText(wchar16* buffer, uint32_t* length) {
        FuzzInput& in = db_.input();
        const uint32_t capacity = *length;
        if (capacity == 0) Violation("GetString with a buffer of 0 units");
        const uint8_t mode = in.Choice(4);
        uint32_t units = 0;
        if (mode == 0) units = in.Choice(capacity < 255 ? capacity : 255);  // then a terminator
        if (mode == 1) units = capacity;                                    // no terminator at all
        if (mode == 3) units = in.Choice(capacity < 255 ? capacity + 1 : 256);
        for (uint32_t i = 0; i < units; ++i) buffer[i] = static_cast<wchar16>(in.U16());
        if (mode == 0) buffer[units] = 0;
        if (in.Choice(8) == 7) *length = in.U32();  // the length it leaves is not examined
        return ResultCode(in);
    }

    ScriptedDatabase& db_;
    uint32_t rows_;
    uint32_t cursor_ = 0;
    int refs_ = 1;
};

ScriptedDatabase::ScriptedDatabase(FuzzInput& input) : input_(input) {}

ScriptedDatabase::~ScriptedDatabase() = default;

HRESULT ScriptedDatabase::ReservedSlot(const char*, int) noexcept {
    Violation("a reserved IHostDatabase slot called");
}

bool ScriptedDatabase::Spent() {
    return ++calls_ > kCallBudget;
}

ULONG APPDETAIL_CALL ScriptedDatabase::AddRef() {
    if (refs_ <= 0) Violation("AddRef on a database the module no longer holds");
    return static_cast<ULONG>(++refs_);
}

ULONG APPDETAIL_CALL ScriptedDatabase::Release() {
    if (refs_ <= 0) Violation("database released below zero");
    return static_cast<ULONG>(--refs_);
}

HRESULT APPDETAIL_CALL ScriptedDatabase::ExecuteQuery(const wchar16* sql, IHostRecordset** recordset) {
    if (sql == nullptr || recordset == nullptr) Violation("ExecuteQuery with a null argument");
    if (*recordset != nullptr) Violation("ExecuteQuery with a recordset pointer that is not null");
    if (refs_ <= 0) Violation("ExecuteQuery on a database the module no longer holds");
    size_t units = 0;
    while (sql[units] != 0) {
        if (++units > kLongestStatement) Violation("a statement longer than its 1024-unit buffer");
    }
    const std::optional<appdetail::hostkit::ModuleStatement> statement =
        appdetail::hostkit::RecognizeStatement(sql, units);
    if (!statement) Violation("a statement that is none of the module's");
    statements_.push_back(*statement);
    if (Spent()) return E_FAIL;
    const HRESULT result = ResultCode(input_);
    if (input_.Choice(5) != 4) {
        recordsets_.push_back(std::make_unique<ScriptedRecordset>(*this));
        *recordset = recordsets_.back().get();
        if (++open_ > mostOpen_) mostOpen_ = open_;
    }
    return result;
}

}  // namespace appdetail_fuzz
