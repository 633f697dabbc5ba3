// Pinyin initials of a 1 MB GBK text: the time of one pass, best and median of several.
// Usage: bench_pinyin [passes]

#include "core/pinyin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {

// Names and addresses as clerks type them: mostly GB2312 hanzi, some digits, letters,
// full-width forms and blanks. Fixed seed, so every run measures the same text.
QByteArray sampleText(qsizetype size)
{
    QRandomGenerator random(1234);
    QByteArray text;
    text.reserve(size + 2);
    while (text.size() < size) {
        const quint32 kind = random.bounded(10);
        if (kind < 7) { // a GB2312 hanzi
            const int lead = 0xB0 + int(random.bounded(0xF7 - 0xB0 + 1));
            const int trail = 0xA1 + int(random.bounded(0xFE - 0xA1 + 1));
            text.append(char(lead)).append(char(trail));
        } else if (kind < 9) { // an ASCII digit, letter or blank
            static const char ascii[] = "0123456789ABCabc -";
            text.append(ascii[random.bounded(int(sizeof ascii - 1))]);
        } else { // a full-width digit or circled number
            text.append(char(random.bounded(2) ? 0xA3 : 0xA2))
                .append(char(0xB1 + random.bounded(9)));
        }
    }
    text.truncate(size);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int passes = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 50;
    const QByteArray text = sampleText(1024 * 1024);

    std::vector<double> ms;
    qsizetype outputSize = 0;
    for (int i = 0; i < passes; ++i) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray initials = PinyinInitials(text);
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        outputSize = initials.size();
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];

    QTextStream out(stdout);
    out << "pinyin initials of " << text.size() << " GBK bytes -> " << outputSize << " initials, "
        << passes << " passes: best " << QString::number(ms.front(), 'f', 2) << " ms, median "
        << QString::number(median, 'f', 2) << " ms ("
        << QString::number(1.0 / (median / 1000.0), 'f', 0) << " MB/s)\n";
    return 0;
}
