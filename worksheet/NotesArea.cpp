/*
 * Runs a small plain-text notes box that changes height with focus and content and caps its own
 * length. Focus and key-release events go to the memoComments handlers, which choose the height
 * from the number of displayed lines that Lines() reads from the text layout. Separately, each
 * document change passes through LimitLength, so typed and pasted text meet the same cap.
 */
#include "worksheet/NotesArea.h"

#include <algorithm>

#include <QAbstractTextDocumentLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include "platform/FormControls.h"

namespace tarnwick {

NotesArea::NotesArea(QWidget* parent) : QPlainTextEdit(parent)
{
    setObjectName(QStringLiteral("memoComments"));
    // A scroll bar that is always present keeps the wrapping width the same at both heights, so
    // resizing does not alter the line count that decides the height.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
    EndTextDragsCleanly(this);
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { LimitLength(position, added); });
}

std::vector<std::string> NotesArea::Lines() const
{
    std::vector<std::string> lines;
    const QTextDocument* notes = document();
    QAbstractTextDocumentLayout* layout = notes->documentLayout();
    for (QTextBlock block = notes->begin(); block.isValid(); block = block.next()) {
        layout->blockBoundingRect(block); // lays the block out at the area's width
        const QString text = block.text();
        const QTextLayout* lineLayout = block.layout();
        const int count = lineLayout ? lineLayout->lineCount() : 0;
        if (count == 0) lines.push_back(text.toStdString());
        for (int i = 0; i < count; ++i) {
            const QTextLine line = lineLayout->lineAt(i);
            lines.push_back(text.mid(line.textStart(), line.textLength()).toStdString());
        }
    }
    // Empty notes lay out as one empty line, so they give an empty list; "a" followed by two line
    // breaks still gives "a" and "".
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

void NotesArea::memoCommentsEnter()
{
    if (Lines().size() > 1) resize(width(), kNotesOpenHeight);
}

void NotesArea::memoCommentsExit() { resize(width(), kNotesHeight); }

void NotesArea::memoCommentsKeyUp(int key)
{
    // After Return at the end of a single line, Lines() still counts one, so the key itself has to
    // open the area.
    if (Lines().size() > 1 || key == Qt::Key_Return || key == Qt::Key_Enter) resize(width(), kNotesOpenHeight);
}

// The window or a menu giving the focus back (after a message box, for one) is no entering
// or leaving of the notes: their height stays.
void NotesArea::focusInEvent(QFocusEvent* event)
{
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) memoCommentsEnter();
    QPlainTextEdit::focusInEvent(event);
}

void NotesArea::focusOutEvent(QFocusEvent* event)
{
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) memoCommentsExit();
    QPlainTextEdit::focusOutEvent(event);
}

void NotesArea::keyReleaseEvent(QKeyEvent* event)
{
    if (!event->isAutoRepeat()) memoCommentsKeyUp(event->key());
    QPlainTextEdit::keyReleaseEvent(event);
}

void NotesArea::LimitLength(int position, int added)
{
    // characterCount() includes the final paragraph separator, hence the 1. With 248 characters,
    // pasting 5 at position 10 gives an excess of 3, and positions 12 to 15 are removed; the
    // removal signals again but finds no excess.
    const int excess = document()->characterCount() - 1 - kNotesMaxLength;
    if (excess <= 0 || added <= 0) return;
    // Drop the part of the insertion that does not fit, as a length-limited edit does.
    const int cut = std::min(excess, added);
    QTextCursor cursor(document());
    cursor.setPosition(position + added - cut);
    cursor.setPosition(position + added, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

} // namespace tarnwick
