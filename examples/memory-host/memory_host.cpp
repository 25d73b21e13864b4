// A whole host over a catalogue held in memory, with no SQLite at all: its
// own IHostDatabase and IHostRecordset, built on the toolkit's
// HostDatabaseBase and HostRecordsetBase (which answer the reserved slots),
// answering the module's five statements through the toolkit's recognizer,
// so that no SQL is parsed here. It then asks for three applications in
// de-AT, falling back to de and en-US for the texts de-AT lacks, with the
// toolkit's LanguageFallbackQuery. It links the toolkit's core alone
// (appdetail::hostkit, or pkg-config's appdetail-hostkit-core).
//   memory-host [MODULE]
// Exits 0 only when the module answered as this catalogue implies and every
// reference the module took on the catalogue was given back.
#include <cinttypes>
#include <cstdio>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "appdetail/appdetail.h"
#include "appdetail/hostkit/host_database_base.h"  // HostDatabaseBase, HostRecordsetBase
#include "appdetail/hostkit/language_fallback.h"   // LanguageFallbackQuery
#include "appdetail/hostkit/module_loader.h"       // LoadedModule
#include "appdetail/hostkit/module_protocol.h"     // RecognizeTerminatedStatement
#include "appdetail/hostkit/program_folder.h"      // FindProgramFolder
#include "appdetail/hostkit/recording_sink.h"      // RecordingSink
#include "appdetail/hostkit/ref_count.h"           // RefCount
#include "appdetail/hostkit/report_decoder.h"      // DecodePostedReport
#include "appdetail/hostkit/text.h"                // WideText, ToUtf8, SameAsciiName
#include "appdetail/ref_ptr.h"
#include "appdetail/result_description.h"

using appdetail::RefPtr;
using namespace appdetail::hostkit;

namespace {

// [snippet memory-row]
// One value of a row: NULL, an integer, an 8-byte real or a text; a row is
// its columns by name.
using Value = std::variant<std::monostate, int64_t, double, WideText>;
struct Column {
    WideText name;
    Value value;
};
using Row = std::vector<Column>;
// [end]

// [snippet memory-recordset]
// The rows of one answer, standing on the first. Every reader finds its
// column by name as SQLite does, without regard to ASCII case ("count" is
// "COUNT"); a column the row lacks, or no current row, is a failed read
// (E_FAIL), never E_HOSTDB_NULLVALUE, which is a NULL the row holds.
class MemoryRecordset final : public HostRecordsetBase {
public:
    // The recordset with one reference, the caller's; null without memory.
    static MemoryRecordset* Create(std::vector<Row>&& rows) noexcept {
        return new (std::nothrow) MemoryRecordset(std::move(rows));
    }

    ULONG APPDETAIL_CALL AddRef() noexcept override { return count_.Increment(); }
    ULONG APPDETAIL_CALL Release() noexcept override {
        const uint32_t left = count_.Decrement();
        if (left == 0) delete this;
        return left;
    }
    HRESULT APPDETAIL_CALL MoveNext() noexcept override {
        if (at_ < rows_.size()) ++at_;
        return S_OK;
    }
    int32_t APPDETAIL_CALL IsEOF() noexcept override { return at_ < rows_.size() ? 0 : 1; }

    HRESULT APPDETAIL_CALL GetInt32(const wchar16* column, int32_t* value) noexcept override {
        return ReadInteger(column, INT32_MIN, INT32_MAX, value);
    }
    HRESULT APPDETAIL_CALL GetUInt32(const wchar16* column, uint32_t* value) noexcept override {
        return ReadInteger(column, 0, UINT32_MAX, value);
    }
    HRESULT APPDETAIL_CALL GetInt64(const wchar16* column, int64_t* value) noexcept override {
        return ReadInteger(column, INT64_MIN, INT64_MAX, value);
    }
    // The 8 bytes of a real, handed to the module as they are.
    HRESULT APPDETAIL_CALL GetDouble(const wchar16* column, double* value) noexcept override {
        return ReadReal(column, value);
    }
    HRESULT APPDETAIL_CALL GetDate(const wchar16* column, double* value) noexcept override {
        return ReadReal(column, value);  // this catalogue keeps dates as OLE Automation dates
    }
    // Two calls: a null buffer asks for the units the text needs, its
    // terminator included; then a buffer of that many units takes it.
    HRESULT APPDETAIL_CALL GetString(const wchar16* column, wchar16* buffer, uint32_t* length) noexcept override {
        const Value* found = Find(column);
        if (found == nullptr || length == nullptr) return E_FAIL;
        if (std::holds_alternative<std::monostate>(*found)) return E_HOSTDB_NULLVALUE;
        const WideText* text = std::get_if<WideText>(found);
        if (text == nullptr || text->size() >= UINT32_MAX) return E_FAIL;
        const uint32_t units = static_cast<uint32_t>(text->size()) + 1;
        if (buffer == nullptr) {
            *length = units;
            return S_OK;
        }
        if (*length < units) return E_FAIL;
        text->copy(buffer, text->size());
        buffer[text->size()] = 0;
        return S_OK;
    }

private:
    explicit MemoryRecordset(std::vector<Row>&& rows) noexcept : rows_(std::move(rows)) {}
    ~MemoryRecordset() = default;

