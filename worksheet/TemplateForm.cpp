#include "worksheet/TemplateForm.h"

#include <filesystem>
#include <system_error>

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "results/Metrics_Papers.h"
#include "common/FileOutput.h"
#include "platform/FormControls.h"
#include "platform/Platform.h"
#include "viewer/TemplateResults.h"
#include "controldata/ControlData.h"
#include "worksheet/MatrixWindow.h"
#include "worksheet/NumericField.h"

namespace tarnwick {

int InputCount = 0;
int SavedInputCount = 0;
bool MatrixInput = false;
bool ItemGrid = false;
int GridColumnCount = 0;
int GridRowCount = 0;

namespace {

constexpr int kClientWidth = 792;
constexpr int kClientHeight = 573;

using KeyPressHandler = char32_t (TfrmTemplate::*)(char32_t);
using KeyUpHandler = void (TfrmTemplate::*)();
constexpr std::array<KeyPressHandler, kInputFieldCount> kKeyPress{
    &TfrmTemplate::txtInput1KeyPress, &TfrmTemplate::txtInput2KeyPress, &TfrmTemplate::txtInput3KeyPress,
    &TfrmTemplate::txtInput4KeyPress, &TfrmTemplate::txtInput5KeyPress, &TfrmTemplate::txtInput6KeyPress,
    &TfrmTemplate::txtInput7KeyPress, &TfrmTemplate::txtinput8KeyPress};
constexpr std::array<KeyUpHandler, kInputFieldCount> kKeyUp{
    &TfrmTemplate::txtInput1KeyUp, &TfrmTemplate::txtInput2KeyUp, &TfrmTemplate::txtInput3KeyUp,
    &TfrmTemplate::txtInput4KeyUp, &TfrmTemplate::txtInput5KeyUp, &TfrmTemplate::txtInput6KeyUp,
    &TfrmTemplate::txtInput7KeyUp, &TfrmTemplate::txtinput8KeyUp};

std::string Text(const QLineEdit* field) { return field->text().toStdString(); }
std::string Text(const QLabel* label) { return label->text().toStdString(); }

QLabel* MakeLabel(QWidget* parent, const char* name, QRect geometry)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    return label;
}

QLineEdit* MakeInput(QWidget* parent, const char* name, QRect geometry)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    QFont font = field->font();
    font.setBold(true);
    field->setFont(font);
    field->setGeometry(geometry);
    return field;
}

