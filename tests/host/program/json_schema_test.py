"""The program's real JSON outputs against the installed JSON Schemas.

Runs appdetail-host over catalogues that give every kind of value the
documents can hold (found, missing, absent, non-finite, unanswered, timed
out, packages failed, unreadable, the report as posted, reports joined or
none) and validates each document
against its schema. Then checks that the validation can fail: a document
without schemaVersion, with an unknown key or with a wrong type is refused.
Each schema is used on its own, as installed, and every document is checked
again with the plain command line a host runs offline:
  python3 -m jsonschema -i DOC SCHEMA

  /usr/bin/python3 json_schema_test.py PROGRAM SCHEMA_FOLDER

Needs Debian's python3-jsonschema (scripts/setup installs it).
"""
import copy
import json
import pathlib
import sqlite3
import subprocess
import sys
import tempfile

import jsonschema

DETAIL = ("CREATE TABLE Table_1000_Detail (ApplicationID INTEGER PRIMARY KEY, Name, Company, Version, IconURL, "
          "ReleaseDate, OrderIndex, Description, PriceUnit, Price, DetailURL);")
STRINGS = "CREATE TABLE Table_1002_Detail (StringID, Language, String, PRIMARY KEY (StringID, Language));"

# name: SQL of a catalogue file made for the cases below.
CATALOGUES = {
    # No package table; an infinite price, a NaN-free huge date, a row whose
    # string 7 is missing in en-US.
    "odd.db": DETAIL + STRINGS +
    "INSERT INTO Table_1002_Detail VALUES (1, 'en-US', 'One');"
    "INSERT INTO Table_1000_Detail VALUES (1, 1, 7, 'v', NULL, 1e300, 1, 0, 'EUR', 9e999, 'd'),"
    " (2, 1, 1, 'v', 'u', -1e999, -5, 1, NULL, -0.5, NULL);",
    # Reading row 2 fails inside SQLite: an unanswered ID.
    "broken.db": "CREATE TABLE Table_1000_Detail (ApplicationID INTEGER PRIMARY KEY, Name, Company, Description);"
    + STRINGS +
    "INSERT INTO Table_1000_Detail VALUES (1, 0, 0, 0), (2, 0, 0, 0), (3, 0, 0, 0);"
    "ALTER TABLE Table_1000_Detail ADD COLUMN Version GENERATED ALWAYS AS "
    "(CASE WHEN ApplicationID = 2 THEN abs(-9223372036854775807 - 1) END) VIRTUAL;",
    # Every string lookup walks endless rows: the time limit runs out.
    "slow.db": DETAIL +
    "INSERT INTO Table_1000_Detail VALUES (1, 7, 0, 'v', 'u', 1.0, 1, 0, 'EUR', 1.5, 'd');"
    "CREATE VIEW Table_1002_Detail AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
    "WHERE i < 10000000000) SELECT i + 100 AS StringID, 'en-US' AS Language, 'x' AS String FROM n;",
    # Every kind of stored value a catalogue document writes.
    "values.db": DETAIL + STRINGS +
    "CREATE TABLE Table_1001_Detail_Ext (ApplicationID, Language, Size, InstallMethod, PackageURL, InstallSize, "
    "ConfigString);"
    "INSERT INTO Table_1002_Detail VALUES (1, 'en-US', 'One'), (1, 'de-DE', NULL);"
    "INSERT INTO Table_1000_Detail VALUES (1, 1, 0, 'v', NULL, 44927.5, 1, 0, 'EUR', 9e999, 'd'),"
    " (2, 1, 1, X'00ff', 'u', 1688169600, -5, 1, NULL, -1e999, '2023-04-18');"
    "INSERT INTO Table_1001_Detail_Ext VALUES (1, NULL, 5000000000, 1, 'p', 29.0, '');",
    # A text longer than --value-limit: unreadable, and the report as posted
    # (which calls it missing) shown apart.
    "long.db": DETAIL + STRINGS +
    "INSERT INTO Table_1000_Detail VALUES (1, 7, 0, 'v', 'u', 1.0, 1, 0, 'EUR', 1.5, 'd');"
    "INSERT INTO Table_1002_Detail VALUES (7, 'en-US', printf('%.*c', 5000, 's'));",
}

# (what it shows, arguments, schema, exit code). "{dir}" is the scratch folder.
CASES = [
    ("records, packages and a report", ["query", "--json", "--packages", "--lang", "de-DE", "3001", "3004", "3008",
                                        "9999", "--save-report", "{dir}/report.bin"], "query", 0),
    ("nothing missing, absent values", ["query", "--json", "--client-tag", "4294967295", "3011", "3012"], "query", 0),
    ("non-finite values, packages failed", ["query", "--json", "--packages", "--db", "{dir}/odd.db", "1", "2"],
     "query", 0),
    ("an unanswered ID", ["query", "--json", "--db", "{dir}/broken.db", "1", "2", "3", "4"], "query", 1),
    ("timed out", ["query", "--json", "--timeout", "1", "--db", "{dir}/slow.db", "1", "2"], "query", 1),
    ("an unreadable text, the report as posted", ["query", "--json", "--value-limit", "4000", "--db",
                                                  "{dir}/long.db", "1"], "query", 1),
    ("a list of languages, texts from later ones", ["query", "--json", "--lang", "de-DE,en-US,fr-FR", "3001", "3008",
                                                    "9999"], "query", 0),
    ("a list of languages, a later one lacking too", ["query", "--json", "--lang", "xx,yy", "3001"], "query", 0),
    ("a saved report read back", ["report", "decode", "--json", "{dir}/report.bin"], "report-decode", 0),
    ("an empty report file", ["report", "decode", "--json", "{dir}/empty.bin"], "report-decode", 0),
    ("a saved report named from a catalogue", ["report", "decode", "--json", "{dir}/report.bin", "--db",
                                               "{dir}/values.db"], "report-decode", 0),
    ("a saved report named from a catalogue without the table", ["report", "decode", "--json", "{dir}/report.bin",
                                                                 "--db", "{dir}/values.db", "--table", "5"],
     "report-decode", 0),
    ("a catalogue exported", ["catalogue", "export", "{dir}/values.db"], "catalogue", 0),
]


