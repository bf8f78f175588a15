/*
 * Builds a window holding one list filled with the numbers 1 to 10 as text. The layout on the
 * window takes the list in and so makes it the window's child.
 */
#include "ui/config/Kv_DTB.h"

#include "ui/widgets/Unit_Objects.h"

#include <QListWidget>
#include <QVBoxLayout>

TForm_DTB* Form_DTB = nullptr;

TForm_DTB::TForm_DTB(QWidget* in_Parent) : QWidget(in_Parent, Qt::Window) {
    OBJ_Setup_Form(this, QStringLiteral("Form_DTB"), QStringLiteral("Configuration database"), 640,
                   480);
    ListView1 = OBJ_Create<QListWidget>(QStringLiteral("ListView1"));
    OBJ_Set_Name(ListView1, QStringLiteral("Configurations"));
    for (int i = 1; i <= 10; ++i)
        ListView1->addItem(QString::number(i));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListView1);
}
