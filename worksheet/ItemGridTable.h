#pragma once
// The worksheet's item grid: rows of variables with their names, the controls' means and SDs
// and the patient's values, typed, pasted and loaded with the input fields' rules. Its rows
// follow the shape the worksheet's fields give; a row out of use, with its correlations in
// the matrix window, is kept out of sight by its role until Compute or Clear Data, and comes
// back when the shape brings its role back.
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <QTableWidget>

#include "controldata/ControlData.h"
#include "worksheet/NumericField.h"
#include "worksheet/WorksheetMode.h"

class QKeyEvent;

namespace tarnwick {

namespace platform {
class Platform;
}
class MatrixWindow;

class ItemGridTable : public QTableWidget {
    Q_OBJECT

public:
    // Out of use until Enable.
    ItemGridTable(platform::Platform& platform, QWidget* parent);

    // Takes the layout's columns and editors; `role` names the role of a row's caption. The
    // matrix window, when there is one, holds the correlations of the rows in use.
    void Enable(const ItemGridLayout& layout, std::function<std::string(const std::string&)> role);
    bool Enabled() const { return layout_ != nullptr; }
    void SetMatrixWindow(MatrixWindow* matrix) { matrix_ = matrix; }

    // Takes the rows of these captions (none: the rows stay as they are, so that a half-typed
    // count throws nothing away). False when the rows stay.
    bool ShowRows(std::vector<std::string> captions);
    // Puts the kept correlations of the rows in use back into the matrix window.
    void RestoreCorrelations();
    // Forgets the rows and correlations out of use.
    void DropKeptRows();
    // Empties every cell.
    void ClearCells();

    // The rows' captions as the grid shows them.
    const std::vector<std::string>& RowCaptions() const { return captions_; }
    // The texts of the rows in use (name, mean, SD, value).
    std::vector<GridRowTexts> Rows() const;
    // The names of the rows in use for the matrix: each row's name, or its caption when blank.
    std::vector<std::string> Names() const;
    // The rows in use and the matrix window's verdict on their correlations, for the check.
    void AddEntries(GridEntries& entries) const;
    // The names, means and SDs of the rows in use, as the control data keep them.
    void SetControls(const std::vector<GridRowTexts>& rows);

    // The question Clear Data asks before it erases rows or correlations, or "" when they
    // are all empty.
    std::string ClearQuestion() const;

    // Focuses the cell, selected.
    void SelectCell(int row, int column);
    // Ends the editing of a cell still being typed in, keeping its text (Alt+C computes
    // without leaving it).
    void FinishEditing();

    // Fills the grid from its current cell with a block copied from a spreadsheet: rows of
    // cells split at tabs (or ';'), names as they are, numbers by the fields' rule. A block
    // with a value that is no number, or that does not fit, changes nothing and says why.
    void Paste(const QString& text);

signals:
    // Enter in the grid: Compute, as in the fields.
    void ComputeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class CellDelegate;

    bool FilterKey(QKeyEvent* key);
    void KeepRows();
    void FitColumns();

    platform::Platform& platform_;
    PlatformNotifier notifier_; // the number cells' key filter warns through it
    const ItemGridLayout* layout_ = nullptr;
    std::function<std::string(const std::string&)> role_;
    MatrixWindow* matrix_ = nullptr;
    CellDelegate* delegate_ = nullptr;
    std::vector<std::string> captions_; // the rows in use
    std::vector<std::string> roles_;    // their roles
    // The rows out of use and their correlations, by role.
    std::map<std::string, GridRowTexts> keptRows_;
    std::map<std::pair<std::string, std::string>, std::string> keptCorrelations_;
};

} // namespace tarnwick
