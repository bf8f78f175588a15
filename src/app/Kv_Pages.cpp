#include "app/Kv_Pages.h"

#include "app/Kv_GEN.h"
#include "commands/Kv_CAN.h"
#include "config/Kv_SCN_Command.h"

#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>

// Qt layouts keep the docking of the design; what is left is what depends on sizes.
void Create_Pages() {
    TForm_GEN* f = Form_GEN;
    if (!f) return;
    if (!Form_GEN_Show) f->Button_Port->hide();
    f->ProgressBar_CAN_Bus_Status->setMaximum(BUS_Scanning_Num);
    // The transfer bar takes the caption's place; a resize hides it until the next transfer.
    f->ProgressBar_LDR->setGeometry(f->Label_ECU_Caption->geometry().left(),
                                    f->ProgressBar_ECU->geometry().top(),
                                    f->Label_ECU_Caption->width(), f->Label_ECU_Caption->height());
    f->ProgressBar_LDR->hide();
    CAN_Resize_Data(f->VertScrollBox_CAN_Data->viewport()->height());
}