    const Value* Find(const wchar16* column) const noexcept {
        if (column == nullptr || at_ >= rows_.size()) return nullptr;
        const std::basic_string_view<wchar16> name(column);
        for (const Column& have : rows_[at_])
            if (SameAsciiName<wchar16>(have.name, name)) return &have.value;
        return nullptr;
    }
    template <class Integer>
    HRESULT ReadInteger(const wchar16* column, int64_t least, uint64_t most, Integer* value) const noexcept {
        const Value* found = Find(column);
        if (found == nullptr || value == nullptr) return E_FAIL;
        if (std::holds_alternative<std::monostate>(*found)) return E_HOSTDB_NULLVALUE;
        const int64_t* number = std::get_if<int64_t>(found);
        if (number == nullptr || *number < least || (*number > 0 && static_cast<uint64_t>(*number) > most))
            return E_FAIL;  // a text or a real, or out of the reader's range
        *value = static_cast<Integer>(*number);
        return S_OK;
    }
    HRESULT ReadReal(const wchar16* column, double* value) const noexcept {
        const Value* found = Find(column);
        if (found == nullptr || value == nullptr) return E_FAIL;
        if (std::holds_alternative<std::monostate>(*found)) return E_HOSTDB_NULLVALUE;
        const double* real = std::get_if<double>(found);
        if (real == nullptr) return E_FAIL;
        *value = *real;
        return S_OK;
    }

    RefCount count_;
    std::vector<Row> rows_;
    size_t at_ = 0;
};
// [end]

struct Application {
    int32_t id;
    int32_t name, company, description;  // string IDs; 0: no text
    const char* version;
    double releaseDate;  // an OLE Automation date
};

// [snippet memory-database]
// The catalogue: a detail table of applications and the localized strings,
// no package table. ExecuteQuery asks the toolkit which of the module's
// statements a text is (RecognizeTerminatedStatement: exactly, or not at
// all) and answers it from memory.
class MemoryCatalogue final : public HostDatabaseBase {
public:
    static MemoryCatalogue* Create(int32_t detailTable) noexcept {
        return new (std::nothrow) MemoryCatalogue(detailTable);
    }
    void Add(const Application& application) { applications_[application.id] = application; }
    void AddText(int32_t stringId, const char* language, const char* text) {
        strings_[{stringId, ToUtf16(language)}] = ToUtf16(text);
    }
    uint32_t References() const noexcept { return references_; }

