#pragma once
// A worksheet's start-up: its controls set for the mode (title, description, captions, the
// letters, choices and lists the mode's layout adds, the defaults), the item grid switched
// on and the control data loaded; and, when it shows, where the focus starts.
class QWidget;

namespace tarnwick {

class ControlDataKeeper;
class GridWiring;
class WorksheetMode;
struct WorksheetControls;

class WorksheetStart {
public:
    // The worksheet window `form`, which also filters the keys of the lists of offered values.
    WorksheetStart(QWidget& form, WorksheetControls& controls, WorksheetMode& mode, GridWiring& grid,
                   ControlDataKeeper& keeper);

    void FormCreate();
    void FormShow();

private:
    QWidget& form_;
    WorksheetControls& controls_;
    WorksheetMode& mode_;
    GridWiring& grid_;
    ControlDataKeeper& keeper_;
};

} // namespace tarnwick