QFrame* MakePanel(QWidget* parent, const char* name, QRect geometry, QFrame::Shadow shadow)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setFrameStyle(QFrame::Panel | shadow);
    panel->setGeometry(geometry);
    return panel;
}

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
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPixelSize(12);

    DescripFld = new QPlainTextEdit(client);
    DescripFld->setObjectName(QStringLiteral("DescripFld"));
    DescripFld->setAccessibleName(QStringLiteral("Description"));
    DescripFld->setGeometry(12, 7, 768, 94);
    DescripFld->setReadOnly(true);
    DescripFld->setFocusPolicy(Qt::NoFocus);
    DescripFld->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DescripFld->setBackgroundRole(QPalette::Button);
    QPalette face = DescripFld->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    DescripFld->setPalette(face);
    EndTextDragsCleanly(DescripFld);
    connect(DescripFld, &QPlainTextEdit::textChanged, this, &TfrmTemplate::DescripFldChange);

    Panel3 = MakePanel(client, "Panel3", {12, 106, 768, 33}, QFrame::Raised);
    lblComments = MakeLabel(Panel3, "lblComments", {6, 8, 94, 16});
    lblComments->setText(QStringLiteral("User's Notes:"));
    QFont bold = lblComments->font();
    bold.setBold(true);
    lblComments->setFont(bold);
    // The notes field starts 100 pixels into the panel: the caption must fit before it.
    for (int size = 13; size > 9 && QFontMetrics(bold).horizontalAdvance(lblComments->text()) > 92; --size) {
        bold.setPixelSize(size - 1);
        lblComments->setFont(bold);
    }

    Panel1 = MakePanel(client, "Panel1", {12, 143, 768, 346}, QFrame::Raised);

    memoComments = new QPlainTextEdit(client);
    memoComments->setObjectName(QStringLiteral("memoComments"));
    memoComments->setAccessibleName(lblComments->text());
    memoComments->setGeometry(112, 110, 666, kNotesHeight);
    memoComments->setFont(courier);
    memoComments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoComments->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memoComments->setTabChangesFocus(true);
    memoComments->installEventFilter(this);
    EndTextDragsCleanly(memoComments);
    connect(memoComments->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) { LimitNotesLength(position, added); });

    RadioGroup1 = new QGroupBox(QStringLiteral("Reqired 95% limits..."), Panel1);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setAccessibleName(RadioGroup1->title());
    RadioGroup1->setGeometry(16, 24, 185, 105);
    RadioGroup1Items = new QButtonGroup(this);
    const char* items[] = {"two-sided", "one-sided lower", "one-sided upper"};
    for (int i = 0; i < 3; ++i) {
        auto* item = new QRadioButton(QString::fromLatin1(items[i]), RadioGroup1);
        item->setObjectName(QStringLiteral("RadioGroup1Item%1").arg(i));
        item->setAccessibleName(item->text());
        item->setGeometry(10, 24 + 24 * i, 165, 20);
        RadioGroup1Items->addButton(item, i);
    }
    RadioGroup1Items->button(0)->setChecked(true);

    const char* labelNames[] = {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "Label8"};
    const char* inputNames[] = {"txtInput1", "txtInput2", "txtInput3", "txtInput4",
                                "txtInput5", "txtInput6", "txtInput7", "txtinput8"};
    const QRect labelRects[] = {{280, 28, 409, 16},  {280, 68, 409, 16},  {280, 108, 409, 16}, {280, 148, 409, 16},
                                {194, 188, 495, 16}, {194, 228, 495, 16}, {106, 268, 495, 16}, {106, 308, 495, 16}};
    const QRect inputRects[] = {{696, 24, 56, 24},  {696, 64, 56, 24},  {696, 104, 56, 24}, {696, 144, 56, 24},
                                {696, 184, 56, 24}, {696, 224, 56, 24}, {608, 264, 56, 24}, {608, 304, 56, 24}};
    for (int k = 0; k < kInputFieldCount; ++k) {
        Labels[k] = MakeLabel(Panel1, labelNames[k], labelRects[k]);
        Labels[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Inputs[k] = MakeInput(Panel1, inputNames[k], inputRects[k]);
        Labels[k]->setBuddy(Inputs[k]);
        Inputs[k]->installEventFilter(this);
    }
    SizeInputs();
    Label1 = Labels[0], Label2 = Labels[1], Label3 = Labels[2], Label4 = Labels[3];
    Label5 = Labels[4], Label6 = Labels[5], Label7 = Labels[6], Label8 = Labels[7];
    txtInput1 = Inputs[0], txtInput2 = Inputs[1], txtInput3 = Inputs[2], txtInput4 = Inputs[3];
    txtInput5 = Inputs[4], txtInput6 = Inputs[5], txtInput7 = Inputs[6], txtinput8 = Inputs[7];

    // The item grid and the correlation-matrix help, switched off in this program.
    grdData = new QTableWidget(Panel1);
    grdData->setObjectName(QStringLiteral("grdData"));
    grdData->setAccessibleName(QStringLiteral("Items"));
    grdData->setGeometry(280, 180, 409, 150);
    lblGridColumnsTitle = MakeLabel(Panel1, "lblGridColumnsTitle", {280, 150, 200, 16});
    QLabel** columnLabels[] = {&lblCol1, &lblCol2, &lblCol3, &lblCol4, &lblCol5, &lblCol6};
    for (int c = 0; c < 6; ++c)
        *columnLabels[c] = MakeLabel(Panel1, QStringLiteral("lblCol%1").arg(c + 1).toLatin1().constData(),
                                     {330 + 60 * c, 166, 56, 14});
    lblItems = MakeLabel(Panel1, "lblItems", {230, 180, 48, 16});
    Label_N = MakeLabel(Panel1, "Label_N", {680, 8, 12, 16});
    Label_N->setText(QStringLiteral("N"));
    lbl_r = MakeLabel(Panel1, "lbl_r", {660, 8, 12, 16});
    lbl_r->setText(QStringLiteral("r"));
    for (QLabel* letter : {Label_N, lbl_r}) {
        QFont f = letter->font();
        f.setBold(true);
        f.setItalic(true);
        letter->setFont(f);
    }
    cmdHelp = MakeButton(Panel1, "cmdHelp", "Help with matrix...", {16, 296, 185, 37});
    pnlHelp = MakePanel(client, "pnlHelp", {12, 143, 768, 346}, QFrame::Raised);
    cmdReturn = MakeButton(pnlHelp, "cmdReturn", "Close Help", {300, 300, 161, 37});

    pan1 = MakePanel(client, "pan1", {12, 500, 768, 49}, QFrame::Sunken);
    cmdCompute = MakeButton(client, "cmdCompute", "&Compute", {28, 506, 165, 37});
    cmdCompute->setDefault(true); // Enter in an input field computes
    btnclearData = MakeButton(client, "btnclearData", "C&lear Data ", {220, 506, 161, 37});
    ExitBtn = MakeButton(client, "ExitBtn", "E&xit", {603, 506, 161, 37});
    connect(cmdCompute, &QPushButton::clicked, this, &TfrmTemplate::cmdComputeClick);
    connect(btnclearData, &QPushButton::clicked, this, &TfrmTemplate::btnclearDataClick);
    connect(ExitBtn, &QPushButton::clicked, this, &TfrmTemplate::ExitBtnClick);
    for (QPushButton* button : {cmdCompute, btnclearData, ExitBtn}) button->installEventFilter(this);

    memoComments->raise(); // over Panel1 when it grows

    QWidget* order[] = {txtInput1, txtInput2, txtInput3, txtInput4, txtInput5, txtInput6, txtInput7, txtinput8,
                        RadioGroup1Items->button(0), RadioGroup1Items->button(1), RadioGroup1Items->button(2),
                        memoComments, cmdCompute, btnclearData, ExitBtn};
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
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
    InputCount = mode_->InputCount();
    SavedInputCount = mode_->SavedInputCount();
    MatrixInput = false;
    ItemGrid = false;
    GridColumnCount = 4;
    GridRowCount = 7;
    lblGridColumnsTitle->setText(QStringLiteral("Column names"));
    cmdHelp->setVisible(MatrixInput);
    grdData->setRowCount(GridRowCount);
    grdData->setColumnCount(GridColumnCount + 1); // a numbered first column, then the values
    grdData->setVisible(ItemGrid);
    RadioGroup1->setVisible(mode_->UsesLimitChoice());
    PlaceLetterLabel(Label_N, mode_->SampleSizeLetterField());
    PlaceLetterLabel(lbl_r, mode_->CorrelationLetterField());
    PlaceDirectionChoices();
    PlaceOfferedValues();
    PlaceChoiceLists();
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
    const int s = SavedInputCount;
    if (ItemGrid && s >= InputCount && !gridCaptions_.empty()) {
        // The controls' figures are in: the next patient's values come first.
        SelectGridCell(0, kGridValueColumns - 1);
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

std::vector<std::string> TfrmTemplate::NotesLines() const
{
    std::vector<std::string> lines;
    const QTextDocument* document = memoComments->document();
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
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
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

void TfrmTemplate::memoCommentsEnter()
{
    if (NotesLines().size() > 1) memoComments->resize(memoComments->width(), kNotesOpenHeight);
}

void TfrmTemplate::memoCommentsExit() { memoComments->resize(memoComments->width(), kNotesHeight); }

void TfrmTemplate::memoCommentsKeyUp(int key)
{
    if (NotesLines().size() > 1 || key == Qt::Key_Return || key == Qt::Key_Enter)
        memoComments->resize(memoComments->width(), kNotesOpenHeight);
}

void TfrmTemplate::LimitNotesLength(int position, int added)
{
    const int excess = memoComments->document()->characterCount() - 1 - kNotesMaxLength;
    if (excess <= 0 || added <= 0) return;
    // Drop the part of the insertion that does not fit, as a length-limited edit does.
    const int cut = std::min(excess, added);
    QTextCursor cursor(memoComments->document());
    cursor.setPosition(position + added - cut);
    cursor.setPosition(position + added, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

char32_t TfrmTemplate::InputKeyPress(char32_t key) { return FilterNumericKey(key); }

void TfrmTemplate::InputKeyUp(QLineEdit* field)
{
    if (field->text().size() <= kMaxInputLength) return;
    field->setText(QString::fromStdString(LimitInputLength(Text(field))));
    field->selectAll();
}

bool TfrmTemplate::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Clicks queued while Compute ran (the second click of a double-click) reach the
    // worksheet after it was hidden: they must not press its buttons again.
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
         type == QEvent::MouseButtonRelease) && !isVisible())
        return true;
    if (watched == memoComments) {
        if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                if (type == QEvent::FocusIn) memoCommentsEnter();
                else memoCommentsExit();
            }
        } else if (type == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (!key->isAutoRepeat()) memoCommentsKeyUp(key->key());
        }
        return false;
    }
    for (int k = 0; k < kInputFieldCount; ++k)
        if (watched == Inputs[k]) return FilterInputEvent(k, event);
    // A list of offered values hands its keys to its field directly, past the field's filter.
    for (const QComboBox* list : OfferedLists)
        if (watched == list && type == QEvent::KeyPress) {
            // Tab from the list, not from its field (which would start from the field's place).
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
                return FocusBeside(const_cast<QComboBox*>(list),
                                   key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
            for (int k = 0; k < kInputFieldCount; ++k)
                if (list->lineEdit() == Inputs[k]) return FilterInputEvent(k, event);
        }
    if (watched == grdData && type == QEvent::KeyPress) return FilterGridKey(static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

bool TfrmTemplate::FilterInputEvent(int k, QEvent* event)
{
    QLineEdit* field = Inputs[k];
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        textAtKeyPress_[k] = field->text();
        // Enter computes, as the default button's key.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))) {
            QTimer::singleShot(0, cmdCompute, [this] {
                if (isVisible()) cmdCompute->click();
            });
            return true;
        }
        // The clipboard's keys paste through the same filter as the menu; a refused key leaves
        // the text and the caret as they were.
        switch (ClassifyNumericKey(*key, [this, k](char32_t c) { return (this->*kKeyPress[k])(c); })) {
        case NumericKey::Paste: InsertIntoInput(k, QApplication::clipboard()->text(QClipboard::Clipboard)); return true;
        case NumericKey::Refused: return true;
        case NumericKey::Pass: return false;
        }
        return false;
    }
    case QEvent::KeyRelease:
        // The length rule is for typing: a key that left the text as it was (Tab into a
        // field, an arrow) never cuts a value that came from elsewhere.
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat() && textAtKeyPress_[k] &&
            field->text() != *textAtKeyPress_[k])
            (this->*kKeyUp[k])();
        textAtKeyPress_[k].reset();
        return false;
    case QEvent::FocusIn: {
        // Select on entering the field, but not when the window or a menu gives the focus back
        // (after a message box, for one): typing then goes on where it stopped.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            field->selectAll();
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        // The middle button pastes the selection of the window system.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::MiddleButton) return false;
        if (event->type() == QEvent::MouseButtonRelease && QApplication::clipboard()->supportsSelection() &&
            field->rect().contains(mouse->position().toPoint())) {
            field->setFocus(Qt::MouseFocusReason);
            field->deselect();
            field->setCursorPosition(field->cursorPositionAt(mouse->position().toPoint()));
            InsertIntoInput(k, QApplication::clipboard()->text(QClipboard::Selection));
        }
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // Let the field forget its drop caret, then take the text as a copy (the source keeps it).
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(field, &leave);
        if (!drop->mimeData() || !drop->mimeData()->hasText()) {
            drop->ignore();
            return true;
        }
        const QString text = drop->mimeData()->text();
        const int position = field->cursorPositionAt(drop->position().toPoint());
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // After the drop has ended: a message box must not open inside the drag and drop.
        QTimer::singleShot(0, field, [this, k, field, text, position] {
            field->setFocus(Qt::MouseFocusReason);
            field->deselect();
            field->setCursorPosition(position);
            InsertIntoInput(k, text);
        });
        return true;
    }
    case QEvent::InputMethod: {
        auto* input = static_cast<QInputMethodEvent*>(event);
        if (input->commitString().isEmpty()) return false;
        const QString text = input->commitString();
        QTimer::singleShot(0, field, [this, k, text] { InsertIntoInput(k, text); });
        return true;
    }
    case QEvent::ContextMenu: {
        QMenu* menu = CreateInputMenu(k);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }
    default: return false;
    }
}

