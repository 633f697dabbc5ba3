#pragma once

#include "core/TUi.h"

#include <QPdfWriter>
#include <QQueue>
#include <QStringList>

// Scripted stand-in for every modal prompt: records what would have been shown and answers
// from queues. Installed for the lifetime of the object.
class FakeUi : public TUi {
public:
    FakeUi() { TUi::install(this); }
    ~FakeUi() override { TUi::install(nullptr); }

    QStringList messages;      // message()
    QStringList questions;     // question()
    QStringList errors;        // error()
    QList<QUrl> opened;        // openDocument()
    QQueue<bool> answers;      // question() answers; No when empty
    QQueue<Answer> choices;    // questionOrCancel() answers (asked in questions); Cancel when empty
    QQueue<QString> fileNames; // saveFileName() answers; empty (cancel) when empty
    QStringList proposals;     // the file each save chooser was opened on (its dir argument)
    QQueue<QString> folders;   // folder() answers
    // The filter entry chosen beside each saveFileNameAndFilter() answer; the first entry
    // when empty.
    QQueue<QString> filters;
    QStringList offered;       // the filter list each saveFileNameAndFilter() offered
    QStringList titles;        // messageBox() titles, beside its text in messages
    QQueue<QString> inputs;    // inputText() answers
    QQueue<QString> openNames; // openFileName() answers
    int previews = 0;
    QString previewPdf; // when set, printPreview() renders into this PDF file

    void message(const QString &text) override { messages << text; }
    bool question(const QString &text) override
    {
        questions << text;
        return answers.isEmpty() ? false : answers.dequeue();
    }
    Answer questionOrCancel(const QString &text) override
    {
        questions << text;
        return choices.isEmpty() ? Answer::Cancel : choices.dequeue();
    }
    void error(const QString &text) override { errors << text; }
    QString saveFileName(const QString &, const QString &dir, const QString &) override
    {
        proposals << dir;
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }
    QString saveFileNameAndFilter(const QString &caption, const QString &dir, const QString &filter,
                                  QString *selectedFilter) override
    {
        offered << filter;
        const QString chosen =
            filters.isEmpty() ? filter.section(QStringLiteral(";;"), 0, 0) : filters.dequeue();
        if (selectedFilter)
            *selectedFilter = chosen;
        return saveFileName(caption, dir, filter);
    }
    QString folder(const QString &, const QString &) override
    {
        return folders.isEmpty() ? QString() : folders.dequeue();
    }
    void openDocument(const QUrl &url) override { opened << url; }
    void messageBox(const QString &title, const QString &text, Icon) override
    {
        titles << title;
        messages << text;
    }
    QString inputText(const QString &, const QString &) override
    {
        return inputs.isEmpty() ? QString() : inputs.dequeue();
    }
    QString openFileName(const QString &, const QString &, const QString &) override
    {
        return openNames.isEmpty() ? QString() : openNames.dequeue();
    }
    bool openSucceeds = true; // tryOpenDocument(): whether a program is associated
    bool tryOpenDocument(const QUrl &url) override
    {
        opened << url;
        return openSucceeds;
    }
    void printPreview(const QString &,
                      const std::function<void(QPagedPaintDevice &)> &render) override
    {
        ++previews;
        if (!previewPdf.isEmpty()) {
            QPdfWriter pdf(previewPdf);
            render(pdf);
        }
    }
    // Everything shown, in one list, for asserting "nothing was said".
    QStringList all() const { return messages + questions + errors; }
};
