#pragma once
// The scanning and configuration window: edits CFG, sends, reads and loads it, and
// drives the device's bus functions.

#include "config/Kv_CFG_Edit.h"
#include "config/Kv_SCN_View.h"
#include "util/Unit_Message_Kinds.h"

#include <QStringList>
#include <optional>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;
class QSlider;
class QSpinBox;
class QToolButton;

// True while the scanning window is shown; its destruction clears it.
extern bool Form_SCN_Falg;

// The window is the link's view of it while it exists.
class TForm_SCN : public QWidget, public TSCN_View {
    Q_OBJECT

public:
    explicit TForm_SCN(QWidget* in_Parent = nullptr);
    ~TForm_SCN() override;

    QPlainTextEdit* Memo_Answer;
    QGroupBox* GroupBox_SCN;
    QToolButton* Button_Reset;
    QToolButton* Button_Start_Scan;
    QToolButton* Button_Stop_Scan;
    QGroupBox* GroupBox_Time;
    QSpinBox* NumberBox_TMR_Start;
    QDoubleSpinBox* NumberBox_TMR_Transmit;
    QSpinBox* NumberBox_TMR_Scanning;
    QToolButton* Button_Show_Bits;
    QGroupBox* GroupBox_PIDs;
    QLabel* Label_PID_1;
    QLabel* Label_PID_2;
    QLabel* Label_PID_3;
    QLabel* Label_PID_4;
    QToolButton* Button_Read_PIDs;
    QToolButton* Button_Show_Listen;
    QToolButton* Button_Stop_Listen;
    QToolButton* Button_Start_Listen;
    QToolButton* Button_Clear;
    QFrame* Panel_Connect;
    QProgressBar* ProgressBar_CAN_Bus_Status;
    QLabel* Label_CAN_Bus_Status;
    QWidget* Layout_CFG;
    QGroupBox* GroupBox_CFG;
    QComboBox* ComboBox_Bus;
    QComboBox* ComboBox_Protocol;
    QPlainTextEdit* Memo_Hint;
    QComboBox* ComboBox_Speed;
    QComboBox* ComboBox_Format;
    QGroupBox* GroupBox_Mode;
    QCheckBox* CheckBox_Mode_Scan;
    QCheckBox* CheckBox_Mode_Connect;
    QCheckBox* CheckBox_Mode_Request;
    QCheckBox* CheckBox_Mode_Filters;
    QGroupBox* GroupBox_CMD;
    QGroupBox* GroupBox_CLV_Limit;
    QCheckBox* CheckBox_CLV_Limit;
    QLabel* Label_CLV_Limit;
    QSpinBox* NumberBox_CLV_Limit;
    QLabel* Label_CLV_Off;
    QSpinBox* NumberBox_CLV_Off;
    QGroupBox* GroupBox_CLV_Speed;
    QCheckBox* CheckBox_CLV_Speed;
    QSlider* TrackBar_CLV_Speed;
    QGroupBox* GroupBox_Speed_Limit;
    QCheckBox* CheckBox_Speed_Limit;
    QSpinBox* NumberBox_Speed_Limit;
    QGroupBox* GroupBox_CLV_Cruise;
    QCheckBox* CheckBox_CLV_Cruise;
    QRadioButton* RadioButton_CLV_Cruise_OnOff;
    QRadioButton* RadioButton_CLV_Cruise_State;
    QWidget* Layout_CLV_Cruise_On;
    QProgressBar* ProgressBar_CLV_Cruise_On;
    QLabel* Label_CLV_Cruise_On;
    QDoubleSpinBox* NumberBox_CLV_Cruise_On;
    QWidget* Layout_CLV_Cruise_Off;
    QProgressBar* ProgressBar_CLV_Cruise_Off;
    QLabel* Label_CLV_Cruise_Off;
    QDoubleSpinBox* NumberBox_CLV_Cruise_Off;
    QGroupBox* GroupBox_CLV_Mul2;
    QCheckBox* CheckBox_CLV_Mul2;
    QComboBox* ComboBox_Command_1;
    QComboBox* ComboBox_Command_2;
    QToolButton* Button_Add_Cmd;
    QGroupBox* GroupBox_BTN;
    QToolButton* Button_Set_Config;
    QToolButton* Button_Get_Config;
    QToolButton* Button_Load_Config;
    QToolButton* Button_Show_Config;

