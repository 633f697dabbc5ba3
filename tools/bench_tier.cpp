// Times tier splits through the entry fields model: each split is one change of the quantity
// text with all its nested reactions (nine line fields, total, balance). Not a test; prints the
// figure.
#include "entry/entry_fields.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    constexpr int kSplits = 10000;

    TEntryFields model;
    TTierValues tiers;
    tiers.qs1 = 0, tiers.js1 = 200, tiers.dj1 = 0.5;
    tiers.qs2 = 200, tiers.js2 = 400, tiers.dj2 = 0.05;
    tiers.qs3 = 400, tiers.js3 = 999999, tiers.dj3 = 0.3;
    model.setTiers(tiers);
    model.setText(TEntryFields::Edit36, QStringLiteral("12.5"));

    // Quantities spread over all three tiers; consecutive ones always differ, so every
    // assignment is a real change and runs the whole chain.
    QStringList quantities;
    quantities.reserve(kSplits);
    for (int i = 0; i < kSplits; ++i)
        quantities << QString::number((i * 37) % 900) + QStringLiteral(".5");

    int signalCount = 0;
    QObject::connect(&model, &TEntryFields::fieldChanged,
                     [&signalCount](const QString &, const QString &) { ++signalCount; });

    QElapsedTimer timer;
    timer.start();
    for (const QString &q : quantities)
        model.setText(TEntryFields::Edit28, q);
    const qint64 ns = timer.nsecsElapsed();

    QTextStream out(stdout);
    out << "tier splits: " << kSplits << " in " << QString::number(ns / 1e6, 'f', 2) << " ms ("
        << QString::number(ns / 1e3 / kSplits, 'f', 2) << " us per split, "
        << QString::number(double(signalCount) / kSplits, 'f', 1)
        << " field changes per split); last total " << model.text(TEntryFields::Edit33) << "\n";
    return 0;
}
