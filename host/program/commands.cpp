#include "commands.h"

#include "appdetail/hostkit/catalogue.h"
#include "catalogue.h"
#include "errors.h"
#include "json_output.h"
#include "report_messages.h"
#include "text_output.h"

namespace appdetail::host {

int QueryCommand(const QueryOptions& options, bool json, std::ostream& out, std::ostream& err) {
    const QueryOutcome outcome = RunQuery(options, err);
    if (json) {
        out << QueryJson(outcome).dump(2) << "\n";
    } else {
        WriteQueryText(out, outcome);
    }
    return kExitSuccess;
}

int CatalogueCreateCommand(const std::string& path, int32_t detailTableNumber, std::ostream& out) {
    CreateCatalogueFile(path, detailTableNumber);
    out << "Wrote the sample catalogue to " << path << " (detail table " << hostkit::DetailTableName(detailTableNumber)
        << ")\n";
    return kExitSuccess;
}

int CatalogueCheckCommand(const std::string& path, int32_t detailTableNumber, std::ostream& out, std::ostream& err) {
    RefPtr<hostkit::SqliteDatabase> database = OpenCatalogue(path, detailTableNumber);
    const std::vector<TableCheck> checks = CheckCatalogue(database.get(), detailTableNumber);
    WriteCatalogueCheck(out, path, checks);
    const std::string missing = MissingParts(checks);
    if (missing.empty()) {
        out << "Every table and column the module reads is there.\n";
        return kExitSuccess;
    }
    err << "appdetail-host: the catalogue '" << path << "' lacks what the module reads: " << missing << "\n";
    return kExitFailure;
}

int ReportDecodeCommand(const std::string& path, bool json, std::ostream& out) {
    const std::vector<DecodedMessage> messages = ReadReportFile(path);
    const std::vector<MissingData> requests = JoinMessages(messages);
    size_t bytes = 0;
    for (const DecodedMessage& message : messages) bytes += message.length;
    if (json) {
        Json reports = Json::array();
        for (const MissingData& request : requests) reports.push_back(MissingDataJson(request));
        out << Json{{"file", path}, {"messages", messages.size()}, {"bytes", bytes}, {"reports", std::move(reports)}}
                   .dump(2)
            << "\n";
        return kExitSuccess;
    }
    out << "Report file " << path << ": " << messages.size() << (messages.size() == 1 ? " message, " : " messages, ")
        << bytes << " bytes";
    if (messages.empty()) out << " (nothing was missing)";
    out << "\n";
    for (const MissingData& request : requests) {
        out << "\n";
        WriteMissingDataText(out, request);
    }
    return kExitSuccess;
}

}  // namespace appdetail::host
