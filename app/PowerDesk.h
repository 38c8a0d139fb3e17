#pragma once
// tarnwick-power's windows: one worksheet per family of tests (each with its own mode and its own
// control-data file, made when the family is first chosen), the one results viewer, and on each
// worksheet the chooser of the family. A worksheet's mode never changes: choosing another family
// shows that family's worksheet in its place, and each keeps what was typed into it.
#include <array>
#include <memory>

#include <QObject>

#include "worksheet/PowerMode.h"

class QComboBox;

namespace tarnwick {

namespace platform {
class Platform;
}
class TfrmTemplate;
class TfrmTemplateResults;

// The chooser's caption.
inline constexpr const char* kPowerFamilyCaption = "&Tests:";

class PowerDesk : public QObject {
public:
    // The deficit tests' worksheet and the viewer, linked; nothing shown yet.
    explicit PowerDesk(platform::Platform& platform);
    ~PowerDesk() override;

    // The worksheet of the family chosen, and its chooser.
    TfrmTemplate& Worksheet() const;
    QComboBox& Chooser() const;
    PowerFamily Family() const { return family_; }
    TfrmTemplateResults& Viewer() const { return *viewer_; }

    // Shows the family's worksheet where the one chosen stood, when that was shown (made, and
    // its control data read, at its first choice); Return to Worksheet then leads to it.
    void Choose(PowerFamily family);

private:
    struct Sheet;
    Sheet& Make(PowerFamily family);

    platform::Platform& platform_;
    std::array<std::unique_ptr<Sheet>, std::size(kPowerFamilies)> sheets_;
    std::unique_ptr<TfrmTemplateResults> viewer_;
    PowerFamily family_ = PowerFamily::Deficit;
};

} // namespace tarnwick
