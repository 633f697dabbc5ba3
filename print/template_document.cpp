/*
 * Holds one report template opened for editing. The file is read once, and its parsed form is kept
 * beside a current copy. Each item gets an integer id that survives insertions and deletions.
 * Every edit method copies the current items and ids into a State, changes the copy and hands it
 * to push, which puts a before/after TTemplateSnapshotCommand on the QUndoStack; the stack runs
 * redo at once, which calls setState and emits changed. save maps the current ids back to
 * positions in the file, lets patchTemplateJson rewrite the original text, and then marks the
 * stack clean.
 */
#include "print/template_document.h"

#include "print/print_staging.h"
#include "print/template_patch.h"

#include <QFile>
#include <QFileInfo>
#include <QUndoCommand>
#include <algorithm>

namespace {
// Lower bound for a box's width and height after resizeItems. For example, w = 1 resized by -2
// becomes max(0.5, -1) = 0.5.
constexpr double kMinSize = 0.5; // millimetres
// QUndoStack only tries to merge commands whose id() is equal and not -1, so moves and resizes get
// different ids and never merge with each other.
constexpr int kMoveMergeId = 1;
constexpr int kResizeMergeId = 2;
} // namespace

// One step: the item list before and after (a template has a few dozen items, so whole
// snapshots keep every command trivially right).
class TTemplateSnapshotCommand : public QUndoCommand {
public:
    using State = TTemplateDocument::State;
    // The command keeps a raw pointer to the document; m_undo is a member of that document, so
    // every command is destroyed with it.
    TTemplateSnapshotCommand(TTemplateDocument *doc, State before, State after, const QString &what,
                             int mergeId)
        : QUndoCommand(what), m_doc(doc), m_before(std::move(before)), m_after(std::move(after)),
          m_mergeId(mergeId)
    {
    }
    void undo() override { m_doc->setState(m_before); }
    // QUndoStack::push calls redo immediately, so this line is what actually applies every edit.
    void redo() override { m_doc->setState(m_after); }
    int id() const override { return m_mergeId; }
    // Arrow-key steps on the same items become one step to undo.
    bool mergeWith(const QUndoCommand *other) override
    {
        // The cast holds because QUndoStack calls mergeWith only for a command with the same id(),
        // and this is the only command class pushed on m_undo.
        const auto *o = static_cast<const TTemplateSnapshotCommand *>(other);
        // other must start exactly where this command ends, with the same ids. An add or remove in
        // between changes the ids, so the two commands stay separate steps.
        if (o->m_before.ids != m_after.ids || o->m_before.items.size() != m_after.items.size())
            return false;
        // Only the same items moving on: every item that differs must have differed before.
        for (qsizetype i = 0; i < m_after.items.size(); ++i) {
            // Example: this command moved items 2 and 3. A next step that moves 2 and 3 again
            // gives movedNow and movedBefore true on both, so it merges. A step that moves item 5
            // gives movedNow true and movedBefore false there, so it becomes its own step.
            const bool movedNow = o->m_after.items.at(i) != m_after.items.at(i);
            const bool movedBefore = m_before.items.at(i) != m_after.items.at(i);
            if (movedNow && !movedBefore)
                return false;
        }
        // m_before is kept, so one undo of the merged command returns to the state before the
        // first step.
        m_after = o->m_after;
        return true;
    }

private:
    TTemplateDocument *m_doc;
    State m_before, m_after;
    int m_mergeId;
};

TTemplateDocument::TTemplateDocument(const QString &path, QObject *parent)
    : QObject(parent), m_path(path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw TReportTemplateError(QStringLiteral("报表模板“%1”无法读取：%2")
                                       .arg(QFileInfo(path).filePath(), f.errorString()));
    m_fileText = f.readAll();
    // fromJson throws TReportTemplateError on a broken file, so the document is never built
    // half-loaded.
    m_fileTemplate =
        TReportTemplate::fromJson(m_fileText, QFileInfo(path).filePath(), stagingColumns());
    m_current = m_fileTemplate;
    // Ids start as 0..n-1 in file order. m_nextId keeps counting afterwards, so an id is never
    // given twice, even after removals.
    for (qsizetype i = 0; i < m_current.items.size(); ++i)
        m_ids << m_nextId++;
    // m_fileIds never changes after this point; save() uses it to find which file element an item
    // came from.
    m_fileIds = m_ids;
}

void TTemplateDocument::setState(const State &s)
{
    // Only the items change. The page settings in m_current stay as read, so undo and redo never
    // touch them.
    m_current.items = s.items;
    m_ids = s.ids;
    emit changed();
}

