#include "report/missing_names.h"

#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "appdetail/hostkit/catalogue.h"
#include "appdetail/hostkit/module_protocol.h"
#include "appdetail/hostkit/record_fields.h"
#include "appdetail/hostkit/text.h"
#include "catalogue/catalogue.h"
#include "catalogue/catalogue_queries.h"
#include "cli/errors.h"

namespace appdetail::host {
namespace {

// The detail columns that hold a string ID, from the field table.
std::vector<std::string> LocalizedColumns() {
    std::vector<std::string> columns;
    hostkit::ForEachField(hostkit::kApplicationFields<std::string>, [&](const auto& field) {
        if (field.localized()) columns.push_back(field.columnName());
    });
    return columns;
}

// The detail column of the application ID, from the field table.
std::string ApplicationIdColumn() {
    std::string column;
    hostkit::ForEachField(hostkit::kApplicationFields<std::string>, [&](const auto& field) {
        using Member = decltype(&ApplicationValues::applicationId);
        if constexpr (std::is_same_v<std::decay_t<decltype(field.member)>, Member>) {
            if (field.member == &ApplicationValues::applicationId) column = field.columnName();
        }
    });
    return column;
}

// Each ID once, in order, at most kMostNamedIds; answers how many were left.
std::vector<int32_t> Distinct(const std::vector<int32_t>& ids, size_t* left) {
    std::vector<int32_t> distinct;
    std::unordered_set<int32_t> seen;
    for (int32_t id : ids) {
        if (!seen.insert(id).second) continue;
        if (distinct.size() < kMostNamedIds)
            distinct.push_back(id);
        else
            ++*left;
    }
    return distinct;
}

// Walks the rows of `sql`, noting which localized column refers to which
// string of `strings` (by its index there).
void NoteReferences(hostkit::SqliteDatabase* database, const std::string& sql, const std::vector<std::string>& columns,
                    const std::unordered_map<int32_t, size_t>& index, std::vector<NamedString>* strings) {
    RefPtr<IHostRecordset> rows = RunStatement(database, sql);
    std::vector<hostkit::WideText> wide;
    for (const std::string& column : columns) wide.push_back(hostkit::ToUtf16(column));
    const hostkit::WideText applicationId = hostkit::ToUtf16(ApplicationIdColumn());
    while (!rows->IsEOF()) {
        int32_t application = 0;
        if (rows->GetInt32(applicationId.c_str(), &application) >= 0) {
            for (size_t c = 0; c < columns.size(); ++c) {
                int32_t id = 0;
                if (rows->GetInt32(wide[c].c_str(), &id) < 0) continue;  // NULL or no number: no reference
                const auto found = index.find(id);
                if (found == index.end()) continue;
                NamedString& named = (*strings)[found->second];
                if (named.references.size() < kMostReferences)
                    named.references.push_back({application, columns[c]});
                else
                    ++named.moreReferences;
            }
        }
        if (rows->MoveNext() < 0) throw RuntimeFailure("catalogue query failed: " + database->LastError());
    }
}

std::string Plural(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

MissingNames NameMissingData(hostkit::SqliteDatabase* database, int32_t detailTableNumber, const MissingData& missing,
                             const std::vector<int32_t>* candidates) {
    MissingNames names;
    names.detailTable = hostkit::DetailTableName(detailTableNumber);
    names.tableExists = HasTable(database, hostkit::DetailProbe(detailTableNumber));
    const std::string idColumn = ApplicationIdColumn();
    for (int32_t id : Distinct(missing.applications, &names.unnamedApplications)) {
        const bool hasRow =
            names.tableExists && ReadCount(database, "SELECT count(*) AS count FROM " + names.detailTable + " WHERE " +
                                                         idColumn + " = " + std::to_string(id)) > 0;
        names.applications.push_back({id, hasRow});
    }
    std::unordered_map<int32_t, size_t> index;
    for (int32_t id : Distinct(missing.strings, &names.unnamedStrings)) {
        index.emplace(id, names.strings.size());
        names.strings.push_back({id, {}, 0});
    }
    if (names.strings.empty() || !names.tableExists) return names;
    const std::vector<std::string> columns = LocalizedColumns();
    std::string select = "SELECT " + idColumn;
    for (const std::string& column : columns) select += ", " + column;
    select += " FROM " + names.detailTable;
    if (candidates == nullptr) {
        NoteReferences(database, select, columns, index, &names.strings);
        return names;
    }
    size_t unused = 0;
    for (int32_t application : Distinct(*candidates, &unused))
        NoteReferences(database, select + " WHERE " + idColumn + " = " + std::to_string(application), columns, index,
                       &names.strings);
    return names;
}

std::vector<std::string> MissingNameLines(const MissingNames& names) {
    std::vector<std::string> lines;
    for (const NamedApplication& application : names.applications)
        lines.push_back(std::to_string(application.id) + ": " +
                        (!names.tableExists   ? "the catalogue has no table " + names.detailTable
                         : application.hasRow ? "the catalogue has a row for it in " + names.detailTable + " now"
                                              : "no row in " + names.detailTable));
    for (const NamedString& string : names.strings) {
        std::string line = std::to_string(string.id) + ": ";
        if (string.references.empty()) {
            line +=
                names.tableExists ? "no detail row refers to it" : "the catalogue has no table " + names.detailTable;
        } else {
            for (size_t i = 0; i < string.references.size(); ++i)
                line += (i == 0 ? "" : ", ") + string.references[i].field + " of " +
                        std::to_string(string.references[i].application);
            if (string.moreReferences > 0) line += ", and " + std::to_string(string.moreReferences) + " more";
        }
        lines.push_back(line);
    }
    if (names.unnamedApplications + names.unnamedStrings > 0)
        lines.push_back("not named: " + Plural(names.unnamedApplications, "application ID", "application IDs") +
                        " and " + Plural(names.unnamedStrings, "string ID", "string IDs") + " past the first " +
                        std::to_string(kMostNamedIds) + " of each");
    return lines;
}

}  // namespace appdetail::host
