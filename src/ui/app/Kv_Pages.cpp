#include "ui/app/Kv_Pages.h"

#include "config/Kv_SCN_Command.h"
#include "ui/app/Kv_GEN.h"
#include "ui/commands/Kv_CAN.h"
#include "ui/widgets/Unit_Component.h"

#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>

// Qt layouts keep the docking of the design; what is left is what depends on sizes.
void Create_Pages() {
    TForm_GEN* f = Form_GEN;
    if (!f) return;
    if (!Form_GEN_Show) f->Button_Port->hide();
    f->ProgressBar_CAN_Bus_Status->setMaximum(BUS_Scanning_Num);
    // The right-hand column gives way in proportion below the design width, never below
    // what its contents need; the live panel takes the rest.
    const int wanted =
        std::min(SET_Column_Width, f->width() * SET_Column_Width / Form_GEN_Design_Width);
    const int needed = f->VertScrollBox_SET->widget()->minimumSizeHint().width() +
                       f->VertScrollBox_SET->verticalScrollBar()->sizeHint().width();
    f->VertScrollBox_SET->setFixedWidth(std::max(wanted, needed));
    // Arrange now, outside in, so that the live panel below is sized from the new widths.
    f->layout()->activate();
    f->Layout_GEN->layout()->activate();
    // A resize hides the transfer's bar until the next transfer.
    f->Place_LDR_Bar();
    f->ProgressBar_LDR->hide();
    CAN_Resize_Data(f->VertScrollBox_CAN_Data->viewport()->height());
    // An open pick list takes the new size, with nothing picked.
    if (ComboCheckBox.Num != 0) ComboCheckBox_Create(ComboCheckBox.Num, 0);
}
