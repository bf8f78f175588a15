#include "ui/app/Kv_Start.h"

#include "app/Kv_LNG.h"
#include "app/Kv_Paths.h"
#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "config/Kv_CFG.h"
#include "link/Kv_ECU.h"
#include "link/Kv_SCR_Answer.h"
#include "link/Kv_SCR_Command.h"
#include "loader/Kv_LDR.h"
#include "ui/app/Kv_GEN.h"
#include "ui/app/Kv_Pages.h"
#include "ui/commands/Kv_Add_Cmd.h"
#include "ui/commands/Kv_Byte.h"
#include "ui/commands/Kv_DBC_Import.h"
#include "ui/commands/Kv_DSP.h"
#include "ui/commands/Kv_LSN.h"
#include "ui/config/Kv_CAR.h"
#include "ui/config/Kv_DTB.h"
#include "ui/config/Kv_SCN.h"
#include "ui/link/Kv_Port.h"
#include "ui/widgets/Unit_Colors.h"
#include "ui/widgets/Unit_Component.h"
#include "ui/widgets/Unit_Message.h"
#include "util/Unit_Timers.h"

#include <QStringList>

QString Create_Application(const QString& in_Exe_Dir, const QString& in_Documents_Dir) {
    KV.Application_Name = QStringLiteral("KV-R4");
    if (in_Exe_Dir.isEmpty())
        Set_Application_Paths();
    else
        Set_Application_Paths(in_Exe_Dir, in_Documents_Dir);
    if (QString taken = Lock_User_Folder(); !taken.isEmpty()) return taken;
    Create_Settings();
    LNG_Load_Window_Texts();
    Default_Colors_Box();
    Copy_Default_Command_Files();
    CFG_Set_Data(CFG_Default_Number);
    return {};
}

void Create_Application_Timers(TTimer_Clock& in_Clock) {
    Create_Timers(in_Clock);
    ECU_Set_Timers();
    LDR_Install_Steps();
    Timer_Event_Set_Action(Timer_Event_Number_Show, Show_Application);
    Timer_Event_Set_Action(Timer_Event_Number_MSG_Destroy, MSG_Destroy);
    Timer_Event_Set_Action(Timer_Event_Number_CMP_Destroy, ComboCheckBox_Close);
    Timer_Event_Set_Arg_Action(Timer_Event_Number_DSP_Destroy, DSP_Destroy_Box);
    Create_Message_Actions();
}

void Create_Message_Actions() {
    MSG_Set_Action(MSG_Num_DisConnect_ECU, MSG_Btn_OK, [] {
        ECU_DisConnect();
        Timers.Timer_MSG->Stop(); // the countdown stops where it was
    });
    MSG_Set_Action(MSG_Num_ResConnect_ECU, MSG_Btn_No, ECU_DisConnect);
    MSG_Set_Action(MSG_Num_Old_Version, MSG_Countdown_End, [] { KV.Program_Close = true; });
    MSG_Set_Action(MSG_Num_LDR_Restart, MSG_Btn_Yes, LDR_Restart_Yes);
    MSG_Set_Action(MSG_Num_LDR_Restart, MSG_Btn_No, LDR_Restart_No);
    MSG_Set_Action(MSG_Num_Restore_Table, MSG_Btn_Yes, [] {
        if (const QString error = CMD_Restore_Default_File(); !error.isEmpty())
            MSG_Create(MSG_Parent_GEN, MSG_Num_Cannot_Save_File, error, MSG_Color_Error);
        // The slots find their commands in the table again as the device's configuration
        // names them.
        else if (KV.Device_Connect)
            Set_SCR_Event_Command(Event_Get_CFG);
    });
}

void Create_Main_Form() {
    if (!Form_GEN) Form_GEN = new TForm_GEN;
    if (Settings.SCN_Show && !Form_SCN) Form_SCN = new TForm_SCN;
}

void Create_Forms() {
    Create_Main_Form();
    if (!Form_SCN) Form_SCN = new TForm_SCN;
    Form_Port = new TForm_Port;
    Form_CMD = new TForm_CMD;
    // An appended command belongs in the scanning window's command lists at once.
    QObject::connect(Form_CMD, &TForm_CMD::Commands_Appended, Form_SCN,
                     &TForm_SCN::CAN_Append_CommandBox);
    Form_DBC = new TForm_DBC(Form_CMD);
    Form_LSN = new TForm_LSN;
    Form_CAR = new TForm_CAR;
    Form_DTB = new TForm_DTB;
    Form_Byte = new TForm_Byte;
}

void Destroy_Forms() {
    // Takes the pointer by reference to null the global itself; a second release is harmless,
    // since deleting null does nothing.
    auto release = [](auto*& in_Form) {
        delete in_Form;
        in_Form = nullptr;
    };
    Kv_DSP_Reset(); // the graph windows have no owner
    // The main window last: the others may refer to it while they go.
    release(Form_Byte);
    release(Form_DTB);
    release(Form_CAR);
    release(Form_LSN);
    // Goes before Form_CMD, because its OnImport callback holds a pointer to that window.
    release(Form_DBC);
    release(Form_CMD);
    release(Form_Port);
    release(Form_SCN);
    release(Form_GEN);
    Form_GEN_Show = false;
}

void Show_Application() {
    // Said before connecting: a port problem found next is the more urgent message.
    // Identifiers whose data files a kill or a crash left out of the index are listed again.
    QStringList problems{Get_Folder_Problems(), Settings.Load_Note, LSN_Index_Rebuild()};
    problems.removeAll(QString());
    if (!problems.isEmpty())
        MSG_Create(MSG_Parent_GEN, MSG_Num_Str_Show_OK, problems.join(QLatin1Char('\n')),
                   MSG_Color_Error);
    CMD_Show_File_Problem();
    // The first request first: its send delay runs while the window is arranged, before
    // anything is painted, so the user sees the same.
    Create_Connect();
    Create_Pages();
    Create_Language();
    DSP_Reopen(Load_Settings_DSP());
    Form_GEN_Show = true;
}
