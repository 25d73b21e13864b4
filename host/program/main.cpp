// appdetail-host: a host program for the appdetail module. It loads the
// module by path, hands it a SQLite catalogue and a recording sink, and shows
// what a query brings back. See `appdetail-host --help`.
#include <csignal>
#include <iostream>
#include <new>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "appdetail/hostkit/system_error.h"
#include "appdetail/hostkit/text.h"
#endif

#include "catalogue/catalogue_commands.h"
#include "cli/command_help.h"
#include "cli/commands.h"
#include "cli/errors.h"
#include "cli/id_list.h"
#include "cli/messages.h"
#include "cli/number_arguments.h"
#include "cli/progress.h"
#include "cli/stdout_writer.h"
#include "cli/visible_text.h"
#include "files/write_cleanup.h"
#include "query/default_module.h"
#include "query/text_output.h"

namespace {

using namespace appdetail::host;

constexpr const char* kExamples =
    "Examples:\n"
    "  appdetail-host query --packages 3001 3004\n"
    "  appdetail-host query --lang de-DE --json 3001 3008 9999\n"
    "  seq 3001 3012 | appdetail-host query --ids - --save-report missing.bin\n"
    "  appdetail-host report decode missing.bin\n"
    "  appdetail-host catalogue create catalogue.db && appdetail-host query --db catalogue.db 3001\n"
    "  appdetail-host catalogue export catalogue.db --to data.json && appdetail-host catalogue import copy.db --from "
    "data.json\n"
    "\n";
constexpr const char* kExitCodes =
    "Exit codes: 0 success: every ID answered (found or reported missing) and every value read;\n"
    "1 runtime failure: an ID left unanswered, a value unreadable or a package list cut short (a statement\n"
    "failed or the time limit ran out), a catalogue that fails the check, a file or standard output that\n"
    "cannot be written; 2 usage error. A closed pipe on standard output ends quietly.";
constexpr const char* kQueryRules =
    "Rules:\n"
    "  Numbers are decimal only (01000 is 1000; 0x10, 1e3 and '' are refused); --table takes 0 or more.\n"
    "  Every argument must be valid UTF-8. '-' means standard input for --ids and report decode.\n"
    "  --db must name a regular file. The query reads it in one read transaction, within --timeout.\n"
    "  Output files (--save-report, catalogue create and import, export --to) replace an existing file\n"
    "  only with --force, only a regular file (through a symbolic link, its target), keeping its mode, and\n"
    "  never the catalogue, the ID list or the document read (standard input too). Each is written to a\n"
    "  temporary file beside it and put into place once every byte is on disk, never over a file that\n"
    "  appeared meanwhile (exit 1).\n"
    "  Text output and every message show control characters (of catalogue text, paths, arguments) as\n"
    "  \\n, \\e, \\u{...}; JSON writes an infinite number as \"Infinity\" and turns text that is not\n"
    "  UTF-8 into U+FFFD.\n";

// The rules, with how the text output shows values that are not there.
std::string QueryRules() {
    return std::string(kQueryRules) + TextOutputAbsenceRules() + "\n";
}

struct Arguments {
    NumberRules numbers;
    QueryOptions query;
    std::vector<std::string> ids;
    std::string idsFile;
    bool json = false;
    bool progress = false;    // --progress
    bool noProgress = false;  // --no-progress
    std::string file;
    bool empty = false;
    std::string from;
    std::string to;
    std::string reportCatalogue;                                   // report decode --db
    bool replace = false;                                          // --force: catalogue create and import, export --to
    int32_t table = appdetail::hostkit::kSampleDetailTableNumber;  // the catalogue commands'
    uint32_t checkTimeLimitSeconds = kDefaultTimeLimitSeconds;     // catalogue check and export, report decode --db
    uint32_t exportMemoryMiB = kDefaultSqliteMemoryMiB;            // catalogue export
};

constexpr int64_t kMostTimeoutSeconds = 86400;   // a day; the limit counts milliseconds in 32 bits
constexpr int64_t kMostMemoryMiB = 1024 * 1024;  // a tebibyte: beyond any machine's memory

void AddProgressOptions(CLI::App* command, Arguments& a, const std::string& what) {
    CLI::Option* progress =
        command->add_flag("--progress", a.progress, "Show " + what + " on stderr (default: when it is a terminal)");
    command->add_flag("--no-progress", a.noProgress, "Show no progress, even on a terminal")->excludes(progress);
}

ProgressChoice ProgressChoiceOf(const Arguments& a) {
    return a.progress ? ProgressChoice::Force : a.noProgress ? ProgressChoice::Never : ProgressChoice::Auto;
}

// The rows a catalogue command has done, on a progress line on stderr when
// one is wanted and the command's own output does not go to the same
// terminal. Whatever else the command writes to stderr (ErrorStream) takes
// the line off the terminal first, so that no message lands beside it.
class CatalogueProgress {
public:
    CatalogueProgress(const Arguments& a, const char* what, bool outputToTerminal) : erasing_(this), err_(&erasing_) {
        if (ProgressWanted(ProgressChoiceOf(a)) && !(outputToTerminal && IsTerminal(1)))
            line_.emplace(std::cerr, what, 0, SteadyProgressClock());
    }
    CatalogueProgress(const CatalogueProgress&) = delete;
    CatalogueProgress& operator=(const CatalogueProgress&) = delete;