void TfrmTemplate::InsertIntoInput(int k, const QString& text)
{
    QLineEdit* field = Inputs[k];
    // A refused text changes nothing: typing goes on where the caret stands.
    const std::optional<std::string> accepted = FilterInsertedText(text.toStdString());
    if (!accepted) return;
    // The field's text as it would stand: a text too long goes in not at all, rather than cut
    // to a number nobody meant.
    QString result = field->text();
    const int start = field->hasSelectedText() ? field->selectionStart() : field->cursorPosition();
    const int length = field->hasSelectedText() ? static_cast<int>(field->selectedText().size()) : 0;
    result.replace(start, length, QString::fromStdString(*accepted));
    if (!CheckInsertedLength(result.toStdString())) return;
    field->insert(QString::fromStdString(*accepted));
}

void TfrmTemplate::SelectAfterRejection(int k)
{
    // Typing after the box replaces the refused text instead of adding to it.
    Inputs[k]->setFocus();
    Inputs[k]->selectAll();
}

QMenu* TfrmTemplate::CreateInputMenu(int k)
{
    QLineEdit* field = Inputs[k];
    auto* menu = new QMenu(field);
    menu->setObjectName(QStringLiteral("InputMenu"));
    const bool selection = field->hasSelectedText();
    // The classic keys; Ctrl+X, Ctrl+C and Ctrl+V work as well.
    QAction* cut = menu->addAction(QStringLiteral("Cu&t\tShift+Del"), field, &QLineEdit::cut);
    cut->setEnabled(selection);
    QAction* copy = menu->addAction(QStringLiteral("&Copy\tCtrl+Ins"), field, &QLineEdit::copy);
    copy->setEnabled(selection);
    QAction* paste = menu->addAction(QStringLiteral("&Paste\tShift+Ins"), this, [this, k] {
        InsertIntoInput(k, QApplication::clipboard()->text(QClipboard::Clipboard));
    });
    paste->setEnabled(!QApplication::clipboard()->text(QClipboard::Clipboard).isEmpty());
    QAction* remove = menu->addAction(QStringLiteral("&Delete\tDel"), field, [field] { field->del(); });
    remove->setEnabled(selection);
    menu->addSeparator();
    QAction* all = menu->addAction(QStringLiteral("Select &All"), field, &QLineEdit::selectAll);
    all->setEnabled(!field->text().isEmpty());
    return menu;
}

