#pragma once

#include "print/report_template.h"

#include <QObject>
#include <QPointF>
#include <QUndoStack>

// A template file opened for editing: the items as the designer shows them, every change an
// undoable command, and save() writing back only what changed.
class TTemplateDocument : public QObject {
    Q_OBJECT
public:
    // Reads the file; throws TReportTemplateError when it cannot be read or is broken.
    explicit TTemplateDocument(const QString &path, QObject *parent = nullptr);

    QString path() const { return m_path; }
    const TReportTemplate &reportTemplate() const { return m_current; }
    qsizetype itemCount() const { return m_current.items.size(); }
    const TReportItem &item(qsizetype index) const { return m_current.items.at(index); }
    QUndoStack *undoStack() { return &m_undo; }
    // Changed since opened or last saved (undoing back to that point counts as unchanged).
    bool isModified() const { return !m_undo.isClean(); }

    // Replaces items (indexes and their new values, same length) as one command titled what.
    void changeItems(const QList<int> &indexes, const QList<TReportItem> &items,
                     const QString &what);
    // Moves items (both ends of a line) by millimetres; one command. Steps (arrow keys) on
    // the same items join the step before them, so one undo takes back the whole walk.
    void moveItems(const QList<int> &indexes, QPointF byMm, bool step = false);
    // Widens/heightens boxes, moves a line's end point; sizes stay at least 0.5 mm.
    void resizeItems(const QList<int> &indexes, QPointF byMm, bool step = false);
    // Appends an item; returns its index.
    int addItem(const TReportItem &item, const QString &what);
    void removeItems(const QList<int> &indexes);
    // Appends copies moved by offsetMm; returns their indexes.
    QList<int> duplicateItems(const QList<int> &indexes, QPointF offsetMm = {2, 2});

    // Writes the file (temporary file renamed into place): items left alone keep their text,
    // changed ones get only their changed values. Throws TReportTemplateError; on failure the
    // file and the document stay as they were.
    void save();

signals:
    // After every change, undo and redo.
    void changed();

private:
    friend class TTemplateSnapshotCommand;
    struct State {
        QList<TReportItem> items;
        QList<int> ids; // stable identity of each item, to find it in the file again
    };
    State state() const { return {m_current.items, m_ids}; }
    void setState(const State &s);
    void push(const State &after, const QString &what, int mergeId = -1);

    QString m_path;
    QByteArray m_fileText;          // the file as opened
    TReportTemplate m_fileTemplate; // what m_fileText holds
    QList<int> m_fileIds;           // ids of m_fileTemplate's items, in file order
    TReportTemplate m_current;
    QList<int> m_ids;
    int m_nextId = 0;
    QUndoStack m_undo;
};
