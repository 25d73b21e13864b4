#include "query/id_accounting.h"

#include <type_traits>
#include <utility>

#include "appdetail/hostkit/record_fields.h"
#include "appdetail/hostkit/text.h"

namespace appdetail::host {
namespace {

using hostkit::StatementEvent;
using hostkit::StatementKind;
using hostkit::StatementOutcome;
using hostkit::StatementStage;

// Unanswered IDs name one of these at most; later reasons count as the last.
constexpr size_t kMostReasons = 64;
constexpr const char* kReasonsLeftOut = "a failure whose reason is not kept (too many different reasons)";
constexpr const char* kLostText = "the kit handed the text out, but the module could not keep it (no memory)";

const char* StageName(StatementStage stage) {
    switch (stage) {
        case StatementStage::Execute: return "execute";
        case StatementStage::MoveNext: return "next row";
        case StatementStage::Read:
        case StatementStage::Handed: return "value read";
    }
    return "execute";
}

const char* OutcomeName(StatementOutcome outcome) {
    switch (outcome) {
        case StatementOutcome::Ok: return "ok";
        case StatementOutcome::Failed: return "failed";
        case StatementOutcome::Interrupted: return "interrupted";
        case StatementOutcome::Busy: return "busy";
    }
    return "failed";
}

// "its row query failed: <reason>", "the table probe was stopped by the time limit: ...".
std::string Because(const std::string& subject, StatementOutcome outcome, const char* reason) {
    const char* verb = outcome == StatementOutcome::Interrupted ? " was stopped by the time limit: "
                       : outcome == StatementOutcome::Busy      ? " met another program's lock: "
                                                                : " failed: ";
    return subject + verb + (reason != nullptr && reason[0] != 0 ? reason : "no reason given");
}

// Whether the module's column name is `name` (ASCII), unit for unit.
bool IsColumn(const wchar16* column, const char* name) {
    while (*name != 0 && *column == static_cast<unsigned char>(*name)) ++column, ++name;
    return *name == 0 && *column == 0;
}

}  // namespace

IdAccounting::IdAccounting(const std::vector<int32_t>& requested, int32_t detailTableNumber, bool detailTableExists)
    : requested_(requested),
      detailTable_(detailTableNumber),
      tableExists_(detailTableExists),
      states_(requested.size(), static_cast<uint8_t>(Slot::Waiting)) {}

// A reason's index fits above a state's two bits of slot.
static_assert(kMostReasons <= 64);

uint32_t IdAccounting::NextFound(uint32_t from) const {
    const uint32_t size = static_cast<uint32_t>(states_.size());
    while (from < size && SlotAt(from) != Slot::Found) ++from;
    return from;
}

// Keeps each distinct text once and returns its index in reasons_, which reasonOf_ then stores for
// a position.
uint16_t IdAccounting::Reason(const std::string& text) {
    // IDs cut off together share their reason: the last one is tried first.
    if (lastReason_ < reasons_.size() && reasons_[lastReason_] == text) return lastReason_;
    for (uint16_t i = 0; i < reasons_.size(); ++i) {
        if (reasons_[i] != text) continue;
        lastReason_ = i;
        return i;
    }
    return NewReason(text);
}

// With 63 texts held, the next new one adds the general entry as the 64th. After that neither
// branch applies, and each further new text gets index 63.
uint16_t IdAccounting::NewReason(const std::string& text) {
    if (reasons_.size() + 1 < kMostReasons) {
        reasons_.push_back(text);
    } else if (reasons_.size() + 1 == kMostReasons) {
        reasons_.push_back(kReasonsLeftOut);
    }
    return static_cast<uint16_t>(reasons_.size() - 1);
}

void IdAccounting::Unanswer(uint32_t position, const std::string& reason) {
    SetSlot(position, Slot::Unanswered, Reason(reason));
}

// The values wait under their position until RecordRead hands them out with the record. Values
// dropped at the cap are not counted in unreadableValues_ either.
void IdAccounting::Unreadable(uint32_t position, UnreadableValue value) {
    std::vector<UnreadableValue>& list = unreadable_[position];
    // A row has eleven values and three texts; more is a module asking twice.
    if (list.size() < 16) list.push_back(std::move(value));
}

std::optional<StatementKind> IdAccounting::KindOf(const hostkit::ModuleStatement* statement) const {
    if (statement == nullptr) return std::nullopt;
    // A probe or row query of another detail table is none of this query's.
    const bool detail = statement->kind == StatementKind::DetailProbe || statement->kind == StatementKind::DetailRows;
    if (detail && statement->table != detailTable_) return std::nullopt;
    return statement->kind;
}

void IdAccounting::Tally(std::optional<StatementKind> kind, const StatementEvent& event) {
    if (event.outcome == StatementOutcome::Interrupted) timedOut_ = true;
    ++failures_.total;
    const char* statement = kind ? hostkit::FormOf(*kind).name : "other statement";
    const char* stage = StageName(event.stage);
    const char* outcome = OutcomeName(event.outcome);
    const std::string reason = event.reason != nullptr ? event.reason : "";
    ++failures_.counts[FailureCountOf(statement, stage, outcome, reason)].count;
    if (failures_.first.size() < kMostFailureExamples)
        failures_.first.push_back(
            {statement, event.sql != nullptr ? hostkit::ToUtf8(event.sql) : std::string(), stage, outcome, reason});
}

size_t IdAccounting::FailureCountOf(const char* statement, const char* stage, const char* outcome,
                                    const std::string& reason) {
    auto same = [&](const FailureCount& count) {
        return count.statement == statement && count.stage == stage && count.outcome == outcome &&
               count.reason == reason;
    };
    // Failures of one kind come in runs: the last count is tried first.
    std::vector<FailureCount>& counts = failures_.counts;
    if (lastCount_ < counts.size() && same(counts[lastCount_])) return lastCount_;
    size_t i = 0;
    while (i < counts.size() && !same(counts[i])) ++i;
    if (i == counts.size()) {
        if (counts.size() + 1 < kMostFailureKinds) {
            counts.push_back({statement, stage, outcome, reason, 0});
        } else {
            if (counts.size() + 1 == kMostFailureKinds)
                counts.push_back({"any statement", "any stage", "failed", kReasonsLeftOut, 0});
            i = counts.size() - 1;
        }
    }
    lastCount_ = i;
    return i;
}

// Most events are a statement that ran or a text handed out: what else
// there is to do is done apart, only for the others.
void IdAccounting::Note(const StatementEvent& event) {
    const std::optional<StatementKind> kind = KindOf(event.statement);
    const bool ok = event.outcome == StatementOutcome::Ok;
    if (!ok) Tally(kind, event);
    if (event.stage == StatementStage::Execute)
        OnExecute(kind, event);
    else if (event.stage == StatementStage::Handed)
        OnHanded(kind, event);
    else if (!ok)
        OnLater(kind, event);
}

void IdAccounting::OnExecute(std::optional<StatementKind> kind, const StatementEvent& event) {
    const bool ok = event.outcome == StatementOutcome::Ok;
    if (!kind) {
        if (!ok) unaccounted_ = true;
        return;
    }
    const int32_t id = event.statement->id;
    switch (*kind) {
        case StatementKind::DetailProbe:
            if (answered_) break;
            probed_ = true;
            probe_ = event.outcome;
            probeReason_ = ok ? std::string() : Because("the table probe", event.outcome, event.reason);
            break;
        case StatementKind::DetailRows: {
            if (answered_ || rowQueries_ >= requested_.size()) {
                if (!ok) unaccounted_ = true;
                break;
            }
            const uint32_t position = rowQueries_++;
            if (id != requested_[position]) {
                // Never the module's order: nothing it answers can be placed.
                unaccounted_ = true;
                Unanswer(position, "the module asked for ID " + std::to_string(id) + " in its place");
            } else if (!ok) {
                Unanswer(position, Because("its row query", event.outcome, event.reason));
            } else if (event.onRow) {
                SetSlot(position, Slot::Found);
                ++found_;
                handed_.emplace_back();
            } else {
                SetSlot(position, Slot::Missing);
            }
            break;
        }
        case StatementKind::LocalizedString:
            if (answered_ || rowQueries_ == 0) {
                if (!ok) unaccounted_ = true;
                break;
            }
            // The lookups of a row come before the next row query.
            if (!ok) {
                Unreadable(rowQueries_ - 1, {std::string(), id, Because("its lookup", event.outcome, event.reason)});
            } else if (!event.onRow) {
                missingStrings_.push_back(id);
                missingStringReferrers_.push_back(requested_[rowQueries_ - 1]);
            }
            break;
        case StatementKind::PackageProbe:
            if (!answered_) break;
            packages_.probed = true;
            packages_.probe = event.outcome;
            packages_.probeReason = ok ? std::string() : Because("the package probe", event.outcome, event.reason);
            packages_.timedOut = packages_.timedOut || event.outcome == StatementOutcome::Interrupted;
            break;
        case StatementKind::PackageRows:
            if (!answered_) break;
            packages_.queried = true;
            packages_.query = event.outcome;
            packages_.queryReason = ok ? std::string() : Because("the package query", event.outcome, event.reason);
            packages_.timedOut = packages_.timedOut || event.outcome == StatementOutcome::Interrupted;
            break;
    }
}

void IdAccounting::OnHanded(std::optional<StatementKind> kind, const StatementEvent& event) {
    // Texts of a found row, before the next row query; package texts are
    // the package walk's.
    if (answered_ || rowQueries_ == 0 || SlotAt(rowQueries_ - 1) != Slot::Found || event.column == nullptr) return;
    Handed& handed = handed_.back();
    if (kind == StatementKind::LocalizedString) {
        if (event.units > 0 && handed.lookups < sizeof(handed.stringIds) / sizeof(handed.stringIds[0]))
            handed.stringIds[handed.lookups++] = event.statement->id;
        return;
    }
    if (kind != StatementKind::DetailRows) return;
    // Only a text field's bit is ever looked at (Lost): the names of the
    // others are not compared.
    uint16_t bit = 1;
    hostkit::ForEachField(hostkit::kApplicationFields<std::string>, [&](const auto& field) {
        using Value = typename std::decay_t<decltype(field)>::ValueType;
        if constexpr (std::is_same_v<Value, std::string>) {
            if (!field.localized() && IsColumn(event.column, field.columnName())) handed.columns |= bit;
        }
        bit = static_cast<uint16_t>(bit << 1);
    });
}

void IdAccounting::Lost(const ApplicationValues& record, size_t row, RecordAccount* account) {
    const Handed& handed = handed_[row];
    auto lost = [&](std::string column, int32_t stringId) {
        account->unreadable.push_back({std::move(column), stringId, kLostText});
        ++unreadableValues_;
    };
    constexpr size_t kLocalized = sizeof(Handed::stringIds) / sizeof(Handed::stringIds[0]);
    bool localized[kLocalized] = {};  // present and not empty, in field order
    size_t localizedFields = 0;
    uint16_t bit = 1;
    hostkit::ForEachField(hostkit::kApplicationFields<std::string>, [&](const auto& field) {
        using Value = typename std::decay_t<decltype(field)>::ValueType;
        if constexpr (std::is_same_v<Value, std::string>) {
            const std::optional<std::string>& value = record.*field.member;
            if (!field.localized() && (handed.columns & bit) != 0 && !value) lost(field.columnName(), 0);
            if (field.localized() && localizedFields < kLocalized)
                localized[localizedFields++] = value.has_value() && !value->empty();
        }
        bit = static_cast<uint16_t>(bit << 1);
    });
    // The handed lookups went to the localized fields in order: a present
    // text took the next one, and an absent field the next one too where
    // there are more left than present texts to take them.
    size_t presentLeft = 0;
    for (size_t i = 0; i < localizedFields; ++i) presentLeft += localized[i] ? 1 : 0;
    size_t next = 0;
    for (size_t i = 0; i < localizedFields && next < handed.lookups; ++i) {
        if (localized[i]) {
            ++next;
            --presentLeft;
        } else if (handed.lookups - next > presentLeft) {
            lost(std::string(), handed.stringIds[next++]);
        }
    }
}

void IdAccounting::OnLater(std::optional<StatementKind> kind, const StatementEvent& event) {
    if (!kind) {
        unaccounted_ = true;
        return;
    }
    const std::string subject = event.stage == StatementStage::Read ? "reading its value" : "its next row";
    // A row's values and lookups are read before the next row query.
    const bool inRow = !answered_ && rowQueries_ > 0;
    switch (*kind) {
        case StatementKind::DetailRows:
            // The module reads the first row only; a later step changes nothing.
            if (inRow && event.stage == StatementStage::Read && SlotAt(rowQueries_ - 1) == Slot::Found)
                Unreadable(rowQueries_ - 1, {event.column != nullptr ? hostkit::ToUtf8(event.column) : std::string(), 0,
                                             Because(subject, event.outcome, event.reason)});
            break;
        case StatementKind::LocalizedString:
            // A row of the lookup could not be used: the text is unreadable,
            // though the module will report it missing.
            if (inRow)
                Unreadable(rowQueries_ - 1, {std::string(), event.statement->id,
                                             Because("its lookup's " + subject, event.outcome, event.reason)});
            else
                unaccounted_ = true;
            break;
        case StatementKind::PackageRows:
            if (packages_.walkReason.empty()) packages_.walkReason = Because(subject, event.outcome, event.reason);
            packages_.timedOut = packages_.timedOut || event.outcome == StatementOutcome::Interrupted;
            break;
        case StatementKind::DetailProbe:
        case StatementKind::PackageProbe: break;  // the probe reads one row, and a failed count read counts as 0
    }
}

void IdAccounting::QueryAnswered(uint32_t records) {
    answered_ = true;
    records_ = records;
    if (rowQueries_ == 0 && !requested_.empty()) {
        // No row query: the probe said the table is absent, or never answered.
        std::string reason;
        if (!probed_)
            reason = "the module made no table probe";
        else if (probe_ != StatementOutcome::Ok)
            reason = probeReason_;
        else if (tableExists_)
            reason = "the table probe ran, but the module made no row query though the table exists";
        for (uint32_t p = 0; p < states_.size(); ++p) {
            if (reason.empty())
                SetSlot(p, Slot::Missing);
            else
                Unanswer(p, reason);
        }
        return;
    }
    for (uint32_t p = rowQueries_; p < states_.size(); ++p) Unanswer(p, "the module sent no row query for it");
    if (rowQueries_ < states_.size()) unaccounted_ = true;
}

std::optional<uint32_t> IdAccounting::Match(const ApplicationValues& record) {
    // Takes the found row at `position`, the index-th found. The rows ahead
    // of the cursor stay found until a record takes or skips them, so one is
    // always there; were none, the record would answer nothing.
    auto take = [&](uint32_t position, uint32_t index) -> std::optional<uint32_t> {
        if (position >= states_.size()) return std::nullopt;
        nextOnRow_ = index + 1;
        nextFoundFrom_ = position + 1;
        return position;
    };
    // As many records as rows: the k-th record is the k-th row's.
    if (records_ == found_) {
        if (nextOnRow_ < found_) return take(NextFound(nextFoundFrom_), nextOnRow_);
        return std::nullopt;
    }
    // The module dropped a record (no memory): a record is placed by its
    // ApplicationID among the rows still open, in order; one whose ID cannot
    // be read is placed only where no other place is left.
    const size_t recordsLeft = records_ - recordsRead_;
    if (!record.applicationId) {
        if (found_ - nextOnRow_ == recordsLeft) return take(NextFound(nextFoundFrom_), nextOnRow_);
        return std::nullopt;
    }
    uint32_t position = NextFound(nextFoundFrom_);
    for (uint32_t index = nextOnRow_; index < found_ && position < states_.size();
         ++index, position = NextFound(position + 1)) {
        if (requested_[position] != *record.applicationId) continue;
        for (uint32_t skipped = NextFound(nextFoundFrom_); skipped < position; skipped = NextFound(skipped + 1))
            Unanswer(skipped, "its row was found, but the module made no record of it");
        return take(position, index);
    }
    return std::nullopt;
}

// Follows the package steps in the order they run and takes the reason from the first one that
// failed. Without a reason the account's package fields keep their defaults.
void IdAccounting::Account(const ApplicationValues& record, RecordAccount* account) {
    const Packages& p = packages_;
    std::string reason;
    if (!p.probed) {
        if (record.packagesResult != S_OK) reason = "GetPackages failed before any statement";
    } else if (p.probe != StatementOutcome::Ok) {
        reason = p.probeReason;
    } else if (!p.queried) {
        // The probe ran and found no package table: nothing to list, truly.
    } else if (p.query != StatementOutcome::Ok) {
        reason = p.queryReason;
    } else if (!p.walkReason.empty()) {
        reason = p.walkReason;
    }
    if (reason.empty()) return;
    account->packages = PackageWalk::Incomplete;
    account->packagesReason = std::move(reason);
    account->packagesTimedOut = p.timedOut;
    ++incompletePackages_;
}

RecordAccount IdAccounting::RecordRead(const ApplicationValues& record) {
    RecordAccount account;
    const std::optional<uint32_t> position = Match(record);
    ++recordsRead_;
    account.matched = position.has_value();
    if (position) {
        account.position = *position;
        const auto found = unreadable_.find(*position);
        if (found != unreadable_.end()) {
            account.unreadable = std::move(found->second);
            unreadable_.erase(found);
            unreadableValues_ += account.unreadable.size();
        }
        // Match took the (nextOnRow_ - 1)-th found row.
        Lost(record, nextOnRow_ - 1, &account);
    } else {
        unaccounted_ = true;
    }
    if (record.packagesAsked) {
        Account(record, &account);
        packages_ = Packages{};
    }
    return account;
}

void IdAccounting::Finish(const std::optional<MissingData>& posted, QueryOutcome* outcome) {
    // A row found but never made a record (the walk stopped, or the module
    // dropped it) answers nothing.
    for (uint32_t p = NextFound(nextFoundFrom_); p < states_.size(); p = NextFound(p + 1))
        Unanswer(p, "its row was found, but no record of it was read");
    // Unreadable texts of records never read still count.
    for (const auto& left : unreadable_) unreadableValues_ += left.second.size();
    unreadable_.clear();

    std::vector<int32_t> missingApplications;
    outcome->unanswered.clear();
    for (uint32_t p = 0; p < states_.size(); ++p) {
        if (SlotAt(p) == Slot::Missing) missingApplications.push_back(requested_[p]);
        if (SlotAt(p) == Slot::Unanswered) outcome->unanswered.push_back({p, requested_[p], ReasonAt(p)});
    }
    outcome->reasons = reasons_;
    outcome->failures = failures_;
    outcome->unaccounted = unaccounted_;
    outcome->timedOut = timedOut_;
    outcome->unreadableValues = unreadableValues_;
    outcome->incompletePackages = incompletePackages_;

    const bool lacks = !missingApplications.empty() || !missingStrings_.empty();
    const bool faithful =
        posted ? posted->applications == missingApplications && posted->strings == missingStrings_ : !lacks;
    outcome->postedReport.reset();
    outcome->missingData.reset();
    if (faithful) {
        outcome->missingData = posted;
        return;
    }
    PostedReport report;
    if (posted) {
        report.applications = posted->applications;
        report.strings = posted->strings;
        report.why = "it lists " + std::to_string(posted->applications.size()) + " application IDs and " +
                     std::to_string(posted->strings.size()) + " strings as missing, but the catalogue lacks " +
                     std::to_string(missingApplications.size()) + " and " + std::to_string(missingStrings_.size()) +
                     ": a statement that failed or was stopped is no proof that the catalogue lacks anything";
    } else {
        report.why = "the module posted no report, though the catalogue lacks " +
                     std::to_string(missingApplications.size()) + " application IDs and " +
                     std::to_string(missingStrings_.size()) + " strings";
    }
    outcome->postedReport = std::move(report);
    if (lacks) {
        MissingData truth = posted ? *posted : MissingData{};
        if (!posted) {
            truth.requestId = outcome->requestId;
            truth.clientTag = outcome->query.clientTag;
            truth.language = outcome->query.language;
        }
        truth.applications = std::move(missingApplications);
        truth.strings = missingStrings_;
        outcome->missingData = std::move(truth);
    }
}

}  // namespace appdetail::host