void TfrmTemplate::SizeInputs()
{
    // Wide enough for six characters of the widest kind the fields accept, in the font the
    // fields use, with the field's frame and inner margins; the right edges stay where they are.
    const QFontMetrics metrics(Inputs[0]->font());
    int widest = 0;
    for (const char c : std::string_view("0123456789-.")) widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(c)));
    QStyleOptionFrame option;
    option.initFrom(Inputs[0]);
    option.rect = QRect(0, 0, 100, Inputs[0]->height());
    option.lineWidth = Inputs[0]->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, Inputs[0]);
    const QRect contents = Inputs[0]->style()->subElementRect(QStyle::SE_LineEditContents, &option, Inputs[0]);
    const QMargins margins = Inputs[0]->textMargins();
    const int frame = option.rect.width() - contents.width() + margins.left() + margins.right();
    const int needed = kMaxInputLength * widest + frame + 2 * 2 + 1; // the line edit's own margin of 2, the caret
    for (int k = 0; k < kInputFieldCount; ++k) {
        QRect r = Inputs[k]->geometry();
        if (r.width() >= needed) continue;
        const int right = std::min(r.right() + (needed - r.width()), Panel1->width() - 8);
        r.setRight(right);
        r.setLeft(right - needed + 1);
        Inputs[k]->setGeometry(r);
        QRect label = Labels[k]->geometry();
        if (label.right() > r.left() - 7) {
            label.setRight(r.left() - 7);
            Labels[k]->setGeometry(label);
        }
    }
}