    RowsDone Observer() {
        if (!line_) return {};
        return [this](uint64_t rows) { line_->Count(rows); };
    }
    std::ostream& ErrorStream() { return err_; }

private:
    // Standard error's buffer, the line erased before each write.
    class ErasingBuffer : public std::streambuf {
    public:
        explicit ErasingBuffer(CatalogueProgress* owner) : owner_(owner) {}

    protected:
        int_type overflow(int_type c) override {
            Erase();
            return std::cerr.rdbuf()->sputc(traits_type::to_char_type(c));
        }
        std::streamsize xsputn(const char* text, std::streamsize count) override {
            Erase();
            return std::cerr.rdbuf()->sputn(text, count);
        }
        int sync() override { return std::cerr.rdbuf()->pubsync(); }

    private:
        void Erase() {
            if (owner_->line_) owner_->line_->Erase();
        }
        CatalogueProgress* owner_;
    };

    std::optional<ProgressLine> line_;
    ErasingBuffer erasing_;
    std::ostream err_;
};

CLI::Option* AddTableOption(CLI::App* command, Arguments& a, int32_t& table, const std::string& description) {
    return command->add_option("--table", table, description)
        ->type_name("N")
        ->capture_default_str()
        ->transform(a.numbers.DetailTable());
}

void AddQuery(CLI::App& app, Arguments& a) {
    CLI::App* query = app.add_subcommand("query", "Ask the module for application details");
    query
        ->add_option("--module", a.query.modulePath,
                     "The module to load, a relative path taken from the current folder (default: the one "
                     "installed with this program)")
        ->type_name("PATH");
    query->add_option("--db", a.query.cataloguePath, "Catalogue file (default: the built-in sample catalogue)")
        ->type_name("FILE");
    query
        ->add_option("--lang", a.query.language,
                     "Display language, or a list to fall back through (de-AT,de,en-US: later ones only for the "
                     "texts the ones before lack; the report is the first one's)")
        ->type_name("TAG[,TAG...]")
        ->capture_default_str();
    AddTableOption(query, a, a.query.detailTableNumber, "Detail table number (0 or more)");
    AddNumberOption(query, a.numbers, "--client-tag", a.query.clientTag,
                    "Value the module echoes in reports (0 to 4294967295)", "N");
    AddNumberOption(query, a.numbers, "--busy-timeout", a.query.busyTimeoutMilliseconds,
                    "How long a statement waits for another program's lock", "MS", 0, INT32_MAX);
    AddNumberOption(query, a.numbers, "--timeout", a.query.timeLimitSeconds,
                    "Time limit of the query; unanswered IDs are listed (0: none)", "SECONDS", 0, kMostTimeoutSeconds);
    AddNumberOption(query, a.numbers, "--value-limit", a.query.valueLengthLimit,
                    "Longest value the catalogue may hold; a longer one makes its ID or text unanswered", "BYTES", 1,
                    INT32_MAX);
    AddNumberOption(query, a.numbers, "--memory-limit", a.query.sqliteMemoryMiB,
                    "Bound on what a catalogue can make the program hold: SQLite's memory, and apart the texts "
                    "handed to the module (counted in UTF-16); past it the query stops, its remaining IDs "
                    "unanswered. The default holds some 50000 records whose texts take a few kilobytes (0: no "
                    "bound)",
                    "MIB", 0, kMostMemoryMiB);
    query->add_flag("--packages", a.query.packages, "Also list each application's install packages");
    query->add_flag("--json", a.json, "Print one JSON document instead of text");
    query->add_flag("--trace-sql", a.query.traceSql,
                    "Print every statement the module sends, with its result, to stderr");
    AddProgressOptions(query, a, "the IDs answered");
    query
        ->add_option("--save-report", a.query.saveReport,
                     "Write the posted missing-data messages to FILE, back to back (read by: report decode)")
        ->type_name("FILE");
    query->add_flag("--force", a.query.replaceReport, "Let --save-report replace an existing file");
    query->add_option("--ids", a.idsFile, "Read IDs from FILE, one per line ('-': standard input)")->type_name("FILE");
    query->add_option("ID", a.ids, "Application IDs (32-bit integers)")->type_name("");
    query->footer(QueryRules() + kExitCodes);
}

void AddCatalogue(CLI::App& app, Arguments& a) {
    CLI::App* catalogue = app.add_subcommand("catalogue", "Write, check, import or export a catalogue file");
    catalogue->require_subcommand(1);
    CLI::App* create = catalogue->add_subcommand(
        "create", "Write a new catalogue file: the sample (schema and data), or with --empty the schema alone");
    create->add_option("FILE", a.file, "The file to write")->type_name("")->required();
    AddTableOption(create, a, a.table, "Detail table number");
    create->add_flag("--empty", a.empty, "Write the schema only, no rows");
    create->add_flag("--force", a.replace, "Replace an existing file");
    CLI::App* import = catalogue->add_subcommand(
        "import", "Write a new catalogue from a catalogue document (JSON, as catalogue export writes it)");
    import->add_option("FILE", a.file, "The catalogue file to make")->type_name("")->required();
    import->add_option("--from", a.from, "The document (schema: catalogue.schema.json; '-': standard input)")
        ->type_name("DATA.json")
        ->required();
    AddTableOption(import, a, a.table, "Detail table number");
    import->add_flag("--force", a.replace, "Replace an existing file");
    AddProgressOptions(import, a, "the rows imported");
    import->footer(
        "catalogue.schema.json, the document's JSON Schema, is installed with this program in\n" APPDETAIL_SCHEMA_FOLDER
        "/ under its install prefix (the folder above bin/).");
    CLI::App* exporter = catalogue->add_subcommand(
        "export", "Print a catalogue's detail, string and package tables as one catalogue document (JSON)");
    exporter->add_option("FILE", a.file, "The catalogue file")->type_name("")->required();
    AddTableOption(exporter, a, a.table, "Detail table number");
    exporter->add_option("--to", a.to, "Write the document to FILE instead of standard output")->type_name("FILE");
    exporter->add_flag("--force", a.replace, "Let --to replace an existing file");
    AddProgressOptions(exporter, a, "the rows exported");
    AddNumberOption(exporter, a.numbers, "--timeout", a.checkTimeLimitSeconds, "Time limit of the export (0: none)",
                    "SECONDS", 0, kMostTimeoutSeconds);
    AddNumberOption(exporter, a.numbers, "--memory-limit", a.exportMemoryMiB,
                    "Most memory SQLite may take for the whole program (0: no bound)", "MIB", 0, kMostMemoryMiB);
    exporter->footer(
        "Every value keeps its storage class and its bits; NULL is null. catalogue import makes a\n"
        "catalogue that answers every query as this one does, and refuses a document with the line, the\n"
        "column and the reason, leaving no file behind.");
    CLI::App* check =
        catalogue->add_subcommand("check", "Say which expected tables and columns a catalogue has, and their rows");
    check->add_option("FILE", a.file, "The catalogue file")->type_name("")->required();
    AddTableOption(check, a, a.table, "Detail table number");
    AddNumberOption(check, a.numbers, "--timeout", a.checkTimeLimitSeconds, "Time limit of the check (0: none)",
                    "SECONDS", 0, kMostTimeoutSeconds);
    AddProgressOptions(check, a, "the rows checked");
}

void AddReport(CLI::App& app, Arguments& a) {
    CLI::App* report = app.add_subcommand("report", "Read saved missing-data reports");
    report->require_subcommand(1);
    CLI::App* decode = report->add_subcommand("decode", "Print a report saved with query --save-report");
    decode->add_option("FILE", a.file, "The report file ('-': standard input)")->type_name("")->required();
    decode->add_flag("--json", a.json, "Print one JSON document instead of text");
    CLI::Option* db = decode
                          ->add_option("--db", a.reportCatalogue,
                                       "Name what each missing ID stands for in this catalogue: the "
                                       "applications and fields that refer to a string, whether an "
                                       "application has a detail row")
                          ->type_name("FILE");
    AddTableOption(decode, a, a.table, "Detail table number of --db")->needs(db);
    AddNumberOption(decode, a.numbers, "--timeout", a.checkTimeLimitSeconds, "Time limit of reading --db (0: none)",
                    "SECONDS", 0, kMostTimeoutSeconds)
        ->needs(db);
}

int Dispatch(CLI::App& app, Arguments& a, std::ostream& out) {
    if (app.got_subcommand("query")) {
        QueryOptions& query = a.query;
        if (a.ids.empty() && a.idsFile.empty())
            throw UsageError("query: no application IDs (give some, or --ids FILE)");
        // An empty name would otherwise read as no --save-report at all.
        if (query.saveReport.empty() && app.get_subcommand("query")->count("--save-report") > 0)
            throw UsageError("--save-report: the file name is empty");
        query.ids = CollectIds(a.ids, a.idsFile);
        query.idsFile = a.idsFile;
        if (query.modulePath.empty()) query.modulePath = DefaultModulePath();
        query.progress = ProgressWanted(ProgressChoiceOf(a));
        return QueryCommand(query, a.json, out, std::cerr);
    }
    if (CLI::App* catalogue = app.get_subcommand("catalogue"); catalogue->parsed()) {
        if (catalogue->got_subcommand("create"))
            return CatalogueCreateCommand(a.file, a.table, a.replace, a.empty, std::cerr);
        if (catalogue->got_subcommand("import")) {
            CatalogueProgress progress(a, "rows imported", false);
            return CatalogueImportCommand(a.file, a.from, a.table, a.replace, progress.ErrorStream(),
                                          progress.Observer());
        }
        if (catalogue->got_subcommand("export")) {
            const ExportOptions options{a.file, a.table, a.to, a.replace, a.checkTimeLimitSeconds, a.exportMemoryMiB};
            CatalogueProgress progress(a, "rows exported", a.to.empty());
            return CatalogueExportCommand(options, out, progress.ErrorStream(), progress.Observer());
        }
        CatalogueProgress progress(a, "rows checked", true);
        return CatalogueCheckCommand(a.file, a.table, a.checkTimeLimitSeconds, out, progress.ErrorStream(),
                                     progress.Observer());
    }
    return ReportDecodeCommand(a.file, a.json, {a.reportCatalogue, a.table, a.checkTimeLimitSeconds}, out);
}

// CLI11 answers a word that names no command with "A subcommand is
// required"; this finds the word, so that the error can name it, and the
// command it came after.
struct UnknownWord {
    std::string word;
    const CLI::App* after = nullptr;
};

UnknownWord FindUnknownCommand(CLI::App& app, int argc, char** argv) {
    CLI::App* at = &app;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.empty() || word[0] == '-') return {};  // options are CLI11's to judge
        if (at->get_subcommands([](CLI::App*) { return true; }).empty()) return {};
        try {
            at = at->get_subcommand(word);
        } catch (const CLI::OptionNotFound&) {
            return {word, at};
        }
    }
    return {};
}

