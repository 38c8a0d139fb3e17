/*
 * Keeps one worksheet window per family of tests, built on demand, in front of a single results
 * viewer. The constructor makes the viewer before the deficit worksheet, because Make hands the
 * viewer to the form it builds. A pick in a worksheet's combo box runs Choose, which points the
 * viewer at the chosen sheet and swaps the visible windows. Once constructed, the slot of family_
 * in sheets_ is filled, so Worksheet and Chooser dereference it unchecked.
 */
#include "app/PowerDesk.h"

#include <algorithm>

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include "common/ExeFolder.h"
#include "platform/Platform.h"
#include "viewer/TemplateResults.h"
#include "worksheet/TemplateForm.h"

namespace tarnwick {

namespace {

std::size_t IndexOf(PowerFamily family)
{
    // The search has no end test, so the family must be listed in kPowerFamilies; its position
    // indexes both sheets_ and the chooser's items.
    std::size_t i = 0;
    while (kPowerFamilies[i] != family) ++i;
    return i;
}

} // namespace

struct PowerDesk::Sheet {
    std::unique_ptr<TfrmTemplate> Form;
    // Owned by the form's panel through Qt's parent link, so it is valid only while Form lives.
    QComboBox* Chooser = nullptr;
};

PowerDesk::PowerDesk(platform::Platform& platform) : platform_(platform)
{
    viewer_ = std::make_unique<TfrmTemplateResults>(platform_);
    viewer_->SetIdentity(PowerIdentity());
    // No report is saved over any family's control data, made or not.
    viewer_->SetProtectedFiles([this] {
        std::vector<std::string> files;
        for (const PowerFamily family : kPowerFamilies) {
            const ControlDataPaths paths = ResolveControlDataPaths(platform_.ExecutableFolder(), platform_.UserConfigFolder(),
                                                                   PowerIdentityOf(family).DataFileName);
            files.insert(files.end(), {paths.Save, paths.Load});
        }
        return files;
    });
    viewer_->SetWorksheet(Make(PowerFamily::Deficit).Form.get());
}

// Defaulted here, where Sheet is complete, as the unique_ptr deleters require.
PowerDesk::~PowerDesk() = default;

TfrmTemplate& PowerDesk::Worksheet() const { return *sheets_[IndexOf(family_)]->Form; }

QComboBox& PowerDesk::Chooser() const { return *sheets_[IndexOf(family_)]->Chooser; }

PowerDesk::Sheet& PowerDesk::Make(PowerFamily family)
{
    auto sheet = std::make_unique<Sheet>();
    sheet->Form = std::make_unique<TfrmTemplate>(platform_, MakePowerModeOf(family));
    TfrmTemplate& form = *sheet->Form;
    form.SetResultsForm(viewer_.get());
    // In the command bar, between Clear Data and Exit.
    auto* chooser = new QComboBox(form.pan1);
    chooser->setObjectName(QStringLiteral("lstPowerFamily"));
    for (const PowerFamily f : kPowerFamilies) chooser->addItem(QString::fromLatin1(PowerFamilyText(f)));
    chooser->setCurrentIndex(static_cast<int>(IndexOf(family)));
    auto* label = new QLabel(QString::fromLatin1(kPowerFamilyCaption), form.pan1);
    label->setObjectName(QStringLiteral("lblPowerFamily"));
    label->setBuddy(chooser);
    chooser->setAccessibleName(label->text().remove(QLatin1Char('&')));
    // QRect::right() is one less than left plus width, hence the + 1; subtracting pan1->x() gives
    // positions inside pan1, the chooser's parent.
    const int left = form.btnclearData->geometry().right() + 1 - form.pan1->x() + 12;
    const int right = form.ExitBtn->x() - form.pan1->x() - 12;
    const int labelWidth = label->sizeHint().width();
    const int width = std::min(chooser->sizeHint().width(), right - left - labelWidth - 6);
    chooser->setGeometry(right - width, (form.pan1->height() - 24) / 2, width, 24);
    label->setGeometry(chooser->x() - 6 - labelWidth, (form.pan1->height() - 16) / 2, labelWidth, 16);
    QWidget::setTabOrder(form.ExitBtn, chooser);
    // activated fires on the user's pick and not on setCurrentIndex, so filling or resetting a
    // chooser does not call Choose.
    connect(chooser, &QComboBox::activated, this, [this](int index) {
        Choose(kPowerFamilies[static_cast<std::size_t>(index)]);
    });
    sheet->Chooser = chooser;
    auto& slot = sheets_[IndexOf(family)];
    slot = std::move(sheet);
    return *slot;
}

void PowerDesk::Choose(PowerFamily family)
{
    if (family == family_) return;
    Sheet& from = *sheets_[IndexOf(family_)];
    Sheet& to = sheets_[IndexOf(family)] ? *sheets_[IndexOf(family)] : Make(family);
    {
        // Back on this worksheet, its chooser names its own family again.
        const QSignalBlocker blocker(from.Chooser);
        from.Chooser->setCurrentIndex(static_cast<int>(IndexOf(family_)));
    }
    family_ = family;
    viewer_->SetWorksheet(to.Form.get());
    // With the old worksheet hidden, the switch is only recorded and the new one stays hidden too.
    if (!from.Form->isVisible()) return;
    to.Form->move(from.Form->pos());
    // Shown before the old one hides, so one of the two stays visible throughout.
    to.Form->show();
    from.Form->hide();
    to.Form->raise();
    to.Form->activateWindow();
}

} // namespace tarnwick
