#pragma once
// The worksheet's notes (memoComments): one line high, taller while it holds more than one
// line and has the focus, at most kNotesMaxLength characters; its lines head the report.
#include <string>
#include <vector>

#include <QPlainTextEdit>

namespace tarnwick {

inline constexpr int kNotesMaxLength = 250;
inline constexpr int kNotesHeight = 25;
inline constexpr int kNotesOpenHeight = 70;

class NotesArea : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit NotesArea(QWidget* parent);

    // The notes as the area shows them: one line per displayed line (a wrapped line gives one
    // per piece), a last empty line not counted.
    std::vector<std::string> Lines() const;

    void memoCommentsEnter();
    void memoCommentsExit();
    void memoCommentsKeyUp(int key);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void LimitLength(int position, int added);
};

} // namespace tarnwick
