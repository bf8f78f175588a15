#include "ui/commands/Kv_CAN.h"

#include "ui/app/Kv_GEN.h"
#include "ui/widgets/Unit_Component.h"
#include "ui/widgets/Unit_Objects.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

std::array<OBD_Scan_Record, Max_CAN_Num_Boxes + 1> OBD_Scan{};

void Kv_CAN_Reset() {
    OBD_Scan = {};
}

namespace {

// Space kept from the box's left edge to the check box (x 8), and from the check box to the value.
constexpr int Filter_Left = 8;
constexpr int Filter_Top = 12;
constexpr int Filter_Gap = 2;
// The group box's frame, inside which the value's margins count.
constexpr int Group_Frame = 2;

// The value's margins in its box: clear of the check box and its mirror.
QMargins Value_Margins(const OBD_Scan_Record& in_Box) {
    const int side = in_Box.Value_Inset - Group_Frame;
    return QMargins(side, 0, side, 0);
}

} // namespace

void CAN_Create_Data(QWidget* in_Parent) {
    auto* column = new QVBoxLayout(in_Parent);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int n = 1; n <= Max_CAN_Num_Boxes; ++n) {
        OBD_Scan_Record& box = OBD_Scan[n];
        box.Filter = OBJ_Create<QCheckBox>(QStringLiteral("CheckBox_CAN_Filter_%1").arg(n));
        box.Filter->ensurePolished();
        const int side = box.Filter->sizeHint().height();
        // The value and the title keep clear of the check box on both sides, so they stay
        // centred and never move when the check boxes appear.
        box.Value_Inset = Filter_Left + side + Filter_Gap;
        box.Group = OBJ_Create<TGroupBox_Elided>(QStringLiteral("GroupBox_CAN_Data_%1").arg(n),
                                                 QStringLiteral("Data %1").arg(n), box.Value_Inset);
        box.Group->setProperty("Tag", n);
        box.Group->setFixedHeight(30);
        box.Data = OBJ_Create<TValue_Label>(QStringLiteral("Label_CAN_Data_%1").arg(n),
                                            QString::number(n));
        box.Data->setAlignment(Qt::AlignCenter);
        // The box decides the label's size; the font follows it, never the other way round.
        Set_Font_Size(box.Data, 30);
        OBJ_Keep_In_Box(box.Data, box.Group, Value_Margins(box));
        box.Filter->setParent(box.Group);
        box.Filter->setProperty("Tag", n);
        box.Filter->setGeometry(Filter_Left, Filter_Top, side, side);
        box.Filter->setCursor(Qt::PointingHandCursor);
        box.Filter->setToolTip(QStringLiteral("Full filter"));
        box.Filter->hide();
        column->addWidget(box.Group);
    }
    column->addStretch(1);
}

void CAN_Resize_Data(int in_Height) {
    const int h = in_Height / Max_CAN_Num_Boxes;
    for (int n = 1; n <= Max_CAN_Num_Boxes; ++n)
        if (OBD_Scan[n].Group) OBD_Scan[n].Group->setFixedHeight(h);
    // Place the boxes now, so that their sizes below are the new ones.
    if (OBD_Scan[1].Group && OBD_Scan[1].Group->parentWidget())
        if (QLayout* column = OBD_Scan[1].Group->parentWidget()->layout()) column->activate();
    for (int n = 1; n <= Max_CAN_Num_Boxes; ++n) {
        OBD_Scan_Record& box = OBD_Scan[n];
        if (!box.Group) continue;
        const QRect space = box.Group->contentsRect().marginsRemoved(Value_Margins(box));
        Set_Font_Size(box.Data, GetFontSizeByTextWidthHeight(space.width(), space.height(),
                                                             QStringLiteral("80000")));
    }
}

void CAN_Filter_Data(bool in_Access) {
    for (int n = 1; n <= Max_CAN_Num_Boxes; ++n)
        if (OBD_Scan[n].Filter) OBD_Scan[n].Filter->setChecked(in_Access);
}