    ULONG APPDETAIL_CALL AddRef() noexcept override {
        ++references_;
        return count_.Increment();
    }
    ULONG APPDETAIL_CALL Release() noexcept override {
        --references_;
        const uint32_t left = count_.Decrement();
        if (left == 0) delete this;
        return left;
    }
    // *recordset is null on entry; the recordset stored there carries one
    // reference, which the module gives back.
    HRESULT APPDETAIL_CALL ExecuteQuery(const wchar16* sql, IHostRecordset** recordset) noexcept override {
        if (sql == nullptr || recordset == nullptr) return E_POINTER;
        const std::optional<ModuleStatement> statement = RecognizeTerminatedStatement(sql);
        if (!statement) return E_FAIL;  // none of the module's statements
        try {
            MemoryRecordset* answer = MemoryRecordset::Create(Answer(*statement));
            if (answer == nullptr) return E_OUTOFMEMORY;
            *recordset = answer;
            return S_OK;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }

private:
    explicit MemoryCatalogue(int32_t detailTable) noexcept : detailTable_(detailTable) {}
    ~MemoryCatalogue() = default;

    std::vector<Row> Answer(const ModuleStatement& statement) const {
        switch (statement.kind) {
            case StatementKind::DetailProbe:  // one row: how many tables have that name
                return {Row{{AD_TEXT("count"), int64_t{statement.table == detailTable_ ? 1 : 0}}}};
            case StatementKind::PackageProbe:
                return {Row{{AD_TEXT("count"), int64_t{0}}}};  // no package table: GetPackages answers E_FAIL
            case StatementKind::DetailRows: {
                const auto found = applications_.find(statement.id);
                if (statement.table != detailTable_ || found == applications_.end()) return {};  // no row: missing
                const Application& a = found->second;
                return {Row{{AD_TEXT("ApplicationID"), int64_t{a.id}},
                            {AD_TEXT("Name"), int64_t{a.name}},
                            {AD_TEXT("Company"), int64_t{a.company}},
                            {AD_TEXT("Version"), ToUtf16(a.version)},
                            {AD_TEXT("IconURL"), Value()},  // NULL: the empty text
                            {AD_TEXT("ReleaseDate"), a.releaseDate},
                            {AD_TEXT("OrderIndex"), int64_t{1}},
                            {AD_TEXT("Description"), int64_t{a.description}}}};
                // No PriceUnit, Price or DetailURL column: those values stay absent.
            }
            case StatementKind::LocalizedString: {  // the language compared exactly, case and all
                const auto found = strings_.find({statement.id, WideText(statement.language.view())});
                if (found == strings_.end()) return {};  // no row: the string is reported missing
                return {Row{{AD_TEXT("String"), found->second}}};
            }
            case StatementKind::PackageRows: return {};
        }
        return {};
    }

    RefCount count_;
    uint32_t references_ = 1;  // the creator's
    int32_t detailTable_;
    std::map<int32_t, Application> applications_;
    std::map<std::pair<int32_t, WideText>, WideText> strings_;
};
// [end]

int Fail(const std::string& text) {
    std::fprintf(stderr, "memory-host: %s\n", text.c_str());
    return 1;
}

std::string Shown(const std::optional<std::string>& text) {
    return text ? "'" + *text + "'" : "(absent)";
}

// The module's path: the first argument, the module beside this program on
// Windows, or the installed module named at build time.
std::string ModulePath(int argc, char** argv, std::string& error) {
    if (argc > 1) return argv[1];
#if defined(_WIN32) && defined(APPDETAIL_MODULE_FILE)
    const ProgramFolder folder = FindProgramFolder();
    if (!folder.found()) error = folder.error;
    return folder.found() ? folder.path + "\\" + APPDETAIL_MODULE_FILE : std::string();
#elif defined(APPDETAIL_MODULE)
    (void)error;
    return APPDETAIL_MODULE;
#else
    error = "usage: memory-host MODULE";
    return std::string();
#endif
}

constexpr int32_t kDetailTable = 7;

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const std::string path = ModulePath(argc, argv, error);
    if (path.empty()) return Fail(error);
    const LoadedModule module(path);
    if (!module.loaded()) return Fail(module.error());

    RefPtr<MemoryCatalogue> catalogue = RefPtr<MemoryCatalogue>::adopt(MemoryCatalogue::Create(kDetailTable));
    RefPtr<RecordingSink> sink = RefPtr<RecordingSink>::adopt(RecordingSink::Create());
    if (!catalogue || !sink) return Fail("out of memory");
    catalogue->Add({3001, 101, 102, 103, "2.1", 45034.0});
    catalogue->Add({3002, 201, 0, 203, "1.0", 44927.5});
    catalogue->AddText(101, "de", "M\xC3\xB6wenwetter");
    catalogue->AddText(101, "en-US", "Gull Weather");
    catalogue->AddText(102, "en-US", "Brightwater Labs");
    catalogue->AddText(103, "de-AT", "Wetter f\xC3\xBCr die K\xC3\xBCste");
    catalogue->AddText(201, "de-AT", "Gezeiten");
    catalogue->AddText(201, "en-US", "Tide Tables");