def validators(folder):
    """One validator per schema, each on its own: no store, no base URI, no other file."""
    made = {}
    for path in folder.glob("*.schema.json"):
        schema = json.loads(path.read_text())
        jsonschema.Draft202012Validator.check_schema(schema)
        if not schema.get("$id"):
            raise SystemExit(f"{path.name} has no $id")
        made[path.name.removesuffix(".schema.json")] = jsonschema.Draft202012Validator(schema)
    return made


def command_line_failures(schema_folder, folder, documents, refused):
    """The documents through `python3 -m jsonschema -i DOC SCHEMA`: each valid one passes, `refused` fails."""
    failures = []
    cases = [(what, schema, document, 0) for what, (schema, document) in documents.items()] + [refused]
    for index, (what, schema, document, expected) in enumerate(cases):
        path = pathlib.Path(folder, f"document-{index}.json")
        path.write_text(json.dumps(document))
        run = subprocess.run([sys.executable, "-W", "ignore::DeprecationWarning", "-m", "jsonschema", "-i", str(path),
                              str(pathlib.Path(schema_folder, f"{schema}.schema.json"))],
                             capture_output=True, text=True, timeout=60)
        if (run.returncode == 0) != (expected == 0):
            failures.append(f"python3 -m jsonschema, {what}: exit {run.returncode}: {run.stdout}{run.stderr}".strip())
    return failures


def main(program, schema_folder):
    checks = validators(pathlib.Path(schema_folder))
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for name, sql in CATALOGUES.items():
            with sqlite3.connect(f"{folder}/{name}") as connection:
                connection.executescript(sql)
        pathlib.Path(folder, "empty.bin").write_bytes(b"")
        documents = {}
        for what, arguments, schema, code in CASES:
            run = subprocess.run([program] + [a.replace("{dir}", folder) for a in arguments],
                                 capture_output=True, text=True, timeout=60)
            if run.returncode != code:
                failures.append(f"{what}: exit {run.returncode}, expected {code}: {run.stderr.strip()}")
                continue
            document = json.loads(run.stdout)
            errors = [f"{what}: {'/'.join(map(str, e.absolute_path))}: {e.message}"
                      for e in checks[schema].iter_errors(document)]
            failures += errors
            documents[what] = (schema, document)
            print(f"{'FAILED' if errors else 'valid '}  {schema:13}  {what}")
        if "records, packages and a report" in documents:
            unversioned = copy.deepcopy(documents["records, packages and a report"][1])
            unversioned.pop("schemaVersion")
            failures += command_line_failures(schema_folder, folder, documents,
                                              ("a query without schemaVersion", "query", unversioned, 1))

    # The schemas refuse what the program must not write.
    schema, query = documents["records, packages and a report"]
    wrong = []
    for change, edit in [("no schemaVersion", lambda d: d.pop("schemaVersion")),
                         ("the schemaVersion before names", lambda d: d.update(schemaVersion=2)),
                         ("an unknown key", lambda d: d.update(extra=1)),
                         ("names without their table", lambda d: d["missingData"]["names"].pop("detailTable")),
                         ("a name of another field", lambda d: d["missingData"]["names"]["strings"][0]["references"][0]
                          .update(field="Version")),
                         ("a record value of another type", lambda d: d["records"][0].update(Price="4.99")),
                         ("a package without a key", lambda d: d["records"][0]["Packages"][0].pop("Size")),
                         ("a GUID in another form", lambda d: d["missingData"].update(requestId="8d14"))]:
        document = copy.deepcopy(query)
        edit(document)
        if checks[schema].is_valid(document):
            wrong.append(change)
    failures += [f"the query schema accepts {change}" for change in wrong]

    schema, chained = documents["a list of languages, texts from later ones"]
    wrong = []
    for change, edit in [("a list of languages in version 3", lambda d: d.update(schemaVersion=3)),
                         ("version 4 without its fallback queries", lambda d: d.pop("fallback")),
                         ("a text's language for a value that is no text",
                          lambda d: d["records"][1]["textLanguages"].update(Price="en-US")),
                         ("a fallback query without its report", lambda d: d["fallback"][0].pop("missingData"))]:
        document = copy.deepcopy(chained)
        edit(document)
        if checks[schema].is_valid(document):
            wrong.append(change)
    failures += [f"the query schema accepts {change}" for change in wrong]

    schema, exported = documents["a catalogue exported"]
    wrong = []
    for change, edit in [("a row without a column", lambda d: d["applications"][0].pop("Price")),
                         ("an unknown column", lambda d: d["packages"][0].update(Extra=1)),
                         ("a value of no storage class", lambda d: d["strings"][0].update(String=True)),
                         ("a finite REAL as an object", lambda d: d["applications"][0].update(Price={"real": "1.5"})),
                         ("a BLOB of odd hex", lambda d: d["applications"][1].update(Version={"blob": "abc"}))]:
        document = copy.deepcopy(exported)
        edit(document)
        if checks[schema].is_valid(document):
            wrong.append(change)
    failures += [f"the catalogue schema accepts {change}" for change in wrong]

    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"{len(documents)} documents validated, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