void TfrmTemplate::PlaceDirectionChoices()
{
    int directions = 0;
    for (const InputDescription& input : mode_->Method().Inputs) directions += input.Rule == InputRule::Direction;
    int j = 0;
    for (const InputDescription& input : mode_->Method().Inputs) {
        if (input.Rule != InputRule::Direction) continue;
        // The directions follow the scores, task by task: the j-th beside the j-th score, which
        // are the last fields in use.
        const int field = InputCount - directions + j++;
        if (field < 0 || field >= kInputFieldCount) continue;
        QLineEdit* score = Inputs[field];
        auto* choice = new QComboBox(score->parentWidget());
        choice->addItems({QStringLiteral("low"), QStringLiteral("high")});
        choice->setAccessibleName(QString::fromLatin1(input.Caption));
        choice->setToolTip(QString::fromLatin1(input.Caption) + QStringLiteral(" low or high"));
        const QRect at = score->geometry();
        const int width = choice->sizeHint().width();
        choice->setGeometry(at.left() - 6 - width, at.top(), width, at.height());
        QRect caption = Labels[field]->geometry();
        caption.setRight(std::min(caption.right(), choice->x() - 7));
        Labels[field]->setGeometry(caption);
        choice->show();
        DirectionChoices.push_back(choice);
    }
}

