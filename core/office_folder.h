#pragma once

#include <QString>

// Where the program finds what it came with and where it keeps the office's books.
struct TOfficeFolder {
    QString office;          // the books: database, INI file, templates, backup/
    QString iniFile;         // the INI file in office, named after the program file
    QString shipped;         // what came with the program: help document, templates to start from
    bool userFolder = false; // office is the user's data folder (an installed program)
};

// The name the program is known by to the system: installed command, shared files under
// <prefix>/share/, desktop entry, icon, and the user's data folder. Set it as the
// application name before asking officeFolderFor().
QString programName();

// The one decision of where the office's books live, for the running program file.
// - A program folder that holds databaseFile keeps everything beside the program.
// - An installed program (its folder <prefix>/bin beside <prefix>/share/<programName()>)
//   cannot write there: the books live in the user's data folder
//   (QStandardPaths::AppDataLocation), each user of the machine has books of their own, and
//   the shipped files are read from <prefix>/share/<programName()>.
// - Any other program folder (./run.sh's program/, an unpacked copy) keeps everything beside
//   the program.
TOfficeFolder officeFolderFor(const QString &programFile, const QString &databaseFile);
