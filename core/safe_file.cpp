#include "core/safe_file.h"

#include <QSaveFile>

bool writeFileWhole(const QString &path, const QByteArray &data, QString *error)
{
    return writeFileWhole(path, QList<QByteArray>{data}, error);
}

bool writeFileWhole(const QString &path, const QList<QByteArray> &parts, QString *error)
{
    QSaveFile f(path);
    const auto fail = [&f, error] {
        if (error)
            *error = f.errorString();
        f.cancelWriting(); // the destructor removes the temporary
        return false;
    };
    // Unbuffered: a write the disk refuses fails right here. A buffered write would only fail
    // in the flush inside commit(), and commit() puts the truncated temporary in place anyway.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail();
    for (const QByteArray &data : parts) {
        qint64 done = 0;
        while (done < data.size()) {
            const qint64 n = f.write(data.constData() + done, data.size() - done);
            if (n <= 0)
                return fail();
            done += n;
        }
    }
    if (!f.flush() || f.error() != QFileDevice::NoError)
        return fail();
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}
