/*
 * Declares the Qt-backed implementation of the prompt interface used by the program's logic. Every
 * member overrides a TUi function, and the class holds no fields.
 */
#pragma once

#include "core/TUi.h"

// The real prompts: message boxes, file and folder choosers, desktop services, print preview.
class TWidgetUi : public TUi {
public:
    void message(const QString &text) override;
    bool question(const QString &text) override;
    Answer questionOrCancel(const QString &text) override;
    void error(const QString &text) override;
    QString saveFileName(const QString &caption, const QString &dir,
                         const QString &filter) override;
    // selectedFilter receives the filter the operator picked, so the caller can derive the file
    // type from it; overwriting is not confirmed by the dialog.
    QString saveFileNameAndFilter(const QString &caption, const QString &dir,
                                  const QString &filter, QString *selectedFilter) override;
    QString folder(const QString &caption, const QString &dir) override;
    void openDocument(const QUrl &url) override;
    void messageBox(const QString &title, const QString &text, Icon icon) override;
    QString inputText(const QString &caption, const QString &prompt) override;
    QString openFileName(const QString &caption, const QString &dir,
                         const QString &filter) override;
    bool tryOpenDocument(const QUrl &url) override;
    void printPreview(const QString &title,
                      const std::function<void(QPagedPaintDevice &)> &render) override;
};
