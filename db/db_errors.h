#pragma once

#include <QString>

// What a failing database file means to the office, in words a clerk can act on: the cause,
// what to do, and SQLite's own text in brackets for whoever is called in. (The file engine's
// words, in engine_file.cpp; the server engine words its failures itself.)
namespace db {

// The codes of an open that fails before SQLite is asked: no file, a file without tables.
extern const int kFileMissing;
extern const int kNoTables;

// A write that the disk or the file system refused: disk full, read-only file, a folder the
// program may not write into (SQLite cannot create its journal beside the file), a disk or
// network drive that failed. notDone says what was lost ("本张单据没有保存"); again how to go
// on ("再保存"). Empty for any other error (busy, locked, SQL errors).
QString writeFailureText(int code, const QString &sqliteText, const QString &notDone = {},
                         const QString &again = {});

// Why the database file at path could not be opened, for the line beneath "data error": a
// missing file, a wrong password or a file that is no database of this program, no rights,
// a file another program holds exclusively, a damaged file.
QString openFailureText(int code, const QString &sqliteText, const QString &path);

} // namespace db
