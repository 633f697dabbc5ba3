// The one platform-dependent piece of the backup: an atomic, durable rename.
#include "util/file_replace.h"

#include "core/TUi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace backup {

namespace {
std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
}

// The rename lives in the folder's entries: flush them, or a power cut may undo it.
void syncFolder(const QString &folder)
{
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(folder); // MoveFileEx behind std::filesystem::rename writes through on NTFS
#endif
}
} // namespace

void replaceFile(const QString &from, const QString &to)
{
    std::error_code ec;
    // Replaces an existing target on every platform (MoveFileExW with REPLACE_EXISTING there).
    std::filesystem::rename(fsPath(from), fsPath(to), ec);
    if (ec)
        throw TUserError(
            QStringLiteral("不能写入 %1：%2")
                .arg(QDir::toNativeSeparators(to), QString::fromLocal8Bit(ec.message().c_str())));
    syncFolder(QFileInfo(to).absolutePath());
}

} // namespace backup
