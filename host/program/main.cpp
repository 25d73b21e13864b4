// appdetail-host: a host program for the appdetail module. It loads the
// module by path, hands it a SQLite catalogue and a recording sink, and shows
// what a query brings back. See `appdetail-host --help`.
#include <CLI/CLI.hpp>

#include <iostream>
#include <new>

#include "commands.h"
#include "errors.h"
#include "id_list.h"
#include "module_library.h"

namespace {

using namespace appdetail::host;

constexpr const char* kExamples =
    "Examples:\n"
    "  appdetail-host query --packages 3001 3004\n"
    "  appdetail-host query --lang de-DE --json 3001 3008 9999\n"
    "  seq 3001 3012 | appdetail-host query --ids - --save-report missing.bin\n"
    "  appdetail-host report decode missing.bin\n"
    "  appdetail-host catalogue create catalogue.db && appdetail-host query --db catalogue.db 3001\n"
    "\n";
constexpr const char* kExitCodes = "Exit codes: 0 success (missing data included), 1 runtime failure, 2 usage error.";

struct Arguments {
    QueryOptions query;
    std::vector<std::string> ids;
    std::string idsFile;
    bool json = false;
    std::string file;
    int32_t table = 1000;
};

void AddQuery(CLI::App& app, Arguments& a) {
    CLI::App* query = app.add_subcommand("query", "Ask the module for application details");
    query->add_option("--module", a.query.modulePath, "The module to load (default: the one beside this program)")
        ->type_name("PATH");
    query->add_option("--db", a.query.cataloguePath, "Catalogue file (default: the built-in sample catalogue)")
        ->type_name("FILE");
    query->add_option("--lang", a.query.language, "Display language")->type_name("TAG")->capture_default_str();
    query->add_option("--table", a.query.detailTableNumber, "Detail table number")->type_name("N")->capture_default_str();
    query->add_option("--client-tag", a.query.clientTag, "Value the module echoes in reports")
        ->type_name("N")
        ->capture_default_str();
    query->add_flag("--packages", a.query.packages, "Also list each application's install packages");
    query->add_flag("--json", a.json, "Print one JSON document instead of text");
    query->add_flag("--trace-sql", a.query.traceSql, "Print every statement the module sends, with its result, to stderr");
    query->add_option("--save-report", a.query.saveReport,
                      "Write the posted missing-data messages to FILE, back to back (read by: report decode)")
        ->type_name("FILE");
    query->add_option("--ids", a.idsFile, "Read IDs from FILE, one per line ('-': standard input)")->type_name("FILE");
    query->add_option("ID", a.ids, "Application IDs (32-bit integers)")->type_name("");
    query->footer(kExitCodes);
}

void AddCatalogue(CLI::App& app, Arguments& a) {
    CLI::App* catalogue = app.add_subcommand("catalogue", "Write or check a catalogue file");
    catalogue->require_subcommand(1);
    CLI::App* create = catalogue->add_subcommand("create", "Write the sample catalogue (schema and data) to a new file");
    create->add_option("FILE", a.file, "The file to write")->type_name("")->required();
    create->add_option("--table", a.table, "Detail table number")->type_name("N")->capture_default_str();
    CLI::App* check =
        catalogue->add_subcommand("check", "Say which expected tables and columns a catalogue has, and their rows");
    check->add_option("FILE", a.file, "The catalogue file")->type_name("")->required();
    check->add_option("--table", a.table, "Detail table number")->type_name("N")->capture_default_str();
}

void AddReport(CLI::App& app, Arguments& a) {
    CLI::App* report = app.add_subcommand("report", "Read saved missing-data reports");
    report->require_subcommand(1);
    CLI::App* decode = report->add_subcommand("decode", "Print a report saved with query --save-report");
    decode->add_option("FILE", a.file, "The report file")->type_name("")->required();
    decode->add_flag("--json", a.json, "Print one JSON document instead of text");
}

int Dispatch(CLI::App& app, Arguments& a) {
    if (app.got_subcommand("query")) {
        if (a.ids.empty() && a.idsFile.empty()) throw UsageError("query: no application IDs (give some, or --ids FILE)");
        a.query.ids = CollectIds(a.ids, a.idsFile);
        if (a.query.modulePath.empty()) a.query.modulePath = DefaultModulePath();
        return QueryCommand(a.query, a.json, std::cout, std::cerr);
    }
    if (CLI::App* catalogue = app.get_subcommand("catalogue"); catalogue->parsed()) {
        if (catalogue->got_subcommand("create")) return CatalogueCreateCommand(a.file, a.table, std::cout);
        return CatalogueCheckCommand(a.file, a.table, std::cout, std::cerr);
    }
    return ReportDecodeCommand(a.file, a.json, std::cout);
}

// CLI11 answers a word that names no command with "A subcommand is
// required"; this finds the word, so that the error can name it.
std::string UnknownCommand(CLI::App& app, int argc, char** argv) {
    CLI::App* at = &app;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.empty() || word[0] == '-') return std::string();  // options are CLI11's to judge
        if (at->get_subcommands([](CLI::App*) { return true; }).empty()) return std::string();
        try {
            at = at->get_subcommand(word);
        } catch (const CLI::OptionNotFound&) {
            return word;
        }
    }
    return std::string();
}

int Fail(int code, const std::string& text) {
    std::cout.flush();
    std::cerr << "appdetail-host: " << text << "\n";
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("appdetail-host: query the appdetail module against a SQLite catalogue", "appdetail-host");
    app.require_subcommand(1);
    Arguments arguments;
    AddQuery(app, arguments);
    AddCatalogue(app, arguments);
    AddReport(app, arguments);
    app.footer(std::string(kExamples) + kExitCodes);  // after the sub-commands, which would inherit it
    if (const std::string unknown = UnknownCommand(app, argc, argv); !unknown.empty())
        return Fail(kExitUsage, "unknown command '" + unknown + "' (see: appdetail-host --help)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);  // --help
        return Fail(kExitUsage, std::string(e.what()) + " (see: appdetail-host --help)");
    }
    try {
        return Dispatch(app, arguments);
    } catch (const UsageError& e) {
        return Fail(kExitUsage, e.what());
    } catch (const RuntimeFailure& e) {
        return Fail(kExitFailure, e.what());
    } catch (const std::bad_alloc&) {
        return Fail(kExitFailure, "out of memory");
    } catch (const std::exception& e) {
        return Fail(kExitFailure, e.what());
    }
}
