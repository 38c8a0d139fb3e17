#include "worksheet/TemplateForm.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include "matrix/CorrelationMatrix.h"
#include "platform/FormControls.h"
#include "platform/Platform.h"
#include "results/Metrics_Papers.h"
#include "viewer/TemplateResults.h"
#include "worksheet/FieldLayout.h"
#include "worksheet/InputFieldEvents.h"
#include "worksheet/MatrixWindow.h"

namespace tarnwick {

namespace {

constexpr int kClientWidth = 792;
constexpr int kClientHeight = 573;
// The grid's shape while no mode has switched it on.
constexpr int kIdleGridRows = 7;
constexpr int kIdleGridColumns = 5; // a numbered first column, then the values

std::string Text(const QLineEdit* field) { return field->text().toStdString(); }
std::string Text(const QLabel* label) { return label->text().toStdString(); }

} // namespace

// The checks' warnings and beeps on the platform.
class TfrmTemplate::Notifier : public CheckNotifier {
public:
    explicit Notifier(platform::Platform& platform) : platform_(platform) {}
    void Warning(const std::string& text) override { platform_.Warning(text); }
    void Beep() override { platform_.Beep(); }

private:
    platform::Platform& platform_;
};

TfrmTemplate::TfrmTemplate(platform::Platform& platform, QWidget* parent)
    : TfrmTemplate(platform, MakeSingleTaskMode(), parent)
{
}

TfrmTemplate::TfrmTemplate(platform::Platform& platform, std::unique_ptr<WorksheetMode> mode, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      platform_(platform), mode_(std::move(mode)), notifier_(std::make_unique<Notifier>(platform))
{
    setObjectName(QStringLiteral("frmTemplate"));
    SetCheckNotifier(notifier_.get());
    CreateControls();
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
    SetCheckNotifier(nullptr);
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
    fieldEvents_ = new InputFieldEvents(Inputs, this);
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

void TfrmTemplate::FormCreate()
{
    pnlHelp->hide();
    cmdReturn->hide();
    memoComments->clear();
    for (QLineEdit* field : Inputs) field->clear();
    for (QLabel* label : {lblGridColumnsTitle, lblCol1, lblCol2, lblCol3, lblCol4, lblCol5, lblCol6, lblItems})
        label->hide();
    setWindowTitle(QString::fromStdString(mode_->Identity().ProgramTitle));
    DescripFld->setPlainText(QString::fromStdString(mode_->Description()));
    for (int k = 0; k < kInputFieldCount; ++k) {
        Labels[k]->setText(QString::fromLatin1(mode_->Captions()[k]));
        Inputs[k]->setAccessibleName(Labels[k]->text());
    }
    Label_N->hide();
    lbl_r->hide();
    lblGridColumnsTitle->setText(QStringLiteral("Column names"));
    cmdHelp->hide();
    grdData->setRowCount(kIdleGridRows);
    grdData->setColumnCount(kIdleGridColumns);
    grdData->hide();
    RadioGroup1->setVisible(mode_->UsesLimitChoice());
    const FieldColumn column{Inputs, Labels};
    PlaceLetterLabel(column, Label_N, mode_->SampleSizeLetterField());
    PlaceLetterLabel(column, lbl_r, mode_->CorrelationLetterField());
    DirectionChoices = PlaceDirectionChoices(column, *mode_);
    OfferedLists = PlaceOfferedValues(column, *mode_);
    for (QComboBox* list : OfferedLists) list->installEventFilter(this);
    ChoiceRows choices = PlaceChoiceLists(column, *mode_, Panel1);
    ChoiceLists = std::move(choices.Lists);
    ChoiceLabels = std::move(choices.Labels);
    for (int k = 0; k < kInputFieldCount; ++k) Inputs[k]->setText(QString::fromStdString(mode_->DefaultFieldText(k)));
    EnableItemGrid();
    LoadPreviousData();
}

void TfrmTemplate::FormShow()
{
    if (txtInput1->text().isEmpty()) {
        txtInput1->setFocus();
        return;
    }
    raise();
    activateWindow();
    const int s = mode_->SavedInputCount();
    if (grdData->Enabled() && s >= mode_->InputCount() && !grdData->RowCaptions().empty()) {
        // The controls' figures are in: the next patient's values come first.
        grdData->SelectCell(0, kGridValueColumns - 1);
        return;
    }
    if (s >= 1 && s <= 7) {
        QLineEdit* field = Inputs[s]->isVisibleTo(this) ? Inputs[s] : Inputs[s - 1];
        field->setFocus();
        field->selectAll(); // the next patient's score replaces the last one
    }
}

void TfrmTemplate::ExitBtnClick()
{
    // With unsaved results the one question is whether to save them; Cancel stays.
    if (frmTemplateResults_ && frmTemplateResults_->HasUnsavedResults()) {
        if (frmTemplateResults_->SettleUnsavedResults()) platform_.Terminate();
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

int TfrmTemplate::RadioGroup1ItemIndex() const { return RadioGroup1Items->checkedId(); }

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

void TfrmTemplate::SelectAfterRejection(int k)
{
    // Typing after the box replaces the refused text instead of adding to it.
    Inputs[k]->setFocus();
    Inputs[k]->selectAll();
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
    if (frmTemplateResults_ && !frmTemplateResults_->SettleUnsavedResults()) {
        event->ignore();
        return;
    }
    event->accept();
    platform_.Terminate();
}

ControlDataPaths TfrmTemplate::DataPaths() const
{
    return ResolveControlDataPaths(platform_.ExecutableFolder(), platform_.UserConfigFolder(),
                                   mode_->Identity().DataFileName);
}

ControlDataStore TfrmTemplate::Store() const
{
    ControlDataPaths paths = DataPaths();
    // Beside the program the folder is there; the user's configuration folder may not be yet.
    const bool ownFolder = paths.Save != DataFilePath(platform_.ExecutableFolder(), mode_->Identity().DataFileName);
    return ControlDataStore(std::move(paths), ownFolder);
}

void TfrmTemplate::LoadPreviousData()
{
    ControlDataStore store = Store();
    const ControlDataStore::Fields fields = store.LoadFields(mode_->SavedInputCount());
    if (!fields.Error.empty()) platform_.Error(fields.Error);
    for (std::size_t k = 0; k < fields.Texts.size(); ++k) Inputs[k]->setText(QString::fromStdString(fields.Texts[k]));
    if (fields.Error.empty() && !store.Paths().Load.empty() && grdData->Enabled()) {
        UpdateGridRows();
        const ControlDataStore::Grid grid = store.LoadGrid(mode_->InputCount(), static_cast<int>(grdData->RowCaptions().size()));
        if (!grid.Error.empty()) {
            // Half a set of control data is no set: the worksheet starts empty.
            for (QLineEdit* field : Inputs) field->clear();
            platform_.Error(grid.Error);
        } else {
            grdData->SetControls(grid.Rows);
            if (grid.Matrix && frmMatrix) {
                frmMatrix->SetSize(static_cast<int>(grid.Rows.size()), grdData->Names());
                frmMatrix->SetMatrix(*grid.Matrix);
            }
        }
    }
    for (int k = 0; k < kInputFieldCount; ++k) {
        const bool shown = k + 1 <= mode_->InputCount();
        Inputs[k]->setVisible(shown);
        Labels[k]->setVisible(shown);
    }
}

bool TfrmTemplate::SaveCurrentData()
{
    // The controls' data only: the patient's values are never read back, and a file beside
    // the program is no place to leave a patient's scores in.
    ControlDataSet data;
    for (int k = 0; k < mode_->SavedInputCount() && k < kInputFieldCount; ++k) data.Fields[k] = Text(Inputs[k]);
    if (grdData->Enabled()) {
        data.HasGrid = true;
        const int rows = static_cast<int>(grdData->RowCaptions().size());
        if (frmMatrix && rows >= 2)
            for (int i = 1; i < rows; ++i)
                for (int j = 0; j < i; ++j) data.Triangle.push_back(frmMatrix->CellText(i, j));
        data.Rows = grdData->Rows();
        for (GridRowTexts& row : data.Rows) row[kGridValueColumns - 1].clear();
    }
    const std::string failure = Store().Save(data);
    if (failure.empty()) return true;
    platform_.Error(failure);
    return false;
}

void TfrmTemplate::btnclearDataClick()
{
    const bool grid = grdData->Enabled();
    // Four numbers are quickly typed again; a battery of tests and its correlations are not.
    if (grid) {
        const std::string question = grdData->ClearQuestion();
        if (!question.empty() && !platform_.ConfirmErase(question)) return;
    }
    for (QLineEdit* field : Inputs) field->clear();
    memoComments->clear();
    if (grid) {
        grdData->ClearCells();
        if (frmMatrix) frmMatrix->cmdClearMatrixClick();
    }
    for (int k = 0; k < kInputFieldCount; ++k) Inputs[k]->setText(QString::fromStdString(mode_->DefaultFieldText(k)));
    if (grid) {
        grdData->DropKeptRows();
        UpdateGridRows();
    }
    Store().Erase();
    txtInput1->setFocus();
}

void TfrmTemplate::cmdComputeClick()
{
    // The program's own rule, the one the command line uses too: fields in order, the first
    // rejection shown and focused.
    if (grdData->Enabled()) {
        if (!CheckGridEntries()) return;
        // Rows that a smaller count put out of use go now: the data computed are those shown.
        grdData->DropKeptRows();
    } else {
        std::vector<std::string> texts = FieldTexts();
        for (const QComboBox* choice : DirectionChoices) texts.push_back(choice->currentText().toStdString());
        for (const QComboBox* choice : ChoiceLists) texts.push_back(choice->currentText().toStdString());
        const InputVerdict<> verdict = mode_->Check(texts);
        if (!verdict.Ok) {
            platform_.Warning(verdict.Message);
            if (const int field = mode_->FieldOfKey(verdict.Key); field >= 0) SelectAfterRejection(field);
            return;
        }
    }

    // Keeping the control data for the next start is a convenience: its failure is told,
    // and the results are computed all the same.
    SaveCurrentData();

    platform_.SetBusyCursor(true);
    const std::string failure = mode_->Compute();
    platform_.SetBusyCursor(false);
    if (!failure.empty()) {
        platform_.Error(failure);
        return;
    }

    if (frmTemplateResults_) {
        // In the worksheet's place, so that each program's viewer opens over its own worksheet.
        if (!frmTemplateResults_->isVisible()) frmTemplateResults_->move(pos());
        frmTemplateResults_->show();
        hide();
        frmTemplateResults_->ShowProgramCaption();
    }
    ComposeReport();
}

void TfrmTemplate::ComposeReport()
{
    if (!frmTemplateResults_) return;
    WorksheetReportHead head;
    head.NotesCaption = Text(lblComments);
    head.NotesLines = NotesLines();
    for (int k = 0; k < kInputFieldCount; ++k)
        head.Inputs.push_back({Inputs[k]->isVisibleTo(this), Text(Labels[k]), Text(Inputs[k])});
    head.Limits = static_cast<LimitChoice>(RadioGroup1ItemIndex());
    const std::vector<std::string> lines = mode_->ReportLines(head, !frmTemplateResults_->ResultLines().empty());
    if (platform::ReportPicture picture = mode_->Picture()) frmTemplateResults_->AddResultLines(lines, std::move(picture));
    else frmTemplateResults_->AddResultLines(lines);
}

void TfrmTemplate::EnableMatrixInput(int size, const std::vector<std::string>& names)
{
    if (!frmMatrix) {
        frmMatrix = new MatrixWindow(platform_, size, names, this);
        grdData->SetMatrixWindow(frmMatrix);
        cmdMatrix = new MatrixButton(Panel1);
        cmdMatrix->setGeometry(16, 250, 185, 37);
        connect(cmdMatrix, &QPushButton::clicked, this, &TfrmTemplate::cmdMatrixClick);
        lblHelp = new QLabel(MatrixHelpText(), pnlHelp);
        lblHelp->setObjectName(QStringLiteral("lblHelp"));
        lblHelp->setWordWrap(true);
        lblHelp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        lblHelp->setGeometry(16, 12, 736, 280);
        connect(cmdHelp, &QPushButton::clicked, this, &TfrmTemplate::cmdHelpClick);
        connect(cmdReturn, &QPushButton::clicked, this, &TfrmTemplate::cmdReturnClick);
    } else {
        frmMatrix->SetSize(size, names);
    }
    cmdMatrix->show();
    cmdHelp->show();
}

void TfrmTemplate::cmdMatrixClick()
{
    if (!frmMatrix->isVisible()) frmMatrix->PlaceOver(this);
    frmMatrix->show();
    frmMatrix->raise();
    frmMatrix->activateWindow();
    frmMatrix->grdMatrix->setFocus();
}

void TfrmTemplate::cmdHelpClick()
{
    pnlHelp->show();
    pnlHelp->raise();
    cmdReturn->show();
    cmdReturn->setFocus();
}

void TfrmTemplate::cmdReturnClick()
{
    pnlHelp->hide();
    cmdReturn->hide();
}

void TfrmTemplate::EnableItemGrid()
{
    const ItemGridLayout* layout = mode_->Grid();
    if (!layout) return;
    const int count = mode_->InputCount();
    // Where the mode puts it, else below the fields in use, right of the buttons on the left.
    const int top = 24 + 40 * (count + static_cast<int>(ChoiceLists.size()));
    if (layout->At.Width > 0) grdData->setGeometry(layout->At.Left, layout->At.Top, layout->At.Width, layout->At.Height);
    else grdData->setGeometry(220, top, Panel1->width() - 220 - 12, Panel1->height() - top - 12);
    grdData->Enable(*layout, [this](const std::string& caption) { return mode_->GridRowRole(caption); });
    lblItems->setText(QStringLiteral("Items"));
    // A count applies when its editing ends, not at each key: on the way from 8 to 20 the "2"
    // would take 6 rows away.
    for (int k = 0; k < count; ++k) {
        connect(Inputs[k], &QLineEdit::editingFinished, this, &TfrmTemplate::UpdateGridRows);
        if (auto* list = qobject_cast<QComboBox*>(Inputs[k]->parentWidget()))
            connect(list, &QComboBox::currentIndexChanged, this, &TfrmTemplate::UpdateGridRows);
    }
    // The matrix window exists from the start (its button shows while there are correlations).
    if (!frmMatrix && layout->Matrix) EnableMatrixInput(matrix::kMinMatrixSize);
    UpdateGridRows();
    // Tab leads through the fields in use (a list in place of its field), the choices, then
    // into the grid, where it runs from cell to cell, and on to the notes.
    QWidget* previous = nullptr;
    std::vector<QWidget*> order;
    const auto chain = [&previous, &order](QWidget* next) {
        if (previous) setTabOrder(previous, next);
        previous = next;
        order.push_back(next);
    };
    for (int k = 0; k < count; ++k) {
        QWidget* field = Inputs[k];
        chain(qobject_cast<QComboBox*>(field->parentWidget()) ? field->parentWidget() : field);
    }
    for (QComboBox* list : ChoiceLists) chain(list);
    chain(grdData);
    if (cmdMatrix) {
        chain(cmdMatrix);
        chain(cmdHelp);
    }
    chain(memoComments);
    fieldEvents_->SetTabChain(std::move(order), this);
}

void TfrmTemplate::UpdateGridRows()
{
    if (!grdData->Enabled() || !grdData->ShowRows(mode_->GridRowCaptions(FieldTexts()))) return;
    // The correlations of the rows in use; one variable alone has none.
    const int rows = static_cast<int>(grdData->RowCaptions().size());
    if (rows >= matrix::kMinMatrixSize && mode_->Grid()->Matrix) {
        EnableMatrixInput(rows, grdData->Names());
        grdData->RestoreCorrelations();
    } else if (cmdMatrix) {
        cmdMatrix->hide();
    }
}

std::vector<std::string> TfrmTemplate::FieldTexts() const
{
    std::vector<std::string> texts;
    for (int k = 0; k < mode_->InputCount(); ++k) texts.push_back(Text(Inputs[k]));
    return texts;
}

bool TfrmTemplate::CheckGridEntries()
{
    // A cell still being typed in counts as typed (Alt+C computes without leaving it).
    grdData->FinishEditing();
    GridEntries entries;
    entries.Fields = FieldTexts();
    for (const QComboBox* choice : DirectionChoices) entries.Choices.push_back(choice->currentText().toStdString());
    for (const QComboBox* choice : ChoiceLists) entries.Choices.push_back(choice->currentText().toStdString());
    // The rows follow the fields; fields that give no valid shape are the mode's to reject.
    UpdateGridRows();
    grdData->AddEntries(entries);
    const GridVerdict verdict = mode_->CheckGrid(entries);
    if (verdict.Ok) return true;
    platform_.Warning(verdict.Message);
    if (verdict.Field >= 1 && verdict.Field <= mode_->InputCount()) {
        SelectAfterRejection(verdict.Field - 1);
    } else if (verdict.Row >= 0) {
        grdData->SelectCell(verdict.Row, verdict.Column);
    } else if (verdict.InMatrix && frmMatrix) {
        cmdMatrixClick();
        if (verdict.MatrixRow >= 0) frmMatrix->grdMatrix->setCurrentCell(verdict.MatrixRow, verdict.MatrixColumn);
    }
    return false;
}

Forms::Forms() = default;
Forms::Forms(Forms&&) noexcept = default;
Forms& Forms::operator=(Forms&&) noexcept = default;
Forms::~Forms() = default;

Forms CreateForms(platform::Platform& platform, std::unique_ptr<WorksheetMode> mode)
{
    Forms forms;
    forms.frmTemplate = std::make_unique<TfrmTemplate>(platform, mode ? std::move(mode) : MakeSingleTaskMode());
    forms.frmTemplateResults = std::make_unique<TfrmTemplateResults>(platform);
    forms.frmTemplate->SetResultsForm(forms.frmTemplateResults.get());
    forms.frmTemplateResults->SetIdentity(forms.frmTemplate->Identity());
    forms.frmTemplateResults->SetWorksheet(forms.frmTemplate.get());
    TfrmTemplate* sheet = forms.frmTemplate.get();
    forms.frmTemplateResults->SetProtectedFiles([sheet] {
        const ControlDataPaths paths = sheet->DataPaths();
        return std::vector<std::string>{paths.Save, paths.Load};
    });
    return forms;
}

} // namespace tarnwick
