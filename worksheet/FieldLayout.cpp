/*
 * Places the worksheet's fields and their companions by pixel arithmetic on the geometry the
 * widgets have at the time of the call. SizeInputs therefore has to come before the functions that
 * place something beside a field. PlaceOfferedValues moves a field inside a list, after which the
 * field's geometry is relative to that list, so whatever measures from the same field must run
 * earlier. Captions are shortened from the right and keep their left edge.
 */
#include "worksheet/FieldLayout.h"

#include <algorithm>
#include <string>
#include <string_view>

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace tarnwick {

void SizeInputs(const FieldColumn& column, int panelWidth)
{
    // Wide enough for six characters of the widest kind the fields accept, in the font the
    // fields use, with the field's frame and inner margins; the right edges stay where they are.
    const QFontMetrics metrics(column.Inputs[0]->font());
    int widest = 0;
    for (const char c : std::string_view("0123456789-.")) widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(c)));
    QStyleOptionFrame option;
    option.initFrom(column.Inputs[0]);
    // A trial width: the style's contents rectangle is subtracted from it below, which leaves just
    // the frame. Contents 94 wide give a frame of 6, plus the text margins.
    option.rect = QRect(0, 0, 100, column.Inputs[0]->height());
    option.lineWidth = column.Inputs[0]->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, column.Inputs[0]);
    const QRect contents = column.Inputs[0]->style()->subElementRect(QStyle::SE_LineEditContents, &option, column.Inputs[0]);
    const QMargins margins = column.Inputs[0]->textMargins();
    const int frame = option.rect.width() - contents.width() + margins.left() + margins.right();
    // With a widest character of 8 pixels and a frame of 6, six characters need 48 + 6 + 5 = 59.
    const int needed = kMaxInputLength * widest + frame + 2 * 2 + 1; // the line edit's own margin of 2, the caret
    for (int k = 0; k < kInputFieldCount; ++k) {
        QRect r = column.Inputs[k]->geometry();
        if (r.width() >= needed) continue;
        // The extra width goes to the right as far as 8 pixels short of the panel's edge, and the
        // left edge moves for what is still lacking. A field at 200, 49 wide and needing 59, stays
        // at 200 in a panel of 300, but starts at 194 in a panel of 260.
        const int right = std::min(r.right() + (needed - r.width()), panelWidth - 8);
        r.setRight(right);
        // QRect::right() is the last pixel inside the rectangle, hence the 1 here.
        r.setLeft(right - needed + 1);
        column.Inputs[k]->setGeometry(r);
        QRect label = column.Labels[k]->geometry();
        if (label.right() > r.left() - 7) {
            label.setRight(r.left() - 7);
            column.Labels[k]->setGeometry(label);
        }
    }
}

void PlaceLetterLabel(const FieldColumn& column, QLabel* letter, int field)
{
    if (field < 1 || field > kInputFieldCount) return;
    // Between the caption and its field, as the field's symbol.
    const QRect input = column.Inputs[field - 1]->geometry();
    const int width = letter->sizeHint().width();
    // Leaves 6 pixels free before the field and centres the 16-pixel letter on it: in a field 24
    // high it starts 4 down.
    letter->setGeometry(input.left() - 6 - width, input.top() + (input.height() - 16) / 2, width, 16);
    QRect caption = column.Labels[field - 1]->geometry();
    // The minimum keeps a caption that already ends earlier from being stretched.
    caption.setRight(std::min(caption.right(), letter->x() - 7));
    column.Labels[field - 1]->setGeometry(caption);
    letter->show();
}

std::vector<QComboBox*> PlaceDirectionChoices(const FieldColumn& column, const WorksheetMode& mode)
{
    std::vector<QComboBox*> choices;
    int directions = 0;
    // The comparison adds 1 for each direction input and 0 for the others.
    for (const InputDescription& input : mode.Method().Inputs) directions += input.Rule == InputRule::Direction;
    int j = 0;
    for (const InputDescription& input : mode.Method().Inputs) {
        if (input.Rule != InputRule::Direction) continue;
        // The directions follow the scores, task by task: the j-th beside the j-th score, which
        // are the last fields in use.
        const int field = mode.InputCount() - directions + j++;
        // With 6 fields in use and 2 directions, the choices go beside indexes 4 and 5. A
        // direction without a field gets no choice, yet has already used up its place in the
        // count.
        if (field < 0 || field >= kInputFieldCount) continue;
        QLineEdit* score = column.Inputs[field];
        // Shares the field's parent, so the field's geometry can be used for it unchanged.
        auto* choice = new QComboBox(score->parentWidget());
        choice->addItems({QStringLiteral("low"), QStringLiteral("high")});
        choice->setAccessibleName(QString::fromLatin1(input.Caption));
        choice->setToolTip(QString::fromLatin1(input.Caption) + QStringLiteral(" low or high"));
        const QRect at = score->geometry();
        const int width = choice->sizeHint().width();
        choice->setGeometry(at.left() - 6 - width, at.top(), width, at.height());
        QRect caption = column.Labels[field]->geometry();
        caption.setRight(std::min(caption.right(), choice->x() - 7));
        column.Labels[field]->setGeometry(caption);
        choice->show();
        choices.push_back(choice);
    }
    return choices;
}