// The help made visible line by line, as every message is: it echoes the
// defaults it was given.
class VisibleHelp : public CLI::Formatter {
public:
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
        std::ostringstream shown;
        WriteVisibleLines(shown, CLI::Formatter::make_help(app, std::move(name), mode));
        return shown.str();
    }
};

// Every failure ends here: one line on stderr, whatever the text quotes.
int Fail(std::ostream& out, int code, const std::string& text) {
    out.flush();
    WriteMessage(std::cerr, text);
    return code;
}

// An argument as a message quotes it: enough to recognise it.
std::string QuotedArgument(const std::string& argument) {
    return Quoted(argument, 40);
}

// Checked before anything runs, so that no query runs and no file is
// written for a command line the program would misread.
std::string BadArgument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (!IsUtf8(argv[i]))
            return "argument " + std::to_string(i) + " is not valid UTF-8: " + QuotedArgument(argv[i]);
    return std::string();
}

int Run(int argc, char** argv, std::ostream& out) {
    CLI::App app("appdetail-host: query the appdetail module against a SQLite catalogue", "appdetail-host");
    app.require_subcommand(1);
    // One grammar on every platform: "/tmp/x.db" is a path, not an option
    // (CLI11 takes "/name" for one on Windows). Inherited by the commands.
    app.allow_windows_style_options(false);
    app.formatter(std::make_shared<VisibleHelp>());  // inherited by the commands made below
    app.set_version_flag("--version", "appdetail-host " APPDETAIL_VERSION);
    Arguments arguments;
    AddQuery(app, arguments);
    AddCatalogue(app, arguments);
    AddReport(app, arguments);
    app.footer(std::string(kExamples) + QueryRules() + kExitCodes);  // after the sub-commands, which would inherit it
    if (const std::string bad = BadArgument(argc, argv); !bad.empty()) return Fail(out, kExitUsage, bad);
    if (const UnknownWord unknown = FindUnknownCommand(app, argc, argv); unknown.after != nullptr) {
        const std::string nearest = NearestCommand(&app, unknown.word);
        return Fail(out, kExitUsage,
                    "unknown command " + QuotedArgument(unknown.word) +
                        (nearest.empty() ? std::string() : "; did you mean " + QuotedArgument(nearest) + "?") + " " +
                        HelpPointer(unknown.after));
    }
    app.failure_message(ParserFailureText);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (dynamic_cast<const CLI::CallForVersion*>(&e) != nullptr) {
            WriteVisibleLines(out, e.what());
            return kExitSuccess;
        }
        // The help (VisibleHelp) to `out`; a failure's line (ParserFailureText) kept for Fail.
        std::ostringstream failure;
        const int code = app.exit(e, out, failure);
        if (code == static_cast<int>(CLI::ExitCodes::Success)) return code;
        return Fail(out, kExitUsage, failure.str());
    }
    try {
        arguments.numbers.Check();
        return Dispatch(app, arguments, out);
    } catch (const UsageError& e) {
        return Fail(out, kExitUsage, e.what());
    } catch (const RuntimeFailure& e) {
        return Fail(out, kExitFailure, e.what());
    } catch (const std::bad_alloc&) {
        return Fail(out, kExitFailure, "out of memory");
    } catch (const std::exception& e) {
        return Fail(out, kExitFailure, e.what());
    }
}

}  // namespace

