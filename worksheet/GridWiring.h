#pragma once
// The item grid and the correlation-matrix window wired to a worksheet: the grid's place and
// rows following the fields that give their number, the matrix window's button and help
// panel, the worksheet's tab chain through them, and the grid mode's part of Compute's check
// (the rejected field, cell or matrix cell focused).
#include <string>
#include <vector>

class QWidget;

namespace tarnwick {

namespace platform {
class Platform;
}
class InputFieldEvents;
class WorksheetMode;
struct WorksheetControls;

class GridWiring {
public:
    // The grid and matrix of `controls`, on the worksheet window `form` (the matrix window's
    // owner, the connections' context).
    GridWiring(QWidget& form, WorksheetControls& controls, WorksheetMode& mode, platform::Platform& platform,
               InputFieldEvents& fieldEvents);

    // Switches the item grid on, for a mode that has one (nothing otherwise): its rows follow
    // the fields that give their number when their editing ends.
    void EnableItemGrid();
    // The grid's rows for the fields as they stand, and the matrix of those in use.
    void UpdateGridRows();
    // Switches the correlation-matrix entry on for a k x k matrix of the named variables: the
    // matrix window's button and the "Help with matrix..." panel. Again later: a new size, the
    // cells of the variables that stay kept.
    void EnableMatrixInput(int size, const std::vector<std::string>& names);
    void cmdMatrixClick();
    void cmdHelpClick();
    void cmdReturnClick();

    // Checks a grid mode's entries; false after the first rejection has been shown and its
    // field, cell or matrix cell focused.
    bool CheckGridEntries();

private:
    QWidget& form_;
    WorksheetControls& controls_;
    WorksheetMode& mode_;
    platform::Platform& platform_;
    InputFieldEvents& fieldEvents_;
};

} // namespace tarnwick
