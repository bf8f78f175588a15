#include "commands/Kv_LSN.h"

#include "widgets/Unit_Objects.h"

TForm_LSN* Form_LSN = nullptr;

TForm_LSN::TForm_LSN(QWidget* in_Parent) : QWidget(in_Parent, Qt::Window) {
    OBJ_Setup_Form(this, QStringLiteral("Form_LSN"), QStringLiteral("Listen commands"), 324, 480);
}