#if defined(_WIN32)
// Windows hands a program its arguments in UTF-16 (wmain, linked with
// -municode); the program works in UTF-8, so each is converted once here and
// every name then reaches the system's wide-character calls whole. Standard
// streams are binary: the output's bytes are the native build's, UTF-8 with
// "\n" line ends, whatever the console's code page (which is left alone).
int wmain(int argc, wchar_t** wideArgv) {
    // Any DLL loaded later by name (the system's own, delay-loaded) comes
    // from the system folder only, never the current folder or PATH.
    const bool restricted = SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32) != 0;
    const DWORD whyNot = restricted ? 0 : GetLastError();
    CleanUpWritesOnSignal();
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    DescriptorBuffer buffer(1);
    std::ostream out(&buffer);
    if (!restricted)
        return FinishOutput(
            buffer, Fail(out, kExitFailure,
                         "cannot keep DLLs to the system folder: " + appdetail::hostkit::WindowsErrorText(whyNot)));
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(appdetail::hostkit::ToUtf8(wideArgv[i]));
        // An unpaired surrogate has no UTF-8 form: refused, as a narrow
        // argument that is not UTF-8 is elsewhere.
        if (i > 0 && appdetail::hostkit::ToUtf16(arguments.back()) != wideArgv[i])
            return FinishOutput(buffer, Fail(out, kExitUsage,
                                             "argument " + std::to_string(i) +
                                                 " is not valid UTF-16: " + QuotedArgument(arguments.back())));
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return FinishOutput(buffer, Run(argc, argv.data(), out));
}
#else
int main(int argc, char** argv) {
    // A reader that goes away shows as EPIPE on a write, not as a signal.
    std::signal(SIGPIPE, SIG_IGN);
    CleanUpWritesOnSignal();
    DescriptorBuffer buffer(1);
    std::ostream out(&buffer);
    const int code = Run(argc, argv, out);
    return FinishOutput(buffer, code);
}
#endif
