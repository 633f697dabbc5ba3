#pragma once

#include <QByteArray>
#include <QString>

// Pinyin initials by which clerks find customers and projects. All functions work on text in
// the GBK code page: a byte of 0x81 or more starts a two-byte character, any other byte is a
// one-byte ASCII character. Results are ASCII. The lookups index compiled-in tables and allocate
// nothing but the result.

// The reading of the one character that starts at bytes and occupies count bytes (1 or 2):
// a hanzi's syllable ("zhang"), the ASCII equivalent of a numbered symbol ("12"), full-width
// form or Greek letter ("th"), or a kept ASCII character itself. Empty when the character has
// none, when count is not positive or bytes is null. Reads at most count bytes (and never more
// than two).
QByteArray PinyinOfChar(const char *bytes, qsizetype count);

// The first character of PinyinOfChar, or empty.
QByteArray PinyinInitialOfChar(const char *bytes, qsizetype count);

// The initials of a whole GBK text: "张三" gives "zs", "A栋12号" gives "Ad12h". Dropped
// characters (spaces, most punctuation) contribute nothing; a lone lead byte at the very end
// is taken as a one-byte character and yields nothing.
QByteArray PinyinInitials(const QByteArray &gbk);

// The same for a text of the program: converted to GBK first. A character that GBK cannot
// hold contributes nothing (it must not turn into a "?" that would then be kept).
QString PinyinInitials(const QString &text);
