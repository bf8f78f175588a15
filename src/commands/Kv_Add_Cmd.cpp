#include "commands/Kv_Add_Cmd.h"

#include "widgets/Unit_Objects.h"

TForm_CMD* Form_CMD = nullptr;

TForm_CMD::TForm_CMD(QWidget* in_Parent) : QWidget(in_Parent, Qt::Window) {
    OBJ_Setup_Form(this, QStringLiteral("Form_CMD"), QStringLiteral("Commands editor"), 377, 289);
    setWindowFlag(Qt::WindowStaysOnTopHint);
}
