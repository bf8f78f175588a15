#include "commands/Kv_Byte.h"

#include "widgets/Unit_Objects.h"

TForm_Byte* Form_Byte = nullptr;

TForm_Byte::TForm_Byte(QWidget* in_Parent) : QWidget(in_Parent, Qt::Window) {
    OBJ_Setup_Form(this, QStringLiteral("Form_Byte"), QStringLiteral("Byte content"), 420, 300);
}
