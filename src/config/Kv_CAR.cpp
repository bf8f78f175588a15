#include "config/Kv_CAR.h"

#include "widgets/Unit_Message.h"
#include "widgets/Unit_Objects.h"

TForm_CAR* Form_CAR = nullptr;

TForm_CAR::TForm_CAR(QWidget* in_Parent) : QWidget(in_Parent, Qt::Window) {
    OBJ_Setup_Form(this, QStringLiteral("Form_CAR"),
                   QStringLiteral("Vehicle, Owner and configuration data"), 538, 472);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    MSG_Set_Window(MSG_Parent_CAR, this);
}
