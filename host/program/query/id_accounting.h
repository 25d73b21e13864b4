// The query's accounting: from the kit's statement events and the records
// read, each requested ID, by its position, is exactly one of found,
// reported missing or unanswered (with the reason), and each value either
// read, absent in the catalogue, or unreadable (with the reason).
//
// The module asks in a fixed order: the detail table's probe (up to 11
// attempts), then per requested ID, in turn, one row query and, for a row,
// up to three localized lookups; later, for each record read with its
// packages, the package table's probe and the package query with its walk.
// So the k-th row query answers the k-th requested ID, the records come in
// the order of the row queries that stood on a row, and the events between
// two records' reads belong to the second one's packages. A record's own
// ApplicationID is never needed to tell which ID it answers, so one whose
// ApplicationID cannot be read is never matched to another ID. Which
// statement an event is comes from the kit (the protocol's recognizer); a
// statement on another detail table, or no statement of the module's, is
// accounted as "other".
//
// Rules: a failed or interrupted probe or row query makes its IDs
// unanswered, never missing; a failed or interrupted lookup makes its text
// unreadable, never missing; a package walk that ended early makes the
// record's packages incomplete. What the catalogue truly lacks is what a
// statement that ran said it lacks; a report that lists more is kept apart
// (QueryOutcome::postedReport). A text the kit handed out (its Handed event)
// that the record then lacks was lost by the module for want of memory: it
// is unreadable, never absent. Which of a record's looked-up texts was lost
// is told by their order (the module looks them up in field order); a lost
// empty text is not seen. Memory stays bounded whatever the number of
// failures: a few bytes per requested ID, failures tallied (FailureSummary).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "appdetail/hostkit/module_protocol.h"
#include "appdetail/hostkit/statement_event.h"
#include "query/query_result.h"

namespace appdetail::host {

class IdAccounting {
public:
    // `detailTableExists`: the program's own look-up, in the query's read
    // transaction, tells a probe that said "no table" from one that lied.
    IdAccounting(const std::vector<int32_t>& requested, int32_t detailTableNumber, bool detailTableExists);

    // Every statement event of the query and of the records' reading, in order.
    void Note(const hostkit::StatementEvent& event);
    // The module answered, with `records` records in its collection.
    void QueryAnswered(uint32_t records);
    // The requested IDs answered so far while the module asks: one per row
    // query (found, missing or unanswered by it).
    uint32_t RowQueries() const { return rowQueries_; }
    // The applications whose rows refer to a string the catalogue lacks,
    // one per such lookup, in order.
    const std::vector<int32_t>& MissingStringReferrers() const { return missingStringReferrers_; }
    // The next record of the collection was read (its packages too): which
    // requested position it answers and what of it could not be read.
    RecordAccount RecordRead(const ApplicationValues& record);
    // Everything read: fills the outcome's accounting (unanswered, reasons,
    // failures, missingData and postedReport from the report `posted`).
    void Finish(const std::optional<MissingData>& posted, QueryOutcome* outcome);

private:
    enum class Slot : uint8_t { Waiting, Found, Missing, Unanswered };
    // A position's state in one byte: its slot in the low two bits and, for
    // an unanswered one, the index of its reason above them.
    Slot SlotAt(uint32_t position) const { return static_cast<Slot>(states_[position] & 3u); }
    void SetSlot(uint32_t position, Slot slot, uint16_t reason = 0) {
        states_[position] = static_cast<uint8_t>(reason << 2 | static_cast<uint8_t>(slot));
    }
    uint16_t ReasonAt(uint32_t position) const { return static_cast<uint16_t>(states_[position] >> 2); }
    // The first position from `from` on whose row query stood on a row and
    // that no record has taken or given up yet (the size when none).
    uint32_t NextFound(uint32_t from) const;
    struct Packages {  // one record's package statements
        bool probed = false;
        hostkit::StatementOutcome probe = hostkit::StatementOutcome::Ok;
        std::string probeReason;
        bool queried = false;
        hostkit::StatementOutcome query = hostkit::StatementOutcome::Ok;
        std::string queryReason;
        std::string walkReason;  // a later step or read of the query failed
        bool timedOut = false;
    };

    // The module's statement of this query an event belongs to; none for
    // any other text (a probe or row query of another table among them).
    std::optional<hostkit::StatementKind> KindOf(const hostkit::ModuleStatement* statement) const;
    // A failed event in the failure summary.
    void Tally(std::optional<hostkit::StatementKind> kind, const hostkit::StatementEvent& event);
    // The failure count of that statement, stage, outcome and reason, made
    // when there is room, else the count of the rest.
    size_t FailureCountOf(const char* statement, const char* stage, const char* outcome, const std::string& reason);
    uint16_t Reason(const std::string& text);
    uint16_t NewReason(const std::string& text);
    void Unanswer(uint32_t position, const std::string& reason);
    void Unreadable(uint32_t position, UnreadableValue value);
    void OnExecute(std::optional<hostkit::StatementKind> kind, const hostkit::StatementEvent& event);
    // A later step or a read that failed.
    void OnLater(std::optional<hostkit::StatementKind> kind, const hostkit::StatementEvent& event);
    // What the kit handed out for one found row (Handed events): which of
    // the record's plain text columns, and the string IDs of the lookups
    // whose text was not empty, in order.
    struct Handed {
        uint16_t columns = 0;  // bit i: the i-th field of kApplicationFields
        uint8_t lookups = 0;
        int32_t stringIds[3] = {};
    };

    std::optional<uint32_t> Match(const ApplicationValues& record);
    void Account(const ApplicationValues& record, RecordAccount* account);
    void OnHanded(std::optional<hostkit::StatementKind> kind, const hostkit::StatementEvent& event);
    // The texts of the row-th found row the kit handed out that the record
    // lacks: the module could not keep them (no memory).
    void Lost(const ApplicationValues& record, size_t row, RecordAccount* account);

    const std::vector<int32_t>& requested_;
    int32_t detailTable_;
    bool tableExists_;
    bool answered_ = false;  // QueryAnswered came: events now belong to records

    std::vector<uint8_t> states_;  // per position (SlotAt, ReasonAt)
    std::vector<std::string> reasons_;
    uint16_t lastReason_ = 0;
    std::map<uint32_t, std::vector<UnreadableValue>> unreadable_;
    std::vector<int32_t> missingStrings_;
    std::vector<int32_t> missingStringReferrers_;
    uint32_t rowQueries_ = 0;
    bool probed_ = false;
    hostkit::StatementOutcome probe_ = hostkit::StatementOutcome::Ok;
    std::string probeReason_;

    // The rows found, in the order of their positions: how many, what the kit
    // handed out for each, and the next one a record takes (its index, and
    // the position from which NextFound finds it).
    uint32_t found_ = 0;
    std::vector<Handed> handed_;
    uint32_t records_ = 0;
    uint32_t nextOnRow_ = 0;
    uint32_t nextFoundFrom_ = 0;
    uint32_t recordsRead_ = 0;
    Packages packages_;

    FailureSummary failures_;
    size_t lastCount_ = 0;
    bool unaccounted_ = false;
    bool timedOut_ = false;
    size_t unreadableValues_ = 0;
    size_t incompletePackages_ = 0;
};

}  // namespace appdetail::host
