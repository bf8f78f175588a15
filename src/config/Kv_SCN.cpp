#include "config/Kv_SCN.h"

#include "app/Kv_GEN.h"
#include "widgets/Unit_Message.h"
#include "widgets/Unit_Objects.h"

#include <QCloseEvent>
#include <QToolButton>

TForm_SCN* Form_SCN = nullptr;

TForm_SCN::TForm_SCN(QWidget* in_Parent) : QWidget(in_Parent, Qt::Window) {
    OBJ_Setup_Form(this, QStringLiteral("Form_SCN"), QStringLiteral("Scanning"), 611, 553);
    MSG_Set_Window(MSG_Parent_SCN, this);
}

void TForm_SCN::closeEvent(QCloseEvent* in_Event) {
    QWidget::closeEvent(in_Event);
    // The main window's button stays pressed exactly while this window is open.
    if (Form_GEN) {
        const QSignalBlocker block(Form_GEN->Button_Config);
        Form_GEN->Button_Config->setChecked(false);
    }
}
