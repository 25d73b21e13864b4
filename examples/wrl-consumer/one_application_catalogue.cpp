/*
 * Answers the module's statements by searching their text for fixed fragments, so no SQL is parsed
 * and no table is stored. The catalogue's ExecuteQuery picks one of three kinds of recordset, and
 * that kind then decides which column names the recordset's readers accept. Both classes share one
 * reference-counting base and live on the heap, since the last Release deletes them. The table
 * number and application ID come from the header, so the statements matched and the values
 * returned change together.
 */
#include "one_application_catalogue.h"

#include <cstring>
#include <cwchar>
#include <new>

namespace {

// AddRef and Release over one count, starting at the creator's reference;
// the last Release deletes the object (Object, the class deriving from this).
template <class Object, class Interface>
class Counted : public Interface {
public:
    ULONG APPDETAIL_CALL AddRef() override { return ++references_; }
    ULONG APPDETAIL_CALL Release() override {
        // The result is kept in a local because references_ no longer exists once the object is
        // deleted.
        const ULONG left = --references_;
        if (left == 0) delete static_cast<Object*>(this);
        return left;
    }

private:
    ULONG references_ = 1;
};

// A recordset of at most one row: the probe's "count", or the application's
// ApplicationID, OrderIndex and Version, or none.
class Recordset final : public Counted<Recordset, IHostRecordset> {
public:
    enum class Kind { Count, Application, Empty };
    Recordset(Kind kind, uint32_t count) : kind_(kind), count_(count), onRow_(kind != Kind::Empty) {}

    HRESULT APPDETAIL_CALL Reserved2() override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL Reserved3() override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL Reserved4() override { return E_NOTIMPL; }
    // With one row at most, any move ends the recordset: IsEOF then answers 1 and every reader
    // fails through Is.
    HRESULT APPDETAIL_CALL MoveNext() override {
        onRow_ = false;
        return S_FALSE;
    }
    HRESULT APPDETAIL_CALL Reserved6() override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL Reserved7() override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL Reserved8() override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL GetDate(const wchar16*, double*) override { return E_FAIL; }
    HRESULT APPDETAIL_CALL Reserved10() override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL GetString(const wchar16* column, wchar16* buffer, uint32_t* length) override {
        // Column names a caller may probe for but this row lacks fail the same way as a read past
        // the end.
        if (!Is(Kind::Application, column, L"Version") || length == nullptr) return E_FAIL;
        const wchar16 version[] = L"1.0";
        // Counts the terminator: "1.0" takes 4 units, so a null buffer reports 4 and a buffer of 3
        // is refused.
        const uint32_t units = sizeof(version) / sizeof(version[0]);
        if (buffer == nullptr) {
            *length = units;
            return S_OK;
        }
        if (*length < units) return E_INVALIDARG;
        std::memcpy(buffer, version, sizeof(version));
        return S_OK;
    }
    HRESULT APPDETAIL_CALL Reserved12() override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL GetDouble(const wchar16*, double*) override { return E_FAIL; }
    HRESULT APPDETAIL_CALL Reserved14() override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL GetInt64(const wchar16*, int64_t*) override { return E_FAIL; }
    HRESULT APPDETAIL_CALL Reserved16() override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL GetInt32(const wchar16* column, int32_t* value) override {
        if (Is(Kind::Application, column, L"ApplicationID"))
            *value = kCatalogueApplication;
        else if (Is(Kind::Application, column, L"OrderIndex"))
            *value = 1;
        else
            return E_FAIL;
        return S_OK;
    }
    HRESULT APPDETAIL_CALL Reserved18() override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL GetUInt32(const wchar16* column, uint32_t* value) override {
        // A package table probe also lands here and reads 0, which says that the table does not
        // exist.
        if (!Is(Kind::Count, column, L"count")) return E_FAIL;
        *value = count_;
        return S_OK;
    }
    int32_t APPDETAIL_CALL IsEOF() override { return onRow_ ? 0 : 1; }

private:
    // The gate for every value: a current row, the right kind and the exact column name, case
    // included. A null column is turned away before wcscmp could read it.
    bool Is(Kind kind, const wchar16* column, const wchar16* name) const {
        return onRow_ && kind_ == kind && column != nullptr && std::wcscmp(column, name) == 0;
    }

    Kind kind_;
    uint32_t count_;
    bool onRow_;
};

class Catalogue final : public Counted<Catalogue, IHostDatabase> {
public:
    HRESULT APPDETAIL_CALL Reserved2() override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL Reserved3() override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL Reserved4() override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL Reserved5() override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL Reserved6() override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL Reserved7() override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL Reserved8() override { return E_NOTIMPL; }
    HRESULT APPDETAIL_CALL ExecuteQuery(const wchar16* sql, IHostRecordset** recordset) override {
        if (sql == nullptr || recordset == nullptr) return E_POINTER;
        // Nothing here allocates or throws: the module must never see an exception.
        wchar16 probed[40];
        wchar16 rowQuery[80];
        // The quotes are part of the fragment, so a probe for 'Table_70_Detail' or for another
        // kind of table does not match table 7.
        std::swprintf(probed, 40, L"'Table_%d_Detail'", static_cast<int>(kCatalogueTableNumber));
        std::swprintf(rowQuery, 80, L"FROM Table_%d_Detail where ApplicationID = %d",
                      static_cast<int>(kCatalogueTableNumber), static_cast<int>(kCatalogueApplication));
        Recordset::Kind kind = Recordset::Kind::Empty;
        uint32_t count = 0;
        if (std::wcsstr(sql, L"sqlite_master") != nullptr) {
            kind = Recordset::Kind::Count;
            count = std::wcsstr(sql, probed) != nullptr ? 1 : 0;
        } else if (const wchar16* at = std::wcsstr(sql, rowQuery)) {
            // The statement must end right after the ID; otherwise a query for 30010 would match
            // on its first four digits. An ID such as 9999 never matches, and its recordset stays
            // Empty.
            if (at[std::wcslen(rowQuery)] == 0) kind = Recordset::Kind::Application;
        }
        *recordset = new (std::nothrow) Recordset(kind, count);
        // An unrecognized statement still succeeds, with a recordset already at its end. The new
        // recordset's first reference passes to the caller, who must release it.
        return *recordset != nullptr ? S_OK : E_OUTOFMEMORY;
    }
};

}  // namespace

IHostDatabase* CreateOneApplicationCatalogue() {
    return new (std::nothrow) Catalogue();
}
