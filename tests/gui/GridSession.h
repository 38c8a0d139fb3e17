#pragma once
// A run of a program whose worksheet has the item grid and the matrix window on.
#include <QApplication>
#include <QClipboard>
#include <QTableWidget>
#include <QTest>

#include "GuiSession.h"
#include "worksheet/MatrixWindow.h"

namespace tarnwick::test {

class GridSession : public GuiSession {
public:
    using GuiSession::GuiSession;

    QTableWidget& Grid() { return *Worksheet().grdData; }
    MatrixWindow& Matrix() { return *Worksheet().frmMatrix; }

    // Retypes a count field key by key and ends its editing with Tab, as a user leaves it.
    void SetCount(QLineEdit* field, const QString& text)
    {
        Type(field, text);
        QTest::keyClick(field, Qt::Key_Tab);
        QApplication::processEvents();
    }
    // Types into a grid cell key by key, as the keyboard does, and ends the edit with Tab.
    void TypeCell(int row, int column, const QString& text)
    {
        Grid().setFocus();
        Grid().setCurrentCell(row, column);
        for (const QChar c : text) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
    }
    // Types rows of name, mean, SD and value from the grid's first row.
    void TypeRows(const std::vector<std::array<QString, 4>>& rows)
    {
        for (int r = 0; r < static_cast<int>(rows.size()); ++r)
            for (int c = 0; c < 4; ++c) TypeCell(r, c, rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)]);
    }
    // A block pasted into the matrix window with Ctrl+V from its first correlation.
    void PasteMatrix(const QString& block)
    {
        QApplication::clipboard()->setText(block);
        Matrix().grdMatrix->setFocus();
        Matrix().grdMatrix->setCurrentCell(1, 0);
        QTest::keyClick(Matrix().grdMatrix, Qt::Key_V, Qt::ControlModifier);
    }
    std::string Cell(int row, int column)
    {
        const QTableWidgetItem* item = Grid().item(row, column);
        return item ? item->text().toStdString() : std::string();
    }
};

} // namespace tarnwick::test