    // Record to controls.
    void CAN_Set_SCN_Form() override;
    void CAN_Set_SCN_Form_PIDs() override;
    // A bus or protocol choice applied to CFG and the dependent lists.
    void CAN_Set_Bus(int in_Num);
    void CAN_Set_Protocol();
    void CAN_Set_Protocol_CommandBox();
    // The table gained an entry: the command lists offer it, each keeping its choice.
    void CAN_Append_CommandBox();
    // Controls to record, then send (or ask the vehicle window for a number first); the
    // write's messages go to window in_Parent, where the Set or Load was pressed.
    void Button_Set_Config_Click(std::uint8_t in_Parent = MSG_Parent_SCN);
    // Sends the window's edit with in_More on top (the vehicle window's number), asked for in
    // window in_Parent, with the vehicle data the vehicle window shows. The edit is cleared once
    // the write is queued; false (the edit kept) when it was refused.
    bool Write_Edit(const CFG_Edit_Record& in_More, std::uint8_t in_Parent);
    // The fields changed here and not yet sent.
    const CFG_Edit_Record& Edit() const { return FEdit; }
    // Reads the device's configuration into the window; with changes not sent yet, asks first
    // (over in_Owner, the window whose "Get" was pressed) whether to discard them.
    void Button_Get_Config_Click(QWidget* in_Owner);
    // Opens the file dialog of "Load" over in_Owner, the window whose "Load" was pressed
    // (this one or the vehicle window), which then shows what became of it.
    void Button_Load_Config_Click(QWidget* in_Owner);
    // Loads a chosen configuration file and sends it; false (with a message) when the
    // file is not one of this program's configuration files. Its messages and the write's go
    // to window in_Parent, or to the other one when it is closed.
    bool Load_Config_File(const QString& in_Path, std::uint8_t in_Parent = MSG_Parent_SCN);

    // ---- what the link shows here
    bool Form_SCN_Flag() const override { return Form_SCN_Falg; }
    void SCN_Bus_Status_Text(const QString& in_Text) override;
    void SCN_Bus_Bar(bool in_Full) override;
    void SCN_PIDs_Visible(bool in_Visible) override;
    void SCN_Cruise_Active(bool in_Active) override;
    // The status memo is rewritten whole: lines are gathered, then shown at once.
    void SCN_Memo_Answer_Begin() override;
    void SCN_Memo_Answer_Add(const QString& in_Line) override;
    void SCN_Memo_Answer_End() override;
    void SCN_Memo_Answer_Stale() override;
    void SCN_CLV_Limit_Unit(const QString& in_Text) override;
    void SCN_CLV_Mul2(bool in_Enabled) override;
    void SCN_Version_Controls(const View_Version_Controls& in_Controls) override;
    void SCN_Edit_Unsent(const CFG_Edit_Record& in_Edit) override;

protected:
    void showEvent(QShowEvent* in_Event) override;
    void closeEvent(QCloseEvent* in_Event) override;

private:
    // Between Edit_Begin and Edit_End, CFG is this window's record: the device's configuration
    // with the write waiting for it and this window's edit on top, and CMD the command table of
    // its protocol. Edit_End(true) takes what differs from the device's into the edit.
    void Edit_Begin();
    void Edit_End(bool in_Take);
    // A control changed by the user: the edit follows the controls.
    void Edit_Changed();
    // Controls whose fields are edited and not yet sent are marked.
    void Edit_Mark();
    void Build_Scanner();
    void Build_Configuration();
    void Build_Commands();
    void Connect_Handlers();
    void Place_On_Show();
    void Fill_Command_Box(QComboBox* in_Box, int in_Slot);
    // Controls to record; in_Final (a Set) also keeps the CLV limit above its minimum.
    void Pack_Config(bool in_Final);
    void Send_Bit_Command(std::uint8_t in_Bit);
    void onChange_Mode_Filters(bool in_Checked);
    void onChange_CLV_Cruise(bool in_Checked);
    void onChange_TrackBar(int in_Value);

    QStringList FMemo_Lines;
    CFG_Edit_Record FEdit;
    CFG_Record FDevice_CFG; // the device's record, held aside between Edit_Begin and Edit_End
    int FEdit_Depth = 0;
    // The vehicle data of a file loaded and not yet written.
    std::optional<CAR_Record> FLoaded_CAR;
};

extern TForm_SCN* Form_SCN;
