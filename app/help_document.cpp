/*
 * Extracts the HTML page from a MIME web archive. The bytes are split into lines and walked part
 * by part. Each part's folded headers are joined and read, and the first text/html part is decoded
 * from its transfer encoding and its charset into a QString. htmlOfWebArchive only reads the file
 * and passes its bytes on, so an unreadable file gives an empty string.
 */
#include "app/help_document.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QStringDecoder>

namespace {

// Name must be given in lowercase, since each header name is trimmed and lowercased before
// comparing; e.g. "Content-Type: text/html" looked up as "content-type" gives "text/html".
QByteArray headerValue(const QList<QByteArray> &headers, const QByteArray &name)
{
    for (const QByteArray &h : headers) {
        const qsizetype colon = h.indexOf(':');
        if (colon > 0 && h.left(colon).trimmed().toLower() == name)
            return h.mid(colon + 1).trimmed();
    }
    return {};
}

// Decodes quoted-printable text (soft line breaks and =XX escapes).
QByteArray fromQuotedPrintable(const QByteArray &in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        if (c != '=') {
            out.append(c);
            continue;
        }
        if (in.mid(i + 1, 2) == "\r\n") {
            i += 2;
        } else if (i + 1 < in.size() && in.at(i + 1) == '\n') {
            i += 1;
        } else {
            bool ok = false;
            // Two hex digits become one byte, so "=3D" appends '='; an "=" without valid hex after
            // it is copied unchanged.
            const int v = in.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(v));
                i += 2;
            } else {
                out.append(c);
            }
        }
    }
    return out;
}

} // namespace

QString htmlOfWebArchiveData(const QByteArray &data)
{
    // Every part: headers up to a blank line, then the body up to the next boundary line.
    QByteArray text = data;
    text.replace("\r\n", "\n");
    const QList<QByteArray> lines = text.split('\n');
    qsizetype i = 0;
    while (i < lines.size()) {
        // Headers of a part (or of the message itself).
        QList<QByteArray> headers;
        while (i < lines.size() && !lines.at(i).isEmpty()) {
            const QByteArray &l = lines.at(i);
            // A line starting with a space or tab continues the previous header, so it is appended
            // to that header with one space.
            if ((l.startsWith(' ') || l.startsWith('\t')) && !headers.isEmpty())
                headers.last() += ' ' + l.trimmed();
            else
                headers << l;
            ++i;
        }
        ++i; // the blank line
        QByteArray body;
        // Any line starting with "--" ends the body as a boundary; the preamble after the
        // message's own headers is skipped unless the message itself is text/html.
        while (i < lines.size() && !lines.at(i).startsWith("--")) {
            body += lines.at(i) + '\n';
            ++i;
        }
        ++i; // the boundary line
        const QByteArray type = headerValue(headers, "content-type").toLower();
        if (!type.startsWith("text/html"))
            continue;
        const QByteArray encoding = headerValue(headers, "content-transfer-encoding").toLower();
        QByteArray html = body;
        if (encoding == "base64")
            html = QByteArray::fromBase64(body);
        else if (encoding == "quoted-printable")
            html = fromQuotedPrintable(body);
        QByteArray charset = "utf-8";
        const qsizetype at = type.indexOf("charset=");
        if (at >= 0) {
            // For a type of text/html; charset="utf-8" this takes "utf-8" with its quotes, cuts it
            // at any ';' and removes the quotes. An unknown name falls back to UTF-8.
            charset = type.mid(at + 8);
            charset =
                charset.left(charset.indexOf(';') < 0 ? charset.size() : charset.indexOf(';'));
            charset.replace('"', "");
        }
        QStringDecoder decode(charset.constData());
        if (!decode.isValid())
            decode = QStringDecoder(QStringDecoder::Utf8);
        return decode(html);
    }
    return {};
}

QString htmlOfWebArchive(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return htmlOfWebArchiveData(f.readAll());
}
