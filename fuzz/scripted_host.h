// A host database whose every answer comes from the fuzz input: result
// codes, a recordset or none, rows and IsEOF, every reader's result and
// value, GetString lengths (lying ones included) and the units it writes
// (with or without a terminator). It checks what the module must do in
// return: every statement one of the module's (the protocol's recognizer
// knows it; statements() keeps them for the target to check), every
// recordset given back exactly once and never used after, no reserved slot
// called, no Release below zero. A broken rule is a Violation. No gtest:
// the fuzz targets link it alone.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "appdetail/host_database.h"
#include "appdetail/hostkit/module_protocol.h"
#include "fuzz_input.h"

namespace appdetail_fuzz {

class ScriptedRecordset;

class ScriptedDatabase final : public IHostDatabase {
public:
    explicit ScriptedDatabase(FuzzInput& input);
    ~ScriptedDatabase();
    ScriptedDatabase(const ScriptedDatabase&) = delete;
    ScriptedDatabase& operator=(const ScriptedDatabase&) = delete;

    // References held on the database; it starts with one, the caller's.
    int refs() const { return refs_; }
    int openRecordsets() const { return open_; }
    int mostOpen() const { return mostOpen_; }
    // Every statement sent, as recognized, in order.
    const std::vector<appdetail::hostkit::ModuleStatement>& statements() const { return statements_; }

    ULONG APPDETAIL_CALL AddRef() override;
    ULONG APPDETAIL_CALL Release() override;
    HRESULT APPDETAIL_CALL Reserved2() override { Violation("IHostDatabase slot 2 called"); }
    HRESULT APPDETAIL_CALL Reserved3() override { Violation("IHostDatabase slot 3 called"); }
    HRESULT APPDETAIL_CALL Reserved4() override { Violation("IHostDatabase slot 4 called"); }
    HRESULT APPDETAIL_CALL Reserved5() override { Violation("IHostDatabase slot 5 called"); }
    HRESULT APPDETAIL_CALL Reserved6() override { Violation("IHostDatabase slot 6 called"); }
    HRESULT APPDETAIL_CALL Reserved7() override { Violation("IHostDatabase slot 7 called"); }
    HRESULT APPDETAIL_CALL Reserved8() override { Violation("IHostDatabase slot 8 called"); }
    HRESULT APPDETAIL_CALL ExecuteQuery(const wchar16* sql, IHostRecordset** recordset) override;

    // Shared with the recordsets.
    FuzzInput& input() { return input_; }
    // Counts a host call; once the budget is spent every answer is a plain
    // failure or "no row", so that every loop of the module ends.
    bool Spent();
    void Closed() { --open_; }

private:
    FuzzInput& input_;
    int refs_ = 1;
    int open_ = 0;
    int mostOpen_ = 0;
    int calls_ = 0;
    std::vector<appdetail::hostkit::ModuleStatement> statements_;
    // Recordsets stay until the database goes, so that a use after the last
    // Release is caught instead of touching freed memory.
    std::vector<std::unique_ptr<ScriptedRecordset>> recordsets_;
};

}  // namespace appdetail_fuzz
