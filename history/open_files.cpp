#include "history/open_files.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_LINUX
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#endif

int closeFilesOpenUnder(const QString &folder)
{
#ifdef Q_OS_LINUX
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        return 0;
    const QByteArray inside = QFile::encodeName(canonical) + '/';
    // Every descriptor number is looked at by its link, which takes no descriptor itself:
    // listing them would fail just when the library failed for want of descriptors.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const int last = int(std::min<rlim_t>(limit.rlim_max, 65536));
    int closed = 0;
    char link[32];
    char target[4096];
    for (int fd = 3; fd < last; ++fd) {
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        const ssize_t n = ::readlink(link, target, sizeof target);
        if (n <= 0)
            continue;
        // A deleted file reads "<path> (deleted)": its path still begins with the folder.
        if (QByteArray::fromRawData(target, n).startsWith(inside) && ::close(fd) == 0)
            ++closed;
    }
    return closed;
#else
    Q_UNUSED(folder);
    return 0;
#endif
}
