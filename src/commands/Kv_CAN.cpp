#include "commands/Kv_CAN.h"

#include "app/Kv_GEN.h"
#include "widgets/Unit_Component.h"
#include "widgets/Unit_Objects.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

std::array<OBD_Scan_Record, Max_CAN_Num_Boxes + 1> OBD_Scan{};

void Kv_CAN_Reset() {
    OBD_Scan = {};
}

void CAN_Create_Data(QWidget* in_Parent) {
    auto* column = new QVBoxLayout(in_Parent);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int n = 1; n <= Max_CAN_Num_Boxes; ++n) {
        OBD_Scan_Record& box = OBD_Scan[n];
        box.Group = OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_CAN_Data_%1").arg(n),
                                          QStringLiteral("Data %1").arg(n));
        box.Group->setProperty("Tag", n);
        box.Group->setFixedHeight(30);
        box.Data =
            OBJ_Create<QLabel>(QStringLiteral("Label_CAN_Data_%1").arg(n), QString::number(n));
        box.Data->setAlignment(Qt::AlignCenter);
        Set_Font_Size(box.Data, 30);
        auto* inner = new QVBoxLayout(box.Group);
        inner->setContentsMargins(8, 10, 8, 8);
        inner->addWidget(box.Data);
        box.Filter =
            OBJ_Create<QCheckBox>(QStringLiteral("CheckBox_CAN_Filter_%1").arg(n), box.Group);
        box.Filter->setProperty("Tag", n);
        box.Filter->move(8, 12);
        box.Filter->setCursor(Qt::PointingHandCursor);
        box.Filter->setToolTip(QStringLiteral("Full filter"));
        box.Filter->hide();
        column->addWidget(box.Group);
    }
    column->addStretch(1);
}

void CAN_Resize_Data(int in_Height) {
    const int h = in_Height / Max_CAN_Num_Boxes;
    for (int n = 1; n <= Max_CAN_Num_Boxes; ++n) {
        OBD_Scan_Record& box = OBD_Scan[n];
        if (!box.Group) continue;
        box.Group->setFixedHeight(h);
        Set_Font_Size(box.Data, GetFontSizeByTextWidthHeight(box.Group->width(), h - 10,
                                                             QStringLiteral("80000")));
    }
}

void CAN_Filter_Data(bool in_Access) {
    for (int n = 1; n <= Max_CAN_Num_Boxes; ++n)
        if (OBD_Scan[n].Filter) OBD_Scan[n].Filter->setChecked(in_Access);
}
