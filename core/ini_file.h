#pragma once

#include "core/TUi.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <stdexcept>

// A Windows profile (INI) file in the GBK code page, read and written by the program itself.
// Section and key names match ignoring letter case. Lines the program does not touch, other
// sections and keys included, are written back byte for byte with their own line endings; so is
// a key set to the value it already reads as (bytes that are no valid GBK included).
//
// A value never spans lines: one holding a line break (or one that is itself enclosed in double
// quotes) is written enclosed in double quotes with "\\", "\r" and "\n" for backslash, CR and
// LF. Windows' own profile reader drops the quotes and keeps the escapes as plain text, so such a
// value can never set another key there either; value() reads it back exactly.
class TIniFile {
public:
    explicit TIniFile(const QString &path);

    // Reads the file; a missing or unreadable file leaves it empty.
    void load();
    // Value of key in section, blanks around it dropped, at most 2047 characters; fallback when
    // the key is missing. A present key with an empty value gives the empty text.
    QString value(const QString &section, const QString &key, const QString &fallback) const;
    // Replaces the key's line or adds it at the end of the section (the section is added at
    // the end of the file when missing). In memory only; save() writes.
    void setValue(const QString &section, const QString &key, const QString &value);
    // Writes the whole file; throws TIniWriteError "Unable to write to <path>" on failure, and
    // the file on disk then stays as it was.
    void save() const;

    QString path() const { return m_path; }

private:
    int findSection(const QString &section) const; // line index of the header, -1 when none
    int findKey(int sectionLine, const QString &key) const;
    int sectionEnd(int sectionLine) const; // index after the section's last key line

    struct Line {
        QByteArray text; // raw bytes without the line break
        QByteArray eol;  // the line's own break; empty for a last line that has none
    };
    QString m_path;
    QList<Line> m_lines;
    QByteArray m_eol = "\r\n"; // for lines the program adds
};

class TIniWriteError : public TUserError {
public:
    using TUserError::TUserError;
};