void TfrmTemplate::PlaceLetterLabel(QLabel* letter, int field)
{
    if (field < 1 || field > kInputFieldCount) return;
    // Between the caption and its field, as the field's symbol.
    const QRect input = Inputs[field - 1]->geometry();
    const int width = letter->sizeHint().width();
    letter->setGeometry(input.left() - 6 - width, input.top() + (input.height() - 16) / 2, width, 16);
    QRect caption = Labels[field - 1]->geometry();
    caption.setRight(std::min(caption.right(), letter->x() - 7));
    Labels[field - 1]->setGeometry(caption);
    letter->show();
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

void TfrmTemplate::LoadPreviousData()
{
    const ControlDataPaths paths = DataPaths();
    if (!paths.Load.empty()) {
        const ControlFileContent file = ReadControlFile(paths.Load);
        if (!file.Error.empty()) {
            platform_.Error("Could not read the control data from " + paths.Load + " (" + file.Error +
                            "); the worksheet starts without them.");
        } else {
            const ControlDataValues read = ReadControlValues(file.Bytes, std::min(SavedInputCount, kInputFieldCount));
            if (read.Invalid) {
                // Half a set of control data is no set: the worksheet starts empty.
                platform_.Error("Could not read the control data from " + paths.Load + " (" + kInvalidNumericInput +
                                "); the worksheet starts without them.");
            } else {
                for (std::size_t k = 0; k < read.Values.size(); ++k)
                    Inputs[k]->setText(QString::fromStdString(LoadedFieldText(read.Values[k], read.Tokens[k])));
                if (ItemGrid) {
                    UpdateGridRows();
                    LoadGridData(file.Bytes, paths.Load);
                }
            }
        }
    }
    for (int k = 0; k < kInputFieldCount; ++k) {
        const bool shown = k + 1 <= InputCount;
        Inputs[k]->setVisible(shown);
        Labels[k]->setVisible(shown);
    }
}

bool TfrmTemplate::SaveCurrentData()
{
    const std::string path = DataPaths().Save;
    // The controls' data only: the patient's values are never read back, and a file beside
    // the program is no place to leave a patient's scores in.
    std::array<std::string, kInputFieldCount> texts;
    for (int k = 0; k < SavedInputCount && k < kInputFieldCount; ++k) texts[k] = Text(Inputs[k]);
    std::string reason;
    try {
        std::error_code error;
        if (path != DataFilePath(platform_.ExecutableFolder(), mode_->Identity().DataFileName)) {
            // The user's configuration folder may not exist yet; when it cannot be made, its
            // reason is the one to give, not the write's "No such file or directory".
            std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        }
        if (error) {
            reason = error.message();
        } else {
            // Written beside the old file and renamed into place, so a failure leaves the old one.
            std::string content = ControlDataText(texts);
            if (ItemGrid) {
                std::vector<std::string> triangle;
                const int rows = static_cast<int>(gridCaptions_.size());
                if (frmMatrix && rows >= 2)
                    for (int i = 1; i < rows; ++i)
                        for (int j = 0; j < i; ++j) triangle.push_back(frmMatrix->CellText(i, j));
                std::vector<GridRowTexts> controls = GridRows();
                for (GridRowTexts& row : controls) row[kGridValueColumns - 1].clear();
                content += GridDataText(controls, triangle);
            }
            WriteFileReplacing(path, content);
            return true;
        }
    } catch (const FileOutputError& error) {
        reason = error.Reason();
    }
    platform_.Error(std::string(kControlDataNotKept) + path + " (" + reason + "); the results are computed all the same.");
    return false;
}

void TfrmTemplate::btnclearDataClick()
{
    // Four numbers are quickly typed again; a battery of tests and its correlations are not.
    if (ItemGrid) {
        const std::string question = ClearGridQuestion();
        if (!question.empty() && !platform_.ConfirmErase(question)) return;
    }
    for (QLineEdit* field : Inputs) field->clear();
    memoComments->clear();
    if (ItemGrid) {
        for (int r = 0; r < grdData->rowCount(); ++r)
            for (int c = 0; c < grdData->columnCount(); ++c)
                if (QTableWidgetItem* item = grdData->item(r, c)) item->setText(QString());
        if (frmMatrix) frmMatrix->cmdClearMatrixClick();
    }
    for (int k = 0; k < kInputFieldCount; ++k) Inputs[k]->setText(QString::fromStdString(mode_->DefaultFieldText(k)));
    if (ItemGrid) {
        DropKeptGridRows();
        UpdateGridRows();
    }
    const std::string path = DataPaths().Save;
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) std::filesystem::remove(path, error);
    txtInput1->setFocus();
}

void TfrmTemplate::cmdComputeClick()
{
    // The program's own rule, the one the command line uses too: fields in order, the first
    // rejection shown and focused.
    if (ItemGrid) {
        if (!CheckGridEntries()) return;
        // Rows that a smaller count put out of use go now: the data computed are those shown.
        DropKeptGridRows();
    } else {
        std::vector<std::string> texts;
        for (int k = 0; k < InputCount; ++k) texts.push_back(Text(Inputs[k]));
        for (const QComboBox* choice : DirectionChoices) texts.push_back(choice->currentText().toStdString());
        for (const QComboBox* choice : ChoiceLists) texts.push_back(choice->currentText().toStdString());
        const InputVerdict<> verdict = mode_->Check(texts);
        if (!verdict.Ok) {
            platform_.Warning(verdict.Message);
            if (verdict.Field <= InputCount) SelectAfterRejection(verdict.Field - 1);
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
