/*
 * Creates the worksheet's widgets at fixed pixel positions and reads back what the user entered.
 * Creation order matters, because siblings made later lie above earlier ones and a panel must
 * exist before its children. The fields are reachable both by name and through the Inputs and
 * Labels arrays, which the readers at the end use.
 */
#include "worksheet/WorksheetControls.h"

#include <iterator>

#include <QButtonGroup>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/FormControls.h"
#include "worksheet/FieldLayout.h"
#include "worksheet/ItemGridTable.h"
#include "worksheet/NotesArea.h"

namespace tarnwick {

namespace {

// The parent owns the label and its geometry is relative to that parent, as for the other helpers
// here.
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
    // Works on a copy, so the bold font has no effect until it is set back.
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

void WorksheetControls::CreateWorksheetControls(QWidget* client, platform::Platform& platform)
{
    QFont courier(QStringLiteral("Courier New"));
    // Where Courier New is not installed, the hint asks for another typewriter face.
    courier.setStyleHint(QFont::TypeWriter);
    courier.setPixelSize(12);

    DescripFld = new QPlainTextEdit(client);
    DescripFld->setObjectName(QStringLiteral("DescripFld"));
    DescripFld->setAccessibleName(QStringLiteral("Description"));
    DescripFld->setGeometry(12, 7, 768, 94);
    DescripFld->setReadOnly(true);
    // Keeps the read-only text out of the tab order and stops a click from taking the focus.
    DescripFld->setFocusPolicy(Qt::NoFocus);
    DescripFld->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DescripFld->setBackgroundRole(QPalette::Button);
    QPalette face = DescripFld->palette();
    // A text edit paints its background in the Base colour, so Base takes the button colour to
    // blend in with the form.
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    DescripFld->setPalette(face);
    EndTextDragsCleanly(DescripFld);

    Panel3 = MakePanel(client, "Panel3", {12, 106, 768, 33}, QFrame::Raised);
    lblComments = MakeLabel(Panel3, "lblComments", {6, 8, 94, 16});
    lblComments->setText(QStringLiteral("User's Notes:"));
    QFont bold = lblComments->font();
    bold.setBold(true);
    lblComments->setFont(bold);
    // The notes field starts 100 pixels into the panel: the caption must fit before it.
    for (int size = 13; size > 9 && QFontMetrics(bold).horizontalAdvance(lblComments->text()) > 92; --size) {
        // A caption too wide at 13 pixels is set to 12 and measured again; the last pass, with
        // size 10, sets 9, the smallest size used. The limit of 92 leaves 2 pixels free, as the
        // label starts at 6.
        bold.setPixelSize(size - 1);
        lblComments->setFont(bold);
    }

    Panel1 = MakePanel(client, "Panel1", {12, 143, 768, 346}, QFrame::Raised);

    // A child of the client, not of Panel3, which would clip it to 33 pixels when it grows. Hence
    // x is 112: the panel's 12 plus 100.
    memoComments = new NotesArea(client);
    memoComments->setAccessibleName(lblComments->text());
    memoComments->setGeometry(112, 110, 666, kNotesHeight);
    memoComments->setFont(courier);

    RadioGroup1 = new QGroupBox(QStringLiteral("Reqired 95% limits..."), Panel1);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setAccessibleName(RadioGroup1->title());
    RadioGroup1->setGeometry(16, 24, 185, 105);
    // The group owns no buttons; it keeps one of them checked at a time and gives each the id that
    // RadioGroup1ItemIndex returns.
    RadioGroup1Items = new QButtonGroup(client);
    const char* items[] = {"two-sided", "one-sided lower", "one-sided upper"};
    for (int i = 0; i < 3; ++i) {
        auto* item = new QRadioButton(QString::fromLatin1(items[i]), RadioGroup1);
        item->setObjectName(QStringLiteral("RadioGroup1Item%1").arg(i));
        item->setAccessibleName(item->text());
        item->setGeometry(10, 24 + 24 * i, 165, 20);
        RadioGroup1Items->addButton(item, i);
    }
    // Without a first choice checkedId() would be -1; an exclusive group then always keeps one
    // checked.
    RadioGroup1Items->button(0)->setChecked(true);

    const char* labelNames[] = {"Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "Label8"};
    const char* inputNames[] = {"txtInput1", "txtInput2", "txtInput3", "txtInput4",
                                "txtInput5", "txtInput6", "txtInput7", "txtinput8"};
    // Each caption ends 7 pixels before its field: 280 + 409 and 194 + 495 give 689 against 696,
    // and 106 + 495 gives 601 against 608. Captions sit 4 pixels lower than the fields, which
    // centres 16 pixels of height on 24.
    const QRect labelRects[] = {{280, 28, 409, 16},  {280, 68, 409, 16},  {280, 108, 409, 16}, {280, 148, 409, 16},
                                {194, 188, 495, 16}, {194, 228, 495, 16}, {106, 268, 495, 16}, {106, 308, 495, 16}};
    const QRect inputRects[] = {{696, 24, 56, 24},  {696, 64, 56, 24},  {696, 104, 56, 24}, {696, 144, 56, 24},
                                {696, 184, 56, 24}, {696, 224, 56, 24}, {608, 264, 56, 24}, {608, 304, 56, 24}};
    // All four tables above hold eight entries, so a larger kInputFieldCount needs more entries in
    // each of them.
    for (int k = 0; k < kInputFieldCount; ++k) {
        Labels[k] = MakeLabel(Panel1, labelNames[k], labelRects[k]);
        Labels[k]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Inputs[k] = MakeInput(Panel1, inputNames[k], inputRects[k]);
        // An & in the caption then makes Alt with that letter focus the field.
        Labels[k]->setBuddy(Inputs[k]);
    }
    SizeInputs({Inputs, Labels}, Panel1->width());
    // Second names for the same widgets, not copies; an array entry replaced later would leave its
    // name pointing at the old one.
    Label1 = Labels[0], Label2 = Labels[1], Label3 = Labels[2], Label4 = Labels[3];
    Label5 = Labels[4], Label6 = Labels[5], Label7 = Labels[6], Label8 = Labels[7];
    txtInput1 = Inputs[0], txtInput2 = Inputs[1], txtInput3 = Inputs[2], txtInput4 = Inputs[3];
    txtInput5 = Inputs[4], txtInput6 = Inputs[5], txtInput7 = Inputs[6], txtinput8 = Inputs[7];

    // The item grid and the correlation-matrix help, switched off in this program.
    grdData = new ItemGridTable(platform, Panel1);
    grdData->setObjectName(QStringLiteral("grdData"));
    grdData->setAccessibleName(QStringLiteral("Items"));
    grdData->setGeometry(280, 180, 409, 150);
    lblGridColumnsTitle = MakeLabel(Panel1, "lblGridColumnsTitle", {280, 150, 200, 16});
    // Addresses of the members, so that the loop can fill them by index. The captions start at
    // 330, 390 and so on to 630, the last ending at 686, just inside the grid's right edge at 689.
    // Each temporary name lives until MakeLabel has copied it.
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
    // Has Panel1's rectangle and is made after it, so it covers the fields while it is shown.
    pnlHelp = MakePanel(client, "pnlHelp", {12, 143, 768, 346}, QFrame::Raised);
    cmdReturn = MakeButton(pnlHelp, "cmdReturn", "Close Help", {300, 300, 161, 37});

    pan1 = MakePanel(client, "pan1", {12, 500, 768, 49}, QFrame::Sunken);
    // The buttons are the client's children, not pan1's, and show above it because they are made
    // later. They are centred in its height: 6 + 37 + 6 = 49.
    cmdCompute = MakeButton(client, "cmdCompute", "&Compute", {28, 506, 165, 37});
    cmdCompute->setDefault(true); // Enter in an input field computes
    btnclearData = MakeButton(client, "btnclearData", "C&lear Data ", {220, 506, 161, 37});
    ExitBtn = MakeButton(client, "ExitBtn", "E&xit", {603, 506, 161, 37});

    memoComments->raise(); // over Panel1 when it grows

    // setTabOrder links only two widgets at a time, so the pairs must be given in sequence: 15
    // widgets make 14 calls. The grid and the help buttons are not in this chain.
    QWidget* order[] = {txtInput1, txtInput2, txtInput3, txtInput4, txtInput5, txtInput6, txtInput7, txtinput8,
                        RadioGroup1Items->button(0), RadioGroup1Items->button(1), RadioGroup1Items->button(2),
                        memoComments, cmdCompute, btnclearData, ExitBtn};
    for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);}

int WorksheetControls::RadioGroup1ItemIndex() const { return RadioGroup1Items->checkedId(); }

std::vector<std::string> WorksheetControls::NotesLines() const { return memoComments->Lines(); }

std::vector<std::string> WorksheetControls::FieldTexts(int count) const
{
    std::vector<std::string> texts;
    // A count above the eight fields is cut to eight, and zero gives an empty list. The texts are
    // passed on as typed, blanks included.
    for (int k = 0; k < count && k < kInputFieldCount; ++k) texts.push_back(Inputs[k]->text().toStdString());
    return texts;
}

// OfferedLists is left out because those lists' values are already the texts of their fields. A
// list with nothing selected gives an empty string, so positions do not shift.
std::vector<std::string> WorksheetControls::ChoiceTexts() const
{
    std::vector<std::string> texts;
    for (const QComboBox* choice : DirectionChoices) texts.push_back(choice->currentText().toStdString());
    for (const QComboBox* choice : ChoiceLists) texts.push_back(choice->currentText().toStdString());
    return texts;
}

void SelectRejectedField(QLineEdit* field)
{
    // The focus alone is not enough: setFocus() does not select the text as tabbing into the field
    // does.
    field->setFocus();
    field->selectAll();
}

} // namespace tarnwick