void TTemplateDocument::push(const State &after, const QString &what, int mergeId)
{
    // An edit that changes nothing pushes no command, so it neither adds an empty undo step nor
    // marks the document modified.
    if (after.items == m_current.items && after.ids == m_ids)
        return;
    // state() is taken before the push, because push runs redo, which replaces m_current.
    m_undo.push(new TTemplateSnapshotCommand(this, state(), after, what, mergeId));
}

void TTemplateDocument::changeItems(const QList<int> &indexes, const QList<TReportItem> &items,
                                    const QString &what)
{
    State s = state();
    // indexes[i] is paired with items[i]. Entries past the shorter list and indexes out of range
    // are ignored.
    for (qsizetype i = 0; i < indexes.size() && i < items.size(); ++i)
        if (indexes.at(i) >= 0 && indexes.at(i) < s.items.size())
            s.items[indexes.at(i)] = items.at(i);
    push(s, what);
}

void TTemplateDocument::moveItems(const QList<int> &indexes, QPointF byMm, bool step)
{
    State s = state();
    for (int i : indexes) {
        if (i < 0 || i >= s.items.size())
            continue;
        TReportItem &it = s.items[i];
        it.x += byMm.x();
        it.y += byMm.y();
        // Both ends of a line are shifted, so its length and angle stay the same; boxes move by
        // their corner only.
        if (it.kind == TReportItem::Kind::Line) {
            it.x2 += byMm.x();
            it.y2 += byMm.y();
        }
    }
    // Only arrow-key steps get a merge id. A drag passes step = false, gets -1, and is always its
    // own undo step.
    push(s, QStringLiteral("移动"), step ? kMoveMergeId : -1);
}

void TTemplateDocument::resizeItems(const QList<int> &indexes, QPointF byMm, bool step)
{
    State s = state();
    for (int i : indexes) {
        if (i < 0 || i >= s.items.size())
            continue;
        TReportItem &it = s.items[i];
        // For a line, "resize" moves only the end point, with no minimum. Boxes are clamped at
        // kMinSize.
        if (it.kind == TReportItem::Kind::Line) {
            it.x2 += byMm.x();
            it.y2 += byMm.y();
        } else {
            it.w = std::max(kMinSize, it.w + byMm.x());
            it.h = std::max(kMinSize, it.h + byMm.y());
        }
    }
    push(s, QStringLiteral("改变大小"), step ? kResizeMergeId : -1);
}

int TTemplateDocument::addItem(const TReportItem &item, const QString &what)
{
    State s = state();
    s.items << item;
    s.ids << m_nextId++;
    push(s, what);
    // The push has already applied the new state through redo, so the new item is the last one.
    return int(m_current.items.size() - 1);
}

void TTemplateDocument::removeItems(const QList<int> &indexes)
{
    State s = state();
    QList<int> sorted = indexes;
    // Indexes are removed from the highest down, so an earlier removal never shifts one still to
    // come. Duplicates are dropped: {1, 3, 1} becomes {3, 1}.
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (int i : sorted) {
        if (i < 0 || i >= s.items.size())
            continue;
        // Items and ids are removed together so that position k in ids always names position k in
        // items.
        s.items.removeAt(i);
        s.ids.removeAt(i);
    }
    push(s, QStringLiteral("删除"));
}

QList<int> TTemplateDocument::duplicateItems(const QList<int> &indexes, QPointF offsetMm)
{
    State s = state();
    QList<int> added;
    // The copies go to the end, so the indexes given still point at the originals. An index listed
    // twice gives two copies.
    for (int i : indexes) {
        if (i < 0 || i >= s.items.size())
            continue;
        TReportItem copy = s.items.at(i);
        copy.x += offsetMm.x();
        copy.y += offsetMm.y();
        if (copy.kind == TReportItem::Kind::Line) {
            copy.x2 += offsetMm.x();
            copy.y2 += offsetMm.y();
        }
        // The new index is recorded before the append, so it equals the copy's position.
        added << int(s.items.size());
        s.items << copy;
        s.ids << m_nextId++;
    }
    push(s, QStringLiteral("复制"));
    return added;
}

void TTemplateDocument::save()
{
    // Always measured against the file as opened: an item edited and edited back gets its
    // first text again, whatever was saved in between.
    QList<int> fileIndex;
    // fileIndex[k] is the file position that current item k came from. indexOf gives -1 for items
    // added since opening, and patchTemplateJson writes those whole.
    for (int id : m_ids)
        fileIndex << int(m_fileIds.indexOf(id));
    const QByteArray text = patchTemplateJson(m_fileText, m_fileTemplate, m_current, fileIndex);
    writeTemplateFile(m_path, text);
    // This line is reached only when writeTemplateFile returned without throwing, so a failed save
    // leaves the document marked modified.
    m_undo.setClean();
}
