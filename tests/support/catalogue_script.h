// Scripts a FakeDatabase as a catalogue: the detail table probe, detail rows
// by ID, localized strings by ID and language, package rows by application.
// A rule answers the statement the protocol's recognizer gives with that
// kind, table, ID and language (appdetail/hostkit/module_protocol.h), so a
// text the module forms otherwise than declared answers no rule.
#pragma once

#include <cstdint>
#include <string>

#include "support/fake_host_database.h"

namespace testing_support {

// A detail row with every column present: texts derived from the ID.
Row DetailRow(int32_t id, int32_t nameId, int32_t companyId, int32_t descriptionId);

class CatalogueScript {
public:
    CatalogueScript(FakeDatabase& db, int32_t tableNumber) : db_(db), table_(tableNumber) {}

    void DetailTableExists(bool exists);
    void Detail(int32_t id, Reply reply);
    void Detail(int32_t id, Row row) { Detail(id, Reply::Rows({std::move(row)})); }
    void String(int32_t stringId, const WideText& language, Reply reply);
    void String(int32_t stringId, const WideText& language, const WideText& text);
    void PackageTableExists(bool exists);
    void Packages(int32_t applicationId, Reply reply);

    WideText DetailTable() const;

private:
    FakeDatabase& db_;
    int32_t table_;
};

}  // namespace testing_support
