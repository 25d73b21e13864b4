// Opens an SQLite database in memory with the SDK's SQLite, writes a row and
// reads it back: "c sqlite host: 3.x.y hello" and exit 0, or the failure.
#include <sqlite3.h>
#include <stdio.h>

int main(void) {
    sqlite3* db = NULL;
    sqlite3_stmt* row = NULL;
    int ok = sqlite3_open(":memory:", &db) == SQLITE_OK &&
             sqlite3_exec(db, "CREATE TABLE t (v); INSERT INTO t VALUES ('hello');", NULL, NULL, NULL) == SQLITE_OK &&
             sqlite3_prepare_v2(db, "SELECT v FROM t", -1, &row, NULL) == SQLITE_OK && sqlite3_step(row) == SQLITE_ROW;
    if (ok)
        printf("c sqlite host: %s %s\n", sqlite3_libversion(), (const char*)sqlite3_column_text(row, 0));
    else
        fprintf(stderr, "c-sqlite-host: %s\n", db != NULL ? sqlite3_errmsg(db) : "no memory");
    sqlite3_finalize(row);
    sqlite3_close(db);
    return ok ? 0 : 1;
}
