#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The one place that knows where the server's SQL differs from the file's. The stores write
// their SQL once, for the file; the server engine passes each text through here.
namespace db::dialect {

struct ServerText {
    QByteArray sql;         // the server's text, parameters as $1, $2, …
    QStringList parameters; // the name of $n at n - 1 (a name used twice is one parameter)
};

// One statement with ":name" parameters.
ServerText toServer(const QString &sql);
// A script of statements without parameters.
QByteArray scriptToServer(const QString &script);
// A column name as the server gives it (folded to lower case) in the case the file gives it.
QString columnName(const char *serverName);

} // namespace db::dialect
