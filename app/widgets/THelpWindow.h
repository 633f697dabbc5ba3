#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QTextBrowser;

// The manual inside the program: the help document's page with its contents (the headings,
// a click goes there) and a search field (Enter finds the next place, from the top again
// after the last). A window of its own beside the main window, not modal.
class THelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget *parent = nullptr);

    // Shows the page of the given HTML. False when it is empty (nothing to show).
    bool setHtml(const QString &html);
    // Finds the next place of the text; false (and says so) when the page has none.
    bool find(const QString &text);

    QListWidget *contents() const { return m_contents; }
    QTextBrowser *browser() const { return m_browser; }
    QLineEdit *searchField() const { return m_search; }

private:
    void fillContents();

    QListWidget *m_contents;
    QTextBrowser *m_browser;
    QLineEdit *m_search;
    QLabel *m_searchState;
};
