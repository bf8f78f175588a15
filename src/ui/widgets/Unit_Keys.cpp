#include "ui/widgets/Unit_Keys.h"

#include "ui/widgets/Unit_Component.h"
#include "ui/widgets/Unit_Message.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>

namespace {

// The message's button Enter presses: the one with the focus, else the only one.
QPushButton* MSG_Enter_Button() {
    QPushButton* only = nullptr;
    int count = 0;
    for (const auto& button : MSG_Box.Btn) {
        if (!button) continue;
        if (button->hasFocus()) return button;
        only = button;
        ++count;
    }
    // With Yes and No shown and neither focused, count is 2 and Enter picks neither.
    return count == 1 ? only : nullptr;
}

class TForm_Keys final : public QObject {
public:
    TForm_Keys(QWidget* in_Form, TForm_Esc in_Esc)
        : QObject(in_Form), FForm(in_Form), FEsc(in_Esc) {
        in_Form->installEventFilter(this);
    }

protected:
    // Keys reach the window only when the control with the focus has not used them.
    bool eventFilter(QObject* in_Watched, QEvent* in_Event) override {
        if (in_Watched != FForm || in_Event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(in_Event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods != Qt::NoModifier) return false;
        switch (key->key()) {
        case Qt::Key_Escape:
            // The list is a window of the window it stands on: Esc in either closes it.
            if (ComboCheckBox.Panel &&
                (ComboCheckBox.Panel == FForm || ComboCheckBox.Panel->parentWidget() == FForm)) {
                ComboCheckBox_Destroy();
                return true;
            }
            if (FEsc == TForm_Esc::Stays) return false;
            FForm->close();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (MSG_Box.Panel && MSG_Box.Panel->window() == FForm) {
                if (QPushButton* button = MSG_Enter_Button()) {
                    button->click();
                    return true;
                }
            }
            return false;
        default:
            return false;
        }
    }

private:
    QWidget* FForm;
    TForm_Esc FEsc;
};

} // namespace

void Form_Keys_Install(QWidget* in_Form, TForm_Esc in_Esc) {
    // The window is the filter's QObject parent and deletes it.
    new TForm_Keys(in_Form, in_Esc);
}
