#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <stdexcept>

class QPagedPaintDevice;

// An error whose text is written for the user (database, settings file): shown as it stands.
class TUserError : public std::runtime_error {
public:
    explicit TUserError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The one seam for everything modal. Logic and widgets ask it; production shows real dialogs
// (TWidgetUi), tests install a scripted fake that records texts and answers questions.
class TUi {
public:
    virtual ~TUi();

    // A plain message box with the application title and an OK button.
    virtual void message(const QString &text) = 0;
    // A Yes/No question with a question icon, titled "询问". True for Yes.
    virtual bool question(const QString &text) = 0;
    // A Yes/No/Cancel question, titled "询问"; Cancel (also Esc) leaves everything as it is.
    // Without its own box: question(), never Cancel.
    enum class Answer { Yes, No, Cancel };
    virtual Answer questionOrCancel(const QString &text);
    // The default error display: the error's text with the application title.
    virtual void error(const QString &text) = 0;
    // File and folder choosers; an empty result means cancelled.
    virtual QString saveFileName(const QString &caption, const QString &dir,
                                 const QString &filter) = 0;
    // The same, also telling which entry of filter the operator chose (*selectedFilter gets
    // its text). Without its own chooser: the first entry.
    virtual QString saveFileNameAndFilter(const QString &caption, const QString &dir,
                                          const QString &filter, QString *selectedFilter);
    virtual QString folder(const QString &caption, const QString &dir) = 0;
    // Opens a document with the desktop's associated program.
    virtual void openDocument(const QUrl &url) = 0;
    // The same, telling whether a program took the document (false: none is associated).
    // By default trusts openDocument().
    virtual bool tryOpenDocument(const QUrl &url);
    // A modal print preview of pages drawn by render onto a paged device (printer or PDF);
    // returns when the preview is closed.
    virtual void printPreview(const QString &title,
                              const std::function<void(QPagedPaintDevice &)> &render) = 0;

    // A message box with its own title and icon, for dialogs that title their messages.
    enum class Icon { None, Information, Error };
    virtual void messageBox(const QString &title, const QString &text, Icon icon);
    // A one-line text answer (input box); empty when cancelled.
    virtual QString inputText(const QString &caption, const QString &prompt);
    // An existing file to open; empty means cancelled.
    virtual QString openFileName(const QString &caption, const QString &dir,
                                 const QString &filter);

    static TUi &get();
    // Installs ui as the process-wide seam (not owned); nullptr restores nothing.
    static void install(TUi *ui);
};

// The text of the application title, used by every message box.
QString applicationTitle();

// Shows an error that escaped a handler through the seam, with the application title (also used
// outside the event loop).
void showUncaughtError(const std::exception &e);