    RefPtr<IApplicationDetailService> service;
    HRESULT hr = module.factory()(&IID_IApplicationDetailService, service.put_void());
    if (hr != S_OK) return Fail("CreateServiceObject: " + appdetail::DescribeResult(hr));
    RefPtr<IServiceContext> context;
    if ((hr = service->QueryInterface(IID_IServiceContext, context.put_void())) != S_OK ||
        (hr = context->SetDatabase(RefPtr<MemoryCatalogue>::copy(catalogue.get()).detach())) != S_OK ||
        (hr = context->SetNotificationSink(sink.get())) != S_OK ||
        (hr = context->SetDetailTableNumber(kDetailTable)) != S_OK)
        return Fail("configuring the service: " + appdetail::DescribeResult(hr));

    // [snippet memory-fallback]
    // de-AT first, for every ID; then de, then en-US, each only for the
    // records still lacking a text. The first query is a plain one: its
    // result, GUID and report are what a query in de-AT alone gives.
    const std::vector<WideText> languages = {ToUtf16("de-AT"), ToUtf16("de"), ToUtf16("en-US")};
    const std::vector<int32_t> ids = {3001, 3002, 9999};
    FallbackCallbacks<std::string> callbacks;
    size_t firstMessages = 0;  // the sink's messages that are de-AT's report
    callbacks.asking = [&](size_t language, const std::vector<int32_t>&) {
        if (language == 1) firstMessages = sink->MessageCount();
    };
    LanguageFallbackQuery<std::string> query;
    ReadFault fault;
    hr = query.Run(service.get(), languages, ids, callbacks, &fault);
    if (FAILED(hr)) return Fail("QueryApplicationDetails: " + appdetail::DescribeResult(hr));
    if (query.Answers().size() == 1) firstMessages = sink->MessageCount();
    // [end]

    // Each record of the first answer, completed from the later languages.
    std::vector<ApplicationValuesOf<std::string>> records;
    std::vector<std::string> shown;
    uint32_t index = 0;
    StreamApplications<std::string>(
        query.FirstCollection(), false, &fault, [](uint32_t) {},
        [&](ApplicationValuesOf<std::string>&& record) {
            std::vector<TextOrigin> origins;
            query.Complete(index++, &record, &origins);
            std::string line = std::to_string(record.applicationId.value_or(0)) + " name " + Shown(record.name) +
                               ", company " + Shown(record.company) + ", description " + Shown(record.description);
            for (const TextOrigin& origin : origins)
                line += "; " + std::string(origin.field) + " from " + ToUtf8(languages[origin.language]);
            std::printf("%s\n", line.c_str());
            shown.push_back(line);
            records.push_back(std::move(record));
        });
    if (fault.happened()) return Fail("reading the records: " + fault.method + fault.text);

    // The report of de-AT alone: what the catalogue lacks in the language asked.
    const std::vector<PostedMessage> messages = sink->Messages();
    std::vector<int32_t> missingApplications, missingStrings;
    for (size_t i = 0; i < firstMessages && i < messages.size(); ++i) {
        DecodedReport report;
        if (!DecodePostedReport(messages[i], &report, &error)) return Fail("a report that does not decode: " + error);
        if (const DecodedSection* section = report.Find(1001))
            missingApplications.insert(missingApplications.end(), section->ids.begin(), section->ids.end());
        if (const DecodedSection* section = report.Find(1002))
            missingStrings.insert(missingStrings.end(), section->ids.begin(), section->ids.end());
    }
    std::printf("de-AT lacks applications %zu, strings %zu; %zu later queries\n", missingApplications.size(),
                missingStrings.size(), query.Answers().size() - 1);

    records.clear();
    query = LanguageFallbackQuery<std::string>();
    context.reset();
    service.reset();
    const uint32_t references = catalogue->References();
    std::printf("references given back: %s\n", references == 1 ? "all" : "not all");

    const std::vector<std::string> expected = {
        "3001 name 'M\xC3\xB6wenwetter', company 'Brightwater Labs', description 'Wetter f\xC3\xBCr die "
        "K\xC3\xBCste'; Name from de; Company from en-US",
        "3002 name 'Gezeiten', company '', description (absent)",
    };
    if (shown != expected) return Fail("the records differ from what this catalogue holds");
    if (missingApplications != std::vector<int32_t>{9999} || missingStrings != std::vector<int32_t>{101, 102, 203})
        return Fail("de-AT's report differs from what this catalogue lacks");
    if (references != 1) return Fail("the module kept a reference to the catalogue");
    return 0;
}
