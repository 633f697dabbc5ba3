/*
 * Implements the prompt interface with Qt's standard dialogs, desktop services and the report
 * preview. Every dialog is parented to whichever window is active at the moment of the call, so it
 * opens over that window rather than over a fixed one. Choosers and text input return what Qt
 * returns, an empty string when the operator cancels, and the class keeps no state between calls.
 */
#include "app/widgets/TWidgetUi.h"

#include "print/widgets/report_preview.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
// Null when no window of the program has focus; the dialogs then open without a parent.
QWidget *dialogParent()
{
    return QApplication::activeWindow();
}
} // namespace

void TWidgetUi::message(const QString &text)
{
    QMessageBox::information(dialogParent(), applicationTitle(), text);
}

bool TWidgetUi::question(const QString &text)
{
    // No is the default button, so pressing Enter answers no.
    return QMessageBox::question(dialogParent(), QStringLiteral("询问"), text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

TUi::Answer TWidgetUi::questionOrCancel(const QString &text)
{
    // Here Yes is the default; any result other than Yes or No, such as closing the box, counts as
    // Cancel.
    switch (QMessageBox::question(dialogParent(), QStringLiteral("询问"), text,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                  QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

void TWidgetUi::error(const QString &text)
{
    QMessageBox::critical(dialogParent(), applicationTitle(), text);
}

QString TWidgetUi::saveFileName(const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getSaveFileName(dialogParent(), caption, dir, filter);
}

QString TWidgetUi::saveFileNameAndFilter(const QString &caption, const QString &dir,
                                         const QString &filter, QString *selectedFilter)
{
    // The caller asks before it replaces a file, in its own words: one question, not two.
    return QFileDialog::getSaveFileName(dialogParent(), caption, dir, filter, selectedFilter,
                                        QFileDialog::DontConfirmOverwrite);
}

QString TWidgetUi::folder(const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(dialogParent(), caption, dir);
}

void TWidgetUi::openDocument(const QUrl &url)
{
    QDesktopServices::openUrl(url);
}

bool TWidgetUi::tryOpenDocument(const QUrl &url)
{
    // False when the desktop found nothing to open the document with; openDocument drops that
    // result.
    return QDesktopServices::openUrl(url);
}

void TWidgetUi::printPreview(const QString &title,
                             const std::function<void(QPagedPaintDevice &)> &render)
{
    showReportPreview(dialogParent(), title, render);
}

void TWidgetUi::messageBox(const QString &title, const QString &text, Icon icon)
{
    // Any Icon other than Error or Information shows a box without an icon.
    QMessageBox box(icon == Icon::Error         ? QMessageBox::Critical
                    : icon == Icon::Information ? QMessageBox::Information
                                                : QMessageBox::NoIcon,
                    title, text, QMessageBox::Ok, dialogParent());
    box.exec();
}

QString TWidgetUi::inputText(const QString &caption, const QString &prompt)
{
    // Cancelling and confirming an empty entry both give an empty string, so callers cannot tell
    // them apart.
    return QInputDialog::getText(dialogParent(), caption, prompt);
}

QString TWidgetUi::openFileName(const QString &caption, const QString &dir, const QString &filter)
{
    return QFileDialog::getOpenFileName(dialogParent(), caption, dir, filter);
}
