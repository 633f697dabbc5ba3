#pragma once

#include "core/TUi.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <stdexcept>

// A Windows profile (INI) file in the GBK code page, read and written by the program itself.
// Section and key names match ignoring letter case. Lines the program does not touch, other
// sections and keys included, are written back byte for byte.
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
    // Writes the whole file; throws TIniWriteError "Unable to write to <path>" on failure.
    void save() const;

    QString path() const { return m_path; }

private:
    int findSection(const QString &section) const; // line index of the header, -1 when none
    int findKey(int sectionLine, const QString &key) const;
    int sectionEnd(int sectionLine) const; // index after the section's last key line

    QString m_path;
    QList<QByteArray> m_lines; // raw lines without their line break
    QByteArray m_eol = "\r\n";
};

class TIniWriteError : public TUserError {
public:
    using TUserError::TUserError;
};
