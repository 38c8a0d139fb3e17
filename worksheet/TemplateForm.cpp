#include "worksheet/TemplateForm.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "platform/FormControls.h"
#include "platform/Platform.h"
#include "results/Metrics_Papers.h"
#include "viewer/TemplateResults.h"
#include "worksheet/ComputeCommand.h"
#include "worksheet/GridWiring.h"
#include "worksheet/InputFieldEvents.h"
#include "worksheet/WorksheetStart.h"

namespace tarnwick {

namespace {

// The form has a fixed size, and the positions in CreateControls are absolute pixels worked out
// for it: the panels start at 12 and are 768 wide, which leaves 12 on the right of 792.
constexpr int kClientWidth = 792;
constexpr int kClientHeight = 573;

} // namespace

TfrmTemplate::TfrmTemplate(platform::Platform& platform, QWidget* parent)
    : TfrmTemplate(platform, MakeSingleTaskMode(), parent)
{
}

TfrmTemplate::TfrmTemplate(platform::Platform& platform, std::unique_ptr<WorksheetMode> mode, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      platform_(platform), mode_(std::move(mode))
{
    setObjectName(QStringLiteral("frmTemplate"));
    CreateControls();
    grid_ = std::make_unique<GridWiring>(*this, *this, *mode_, platform_, *fieldEvents_);
    keeper_ = std::make_unique<ControlDataKeeper>(*this, *mode_, platform_, *grid_);
    compute_ = std::make_unique<ComputeCommand>(*this, *this, *mode_, platform_, *grid_, *keeper_);
    start_ = std::make_unique<WorksheetStart>(*this, *this, *mode_, *grid_, *keeper_);
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    FitToScreen(this, scrollClient_);
    FormCreate();
}

TfrmTemplate::~TfrmTemplate()
{
    // A field that loses the focus while the window goes ends its editing: the grid must not
    // follow it then.
    for (QLineEdit* field : Inputs) QObject::disconnect(field, nullptr, this, nullptr);
    for (QComboBox* list : OfferedLists) QObject::disconnect(list, nullptr, this, nullptr);
}

void TfrmTemplate::CreateControls()
{
    QFont base = font();
    base.setPixelSize(13);
    setFont(base);
    // The form's own area at its designed size, in a scroll area: on a small screen at a large
    // scale the window is no larger than the screen, and the area scrolls.
    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("frmTemplateClient"));
    client->setFixedSize(kClientWidth, kClientHeight);
    scrollClient_ = ScrollingClient(this, client);
    CreateWorksheetControls(client, platform_);
    connect(DescripFld, &QPlainTextEdit::textChanged, this, &TfrmTemplate::DescripFldChange);
    // The form's filter sees the fields' events first (for the fields' rules) and drops clicks
    // that reach a hidden worksheet.
    memoComments->installEventFilter(this);
    for (QLineEdit* field : Inputs) field->installEventFilter(this);
    for (QPushButton* button : {cmdCompute, btnclearData, ExitBtn}) button->installEventFilter(this);
    fieldEvents_ = new InputFieldEvents(platform_, Inputs, this);
    // Enter in a field or the grid computes, as the default button's key, once the key is done.
    const auto computeSoon = [this] {
        QTimer::singleShot(0, cmdCompute, [this] {
            if (isVisible()) cmdCompute->click();
        });
    };
    connect(fieldEvents_, &InputFieldEvents::ComputeRequested, this, computeSoon);
    connect(grdData, &ItemGridTable::ComputeRequested, this, computeSoon);
    connect(cmdCompute, &QPushButton::clicked, this, &TfrmTemplate::cmdComputeClick);
    connect(btnclearData, &QPushButton::clicked, this, &TfrmTemplate::btnclearDataClick);
    connect(ExitBtn, &QPushButton::clicked, this, &TfrmTemplate::ExitBtnClick);
}

void TfrmTemplate::SetResultsForm(TfrmTemplateResults* results) { compute_->SetViewer(results); }

void TfrmTemplate::FormCreate() { start_->FormCreate(); }
void TfrmTemplate::FormShow() { start_->FormShow(); }
void TfrmTemplate::btnclearDataClick() { keeper_->ClearData(); }
void TfrmTemplate::cmdComputeClick() { compute_->cmdComputeClick(); }
void TfrmTemplate::ComposeReport() { compute_->ComposeReport(); }
void TfrmTemplate::EnableMatrixInput(int size, const std::vector<std::string>& names) { grid_->EnableMatrixInput(size, names); }
void TfrmTemplate::cmdMatrixClick() { grid_->cmdMatrixClick(); }
void TfrmTemplate::cmdHelpClick() { grid_->cmdHelpClick(); }
void TfrmTemplate::cmdReturnClick() { grid_->cmdReturnClick(); }
void TfrmTemplate::EnableItemGrid() { grid_->EnableItemGrid(); }
void TfrmTemplate::UpdateGridRows() { grid_->UpdateGridRows(); }
void TfrmTemplate::LoadPreviousData() { keeper_->LoadPreviousData(); }
bool TfrmTemplate::SaveCurrentData() { return keeper_->SaveCurrentData(); }
ControlDataPaths TfrmTemplate::DataPaths() const { return keeper_->DataPaths(); }
ControlDataStore TfrmTemplate::Store() const { return keeper_->Store(); }

void TfrmTemplate::ExitBtnClick()
{
    // With unsaved results the one question is whether to save them; Cancel stays.
    TfrmTemplateResults* viewer = compute_->Viewer();
    if (viewer && viewer->HasUnsavedResults()) {
        if (viewer->SettleUnsavedResults()) platform_.Terminate();
        return;
    }
    if (platform_.Confirm(kExitQuestion)) platform_.Terminate();
}

void TfrmTemplate::DescripFldChange()
{
    DescripFld->setVerticalScrollBarPolicy(DescripFld->toPlainText().size() > kDescriptionScrollLength
                                               ? Qt::ScrollBarAlwaysOn
                                               : Qt::ScrollBarAlwaysOff);
}

bool TfrmTemplate::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Clicks queued while Compute ran (the second click of a double-click) reach the
    // worksheet after it was hidden: they must not press its buttons again.
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
         type == QEvent::MouseButtonRelease) && !isVisible())
        return true;
    if (watched == memoComments) return false;
    for (int k = 0; k < kInputFieldCount; ++k)
        if (watched == Inputs[k]) return fieldEvents_->Filter(k, event);
    for (const QComboBox* list : OfferedLists)
        if (watched == list && type == QEvent::KeyPress) return fieldEvents_->FilterListKey(list, event);
    return QWidget::eventFilter(watched, event);
}

void TfrmTemplate::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Once the window manager has framed the window, its frame is known.
    QTimer::singleShot(0, this, [this] { FitToScreen(this, scrollClient_); });
    // Show the focus from the start, as after the first Tab.
    setAttribute(Qt::WA_KeyboardFocusChange);
    if (!event->spontaneous()) FormShow();
}

void TfrmTemplate::closeEvent(QCloseEvent* event)
{
    // The main window: closing it ends the program without a question, unless results would
    // be lost unsaved.
    if (TfrmTemplateResults* viewer = compute_->Viewer(); viewer && !viewer->SettleUnsavedResults()) {
        event->ignore();
        return;
    }
    event->accept();
    platform_.Terminate();
}

} // namespace tarnwick
