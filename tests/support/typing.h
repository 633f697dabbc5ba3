#pragma once

#include <QTest>
#include <QWidget>

// Types text key by key, as a keyboard does; Chinese too (QTest::keyClicks aborts on it).
inline void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}