std::vector<QComboBox*> PlaceOfferedValues(const FieldColumn& column, const WorksheetMode& mode)
{
    std::vector<QComboBox*> lists;
    for (int k = 0; k < mode.InputCount(); ++k) {
        const std::vector<std::string> offered = mode.OfferedValues(k);
        if (offered.empty()) continue;
        // The field itself is the list's text, so typing, pasting and dropping keep its rules.
        QLineEdit* field = column.Inputs[k];
        // Read before setLineEdit, which makes the field a child of the list and changes what its
        // geometry is relative to.
        const QRect at = field->geometry();
        auto* list = new QComboBox(field->parentWidget());
        list->setObjectName(QStringLiteral("lstOffered%1").arg(k + 1));
        list->setEditable(true);
        // Otherwise pressing Enter would add the typed text to the offered values.
        list->setInsertPolicy(QComboBox::NoInsert);
        // The list owns the field from here on, so deleting the list deletes the field too.
        list->setLineEdit(field);
        // The default completer would finish typed text from the items, turning a 2 into an
        // offered 20.
        list->setCompleter(nullptr);
        for (const std::string& value : offered) list->addItem(QString::fromStdString(value));
        // Adding the first item selects it and writes it into the field, so both are reset here.
        // This also wipes text that stood there before, so kept data must be loaded afterwards.
        list->setCurrentIndex(-1);
        field->clear();
        const int width = at.width() + 28;
        // Grows to the left only: a field from 200 to 259 gets a list 88 wide from 172 to 259.
        list->setGeometry(at.right() + 1 - width, at.top(), width, at.height());
        QRect caption = column.Labels[k]->geometry();
        caption.setRight(std::min(caption.right(), list->x() - 7));
        column.Labels[k]->setGeometry(caption);
        list->setAccessibleName(column.Labels[k]->text());
        list->show();
        lists.push_back(list);
    }
    return lists;
}

ChoiceRows PlaceChoiceLists(const FieldColumn& column, const WorksheetMode& mode, QWidget* panel)
{
    ChoiceRows rows;
    // Three fields in use put the first list at 24 + 40 * 3 = 144 and the next at 184.
    // GridWiring::EnableItemGrid uses the same 24 and 40 to find the space below, so change them
    // together.
    int row = mode.InputCount();
    for (const WorksheetMode::ChoiceList& choice : mode.ChoiceLists()) {
        // On the next line of the fields, caption and list where a field and its label stand.
        const int top = 24 + 40 * row++;
        auto* label = new QLabel(QString::fromLatin1(choice.Caption), panel);
        // Numbered from 1; the list is appended at the end of the loop, so label and list get the
        // same number.
        label->setObjectName(QStringLiteral("lblChoice%1").arg(rows.Lists.size() + 1));
        auto* list = new QComboBox(panel);
        list->setObjectName(QStringLiteral("lstChoice%1").arg(rows.Lists.size() + 1));
        for (const std::string& item : choice.Items) list->addItem(QString::fromStdString(item));
        const QRect field = column.Inputs[0]->geometry();
        // Long items may widen the list to the left, but it is never narrower than a field and its
        // right edge lines up with the first one's.
        const int width = std::max(list->sizeHint().width(), field.width());
        list->setGeometry(field.right() + 1 - width, top, width, field.height());
        label->setGeometry(column.Labels[0]->x(), top + 4, list->x() - 7 - column.Labels[0]->x(), 16);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(list);
        list->setAccessibleName(label->text());
        label->show();
        list->show();
        rows.Labels.push_back(label);
        rows.Lists.push_back(list);
    }
    return rows;
}

} // namespace tarnwick
