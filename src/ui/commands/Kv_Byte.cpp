/*
 * Shows the data bytes of two command channels as two columns of boxes, each with the byte in
 * hexadecimal in its title and its eight bits below. The window registers itself with Byte_View,
 * and data arrives through Byte_Refresh, which passes it on only while the window is open. The
 * boxes are built by the first data after a show and deleted on close, so a null Group means "not
 * built yet".
 */
#include "ui/commands/Kv_Byte.h"

#include "ui/app/Kv_GEN.h"
#include "ui/widgets/Unit_Component.h"
#include "ui/widgets/Unit_Objects.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TForm_Byte* Form_Byte = nullptr;

namespace {

constexpr int Byte_Column_Width = 117;
constexpr int Byte_Box_Height = 47;
constexpr int Byte_Padding = 4;

// Anything but 1 gives the second column, so the channel must be checked beforehand. The global
// Form_Byte must already point to the window.
QWidget* Column(int in_Channel) {
    return in_Channel == 1 ? Form_Byte->Layout_CH1 : Form_Byte->Layout_CH2;
}

} // namespace

TForm_Byte::TForm_Byte(QWidget* in_Parent) : QWidget(in_Parent, Qt::Window) {
    OBJ_Setup_Form(this, QStringLiteral("Form_Byte"), QStringLiteral("Byte content"),
                   Byte_Column_Width * 2 + 2 * Byte_Padding,
                   Byte_Channel_Bytes * Byte_Box_Height + 2 * Byte_Padding);
    Form_Stay_Above_GEN(this);
    Layout_Byte = OBJ_Create<QWidget>(QStringLiteral("Layout_Byte"));
    Layout_CH1 = OBJ_Create<QWidget>(QStringLiteral("Layout_CH1"));
    Layout_CH2 = OBJ_Create<QWidget>(QStringLiteral("Layout_CH2"));
    auto* columns = new QHBoxLayout(Layout_Byte);
    columns->setContentsMargins(Byte_Padding, Byte_Padding, Byte_Padding, Byte_Padding);
    columns->setSpacing(0);
    // Each column sits at its edge; boxes stack from byte 1 down to the column's bottom.
    for (QWidget* column : {Layout_CH1, Layout_CH2}) {
        column->setMinimumWidth(Byte_Column_Width);
        auto* boxes = new QVBoxLayout(column);
        boxes->setSpacing(0);
        boxes->addStretch(1);
        columns->addWidget(column, 1);
    }
    // Two pixels on each inner side make a gap of four between the columns.
    Layout_CH1->layout()->setContentsMargins(0, 0, 2, 0);
    Layout_CH2->layout()->setContentsMargins(2, 0, 0, 0);
    OBJ_Create_Form_Scroll(this, Layout_Byte);
    // Registered last, when the columns that a refresh fills exist.
    Byte_View.Set(this);
}

TForm_Byte::~TForm_Byte() {
    // Withdrawn here so that Byte_View does not keep a pointer to a deleted window.
    Byte_View.Clear(this);
}

void TForm_Byte::BYTE_Show_Data(int in_CMD, const std::array<std::uint8_t, 9>& in_Bytes) {
    // Index 0 of Byte_Box is unused, so channel 0 is refused along with those above 2.
    if (in_CMD < 1 || in_CMD > Byte_Channel_Num) return;
    for (int b = 1; b <= Byte_Channel_Bytes; ++b) {
        Byte_Box_Record& box = Byte_Box[in_CMD][b];
        if (!box.Group) {
            box.Group =
                OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_Byte_%1_%2").arg(in_CMD).arg(b));
            box.Group->setFixedHeight(Byte_Box_Height);
            auto* row = new QHBoxLayout(box.Group);
            // The title already takes the top of the box.
            row->setContentsMargins(8, 0, 8, 2);
            row->setSpacing(0);
            // The most significant bit at the left, as the byte is read in hexadecimal.
            for (int k = 7; k >= 0; --k) {
                QLabel* bit = OBJ_Create_Centred_Label(
                    QStringLiteral("Label_Byte_%1_%2_Bit_%3").arg(in_CMD).arg(b).arg(k));
                Set_Font_Size(bit, 18);
                bit->setMinimumWidth(12);
                box.Bits[static_cast<std::size_t>(k)] = bit;
                row->addWidget(bit, 1);
            }
            auto* boxes = static_cast<QVBoxLayout*>(Column(in_CMD)->layout());
            boxes->addWidget(box.Group);
        }
        // The value 0x0A for byte 3 of channel 1 gives the title "CH 1 byte 3 [0A]" and the bits
        // 00001010.
        const std::uint8_t value = in_Bytes[static_cast<std::size_t>(b)];
        box.Group->setTitle(QStringLiteral("CH %1 byte %2 [%3]")
                                .arg(in_CMD)
                                .arg(b)
                                .arg(QString::number(value, 16).toUpper().rightJustified(2, u'0')));
        for (int k = 0; k < 8; ++k)
            box.Bits[static_cast<std::size_t>(k)]->setText((value >> k) & 1 ? QStringLiteral("1")
                                                                            : QStringLiteral("0"));
    }
}

void TForm_Byte::Byte_Refresh(int in_Slot, const std::array<std::uint8_t, 9>& in_Data) {
    // Without this test, data arriving after a close would build the boxes again in a hidden
    // window.
    if (Form_Byte_Flag) BYTE_Show_Data(in_Slot, in_Data);
}

void TForm_Byte::showEvent(QShowEvent* in_Event) {
    QWidget::showEvent(in_Event);
    Form_Centre_On_GEN(this);
    Form_Byte_Flag = true;
}

void TForm_Byte::closeEvent(QCloseEvent* in_Event) {
    QWidget::closeEvent(in_Event);
    Form_Byte_Flag = false;
    // Freed on close, so that the next show builds them anew.
    for (auto& channel : Byte_Box)
        for (Byte_Box_Record& box : channel) {
            // Deleting the group also takes it out of the column's layout. The record must then be
            // cleared, because BYTE_Show_Data would otherwise use the dead pointers.
            delete box.Group; // with its bit labels
            box = {};
        }
}

void BYTE_Show() {
    if (!Form_Byte) return;
    OBJ_Show_Form(Form_Byte);
}
