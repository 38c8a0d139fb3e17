#pragma once
// The matrix window: a k x k grid of correlations with the diagonal fixed at 1 and the upper
// triangle mirrored from the lower as the user types, its Clear and Return buttons, reading
// a matrix from a CSV/TSV file, pasting a block copied from a spreadsheet, and a help panel.
// The worksheet opens it with its MatrixButton when MatrixInput is on.
#include <optional>
#include <string>
#include <vector>

#include <QPushButton>
#include <QWidget>

#include "gridform/GridRules.h"
#include "matrix/CorrelationMatrix.h"
#include "worksheet/NumericField.h"

class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QTableWidget;
class QTableWidgetItem;

namespace tarnwick {

namespace platform {
class Platform;
}

// The worksheet's button that opens the matrix window.
class MatrixButton : public QPushButton {
    Q_OBJECT
public:
    explicit MatrixButton(QWidget* parent);
};

// The matrix window's button that empties the correlations (the diagonal stays 1).
class ClearMatrixButton : public QPushButton {
    Q_OBJECT
public:
    explicit ClearMatrixButton(QWidget* parent);
};

// The matrix window's button that checks the matrix and returns to the worksheet.
class ReturnMatrixButton : public QPushButton {
    Q_OBJECT
public:
    explicit ReturnMatrixButton(QWidget* parent);
};

inline constexpr const char* kReadMatrixCaption = "Read a correlation matrix";
inline constexpr const char* kMatrixFileFilter = "Correlation matrix (*.csv *.tsv *.txt);;All files (*)";

// How to enter a correlation matrix and how to read one from a file.
QString MatrixHelpText();

class MatrixWindow : public QWidget {
    Q_OBJECT

public:
    // A k x k window (2 <= k <= 20) whose rows and columns carry `names` (or 1..k).
    MatrixWindow(platform::Platform& platform, int size, std::vector<std::string> names = {},
                 QWidget* parent = nullptr);

    // A new size and names; the cells of the variables that stay keep their texts.
    void SetSize(int size, std::vector<std::string> names = {});
    int Size() const;

    // The text of a cell as the grid shows it (0-based; an empty cell gives "").
    std::string CellText(int row, int column) const;
    // Puts a text into the cell below the diagonal at (row, column) or above it, and its mirror.
    void SetLower(int row, int column, const QString& text);
    // Puts the matrix's texts into the grid (as loaded from the control-data file).
    void SetMatrix(const matrix::CorrelationMatrix& matrix);

    // The grid's matrix, or the first problem: an empty cell, a text that is no number, or
    // what MatrixProblem() finds. Row and Column (0-based) name a cell to go to, -1 if none.
    using Verdict = MatrixEntryVerdict;
    Verdict Check() const;
    // The matrix the last Return accepted.
    const std::optional<matrix::CorrelationMatrix>& Accepted() const { return accepted_; }

    // Fills the grid from the current cell with a block of numbers (a whole k x k matrix or its
    // triangle, with or without names, fills the whole grid); a block that is no number, does
    // not fit, or contradicts itself changes nothing and says why.
    void PasteBlock(const QString& text);

    // Moves the window over `window` (the worksheet), whole on the screen.
    void PlaceOver(const QWidget* window);

    void cmdClearMatrixClick();
    void cmdReturnMatrixClick();
    void cmdReadMatrixClick();
    void cmdMatrixHelpClick();
    void cmdCloseMatrixHelpClick();

    QTableWidget* grdMatrix;
    QPushButton* cmdReadMatrix;
    QPushButton* cmdMatrixHelp;
    ClearMatrixButton* cmdClearMatrix;
    ReturnMatrixButton* cmdReturnMatrix;
    QFrame* pnlMatrixHelp;
    QLabel* lblMatrixHelp;
    QPushButton* cmdCloseMatrixHelp;

signals:
    // Return accepted the matrix (Accepted() holds it) and the window has closed.
    void MatrixAccepted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class CellDelegate;

    // Ends the cell editor, if one is open, with its text in the cell.
    void FinishEditing();
    void BuildGrid(int size, const std::vector<std::string>& oldTexts, int oldSize);
    bool FilterEditorKey(QLineEdit* editor, QEvent* event);
    void PasteIntoEditor(QLineEdit* editor, const QString& text);
    void Refuse(const std::string& message);

    platform::Platform& platform_;
    PlatformNotifier notifier_; // the cells' key filter warns through it
    std::vector<std::string> names_;
    std::optional<matrix::CorrelationMatrix> accepted_;
};

} // namespace tarnwick
