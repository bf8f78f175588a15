/*
 * Shows the device's configuration in a window of controls, collects what the user changes as an
 * unsent edit, and queues commands for the device. A fill or a typed change lays the edit over the
 * global CFG, moves values between CFG and the controls, and then puts the device's record back,
 * so CFG holds the window's values just between Edit_Begin and Edit_End. KV.Global_Busy marks
 * changes made by the program, which the edit handlers then ignore. Sending hands the edit to a
 * write request and empties it once the request is accepted.
 */
#include "ui/config/Kv_SCN.h"

#include "app/Kv_LNG.h"
#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "commands/Kv_Maths.h"
#include "commands/Scan_Types.h"
#include "config/Kv_CFG.h"
#include "config/Kv_SCN_Command.h"
#include "link/Kv_SCR_Answer.h"
#include "link/Kv_SCR_Command.h"
#include "link/Kv_SCR_Request.h"
#include "link/Kv_Session.h"
#include "link/Kv_Versions.h"
#include "ui/app/Kv_GEN.h"
#include "ui/commands/Kv_Add_Cmd.h"
#include "ui/commands/Kv_Byte.h"
#include "ui/commands/Kv_LSN.h"
#include "ui/config/Kv_CAR.h"
#include "ui/config/Kv_CFG_Buttons.h"
#include "ui/widgets/Unit_Message.h"
#include "ui/widgets/Unit_Objects.h"
#include "util/Unit_Calc.h"
#include "util/Unit_Timers.h"
#include "util/Unit_Tools.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

TForm_SCN* Form_SCN = nullptr;
// Set when the window is shown and cleared when it closes or is destroyed. Load_Config_File reads
// it to decide which window shows the result.
bool Form_SCN_Falg = false;

namespace {

// 25 seconds make 250 tenths, which a byte holds; 26 would make 260 and wrap to 4 when Pack_Config
// narrows the value.
constexpr int Time_Box_Max = 25; // whole seconds whose tenths still fit the device's byte
// A raw factor of 128 means 1.0. The cruise boxes run from 0.01 to 1.99, which gives raw values
// from 1 to 254.
constexpr int Factor_Scale = 128;

void Add_Widgets(QBoxLayout* in_Layout, std::initializer_list<QWidget*> in_Widgets) {
    for (QWidget* each : in_Widgets)
        in_Layout->addWidget(each);
}

// With a widget given, the layout is installed on that widget. Without one it has no parent until
// the caller adds it to another layout, which then owns it.
QHBoxLayout* Row_Layout(QWidget* in_Row = nullptr) {
    auto* layout = new QHBoxLayout(in_Row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    return layout;
}

// A label that fills its row, then the control at the far right.
QHBoxLayout* Labelled_Row(const QString& in_Name, const QString& in_Text, QWidget* in_Control) {
    auto* row = Row_Layout();
    row->addWidget(OBJ_Create_Label_For(in_Name, in_Text, in_Control), 1);
    row->addWidget(in_Control);
    return row;
}

QSpinBox* Create_Spin(const QString& in_Name, int in_Min, int in_Max, int in_Value) {
    auto* box = OBJ_Create<QSpinBox>(in_Name);
    // The range has to come before the value: a new QSpinBox ends at 99, so the speed limit's 120
    // would be cut to 99 if it were set first.
    box->setRange(in_Min, in_Max);
    box->setValue(in_Value);
    box->setAlignment(Qt::AlignRight);
    return box;
}

QDoubleSpinBox* Create_Decimal(const QString& in_Name, int in_Decimals, double in_Min,
                               double in_Max, double in_Step, double in_Value) {
    auto* box = OBJ_Create<QDoubleSpinBox>(in_Name);
    // The decimals come first because QDoubleSpinBox rounds its range and value to them. With the
    // default two decimals, the transmit box's minimum of 0.001 would become 0.
    box->setDecimals(in_Decimals);
    box->setRange(in_Min, in_Max);
    box->setSingleStep(in_Step);
    box->setValue(in_Value);
    box->setAlignment(Qt::AlignRight);
    return box;
}

// Long entries (command names) must not widen the window: the list shows them whole. The
// fixed entries are the window's texts, by the list's name and their number from 1.
QComboBox* Create_Combo(const QString& in_Name, const QStringList& in_Items = {}) {
    auto* box = OBJ_Create<QComboBox>(in_Name);
    for (qsizetype i = 0; i < in_Items.size(); ++i)
        box->addItem(
            LNG_Window_Text(in_Name + QLatin1Char('_') + QString::number(i + 1), in_Items[i]));
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
    return box;
}

// A bar named by what it shows, which no text beside it says.
QProgressBar* Create_Bar(const QString& in_Name, const QString& in_Shows, int in_Width,
                         int in_Height) {
    auto* bar = OBJ_Create<TActivity_Bar>(in_Name);
    OBJ_Set_Name(bar, in_Shows);
    // The bar has two states, empty at 0 and full at 1; the methods that drive it pass just these
    // two values.
    bar->setRange(0, 1);
    bar->setValue(0);
    bar->setTextVisible(false);
    // A bar taller than it is wide fills upwards: the 15 by 25 cruise bars stand, while the 15 by
    // 15 bus bar counts as horizontal.
    bar->setOrientation(in_Height > in_Width ? Qt::Vertical : Qt::Horizontal);
    bar->setFixedSize(in_Width, in_Height);
    return bar;
}

// A raw byte of the CLV limits shown through the formula of command entry in_Index, and back.
int CLV_Shown(std::uint8_t in_Raw, int in_Index) {
    // The formula's result comes back as text; toInt turns text that is not a whole number into 0.
    return Calc_Formula_Str(CMD.Math[in_Index], in_Raw, 0, true).toInt();
}
// The way back from CLV_Shown: the entry's formula is converted first and then applied to the
// shown number. Input and result are both cut to eight bits. The two boxes that feed it hold 1 to
// 255, so for them the cut of the input changes nothing.
std::uint8_t CLV_Raw(int in_Shown, int in_Index) {
    const auto a = static_cast<std::uint8_t>(in_Shown & 0xFF);
    return static_cast<std::uint8_t>(
        Calc_Formula_Str(Convert_Formula_Str(CMD.Math[in_Index]), a, 0, true).toInt() & 0xFF);
}
// With the limit on, the values go through the formula of the command in slot 2, with the index
// held to OBD_Command_Max; with it off, through entry 8. It reads CFG, so the window's record must
// be in place and slot 2 settled before the call.
int CLV_Formula_Index(bool in_Limit_On) {
    return in_Limit_On ? std::min<int>(CFG.Cmd_Idx[2], OBD_Command_Max) : 8;
}

// Whether a box still shows in_Value, the value the fill gave it: exactly, or with
// in_Clamped also as the nearest value the box can hold. A box that still shows its record's
// value gives the record's value back untouched, whatever the box's rounding and range.
bool Box_Shows(const QSpinBox* in_Box, int in_Value, bool in_Clamped) {
    // Example: a record's Max_Speed of 5 shows as 10 in a box that starts at 10. With in_Clamped
    // the box counts as untouched and 5 is kept; without it the box counts as changed and 10 is
    // written.
    if (in_Clamped) in_Value = std::clamp(in_Value, in_Box->minimum(), in_Box->maximum());
    return in_Box->value() == in_Value;
}
bool Box_Shows(const QDoubleSpinBox* in_Box, double in_Value, bool in_Clamped) {
    if (in_Clamped) in_Value = std::clamp(in_Value, in_Box->minimum(), in_Box->maximum());
    // Both numbers are compared as the box would print them, which rounds them alike. A raw factor
    // of 100 is 0.78125 while the box holds 0.78; compared as numbers they would differ, as text
    // both are 0.78.
    return in_Box->textFromValue(in_Box->value()) == in_Box->textFromValue(in_Value);
}
bool Box_Shows(const QSlider* in_Bar, int in_Value, bool in_Clamped) {
    // The slider runs from 1 to 9, so a record value of 12 stands at 9 and matches just when
    // clamping is allowed.
    if (in_Clamped) in_Value = std::clamp(in_Value, in_Bar->minimum(), in_Bar->maximum());
    return in_Bar->value() == in_Value;
}

// A cruise factor kept as 128ths; the box has two decimals, so 1.99 gives 254.
std::uint8_t Factor_Raw(double in_Value) {
    // The small addition keeps a product that lands a hair below a whole number from losing one in
    // the floor. The way back is not exact: raw 100 shows as 0.78, and 0.78 * 128 = 99.84 gives
    // 99. This is why Pack_Config asks Box_Shows before it converts.
    return static_cast<std::uint8_t>(std::floor(in_Value * Factor_Scale + 1e-6));
}
// The quotient is not rounded here; the box does that. Raw 255 gives 1.9921875, which shows as
// 1.99.
double Factor_Shown(std::uint8_t in_Raw) {
    return static_cast<double>(in_Raw) / Factor_Scale;
}

QString Hex2(std::uint8_t in_Byte) {
    // Pads to two digits, so 10 becomes 0A.
    return QStringLiteral("%1").arg(in_Byte, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

// Creates the groups first, then lays them out, sets the tab order and the starting state, and
// connects the handlers near the end. Setting up the controls therefore does not run the window's
// own handlers.
TForm_SCN::TForm_SCN(QWidget* in_Parent) : QWidget(in_Parent, Qt::Window) {
    OBJ_Setup_Form(this, QStringLiteral("Form_SCN"), QStringLiteral("Scanning"), 611, 553);

    Memo_Answer = OBJ_Create<QPlainTextEdit>(QStringLiteral("Memo_Answer"));
    OBJ_Set_Name(Memo_Answer, QStringLiteral("Received frames"));
    Memo_Answer->setReadOnly(true);
    Memo_Answer->setMinimumWidth(140);
    Build_Scanner();
    Build_Configuration();
    Build_Commands();

    // True is needed here: the fourth button exists only then, and the tab order, the version
    // state and a handler below all use Button_Show_Config. The members keep the pointers because
    // the record itself ends with the constructor.
    const CFG_Buttons_Record buttons = CFG_Create_Buttons(true);
    GroupBox_BTN = buttons.Group;
    Button_Set_Config = buttons.Set;
    Button_Get_Config = buttons.Get;
    Button_Load_Config = buttons.Load;
    Button_Show_Config = buttons.Show;

    Layout_CFG = OBJ_Create<QWidget>(QStringLiteral("Layout_CFG"));
    auto* cfg = new QVBoxLayout(Layout_CFG);
    cfg->setContentsMargins(0, 0, 0, 0);
    auto* groups = Row_Layout();
    groups->addWidget(GroupBox_CFG);
    groups->addWidget(GroupBox_CMD, 1);
    cfg->addLayout(groups, 1);
    cfg->addWidget(GroupBox_BTN);

    Panel_Connect = OBJ_Create<QFrame>(QStringLiteral("Panel_Connect"));
    ProgressBar_CAN_Bus_Status = Create_Bar(QStringLiteral("ProgressBar_CAN_Bus_Status"),
                                            QStringLiteral("CAN bus activity"), 15, 15);
    Label_CAN_Bus_Status = OBJ_Create_Centred_Label(QStringLiteral("Label_CAN_Bus_Status"),
                                                    QStringLiteral("CAN Bus Status"));
    auto* connect_row = Row_Layout(Panel_Connect);
    connect_row->setContentsMargins(4, 2, 4, 2);
    connect_row->addWidget(ProgressBar_CAN_Bus_Status);
    connect_row->addWidget(Label_CAN_Bus_Status, 1);

    auto* body = Row_Layout();
    // The scanner group has no stretch and keeps its own width. The rest is shared about two to
    // one between the frame list and the configuration.
    body->addWidget(Memo_Answer, 2);
    body->addWidget(GroupBox_SCN);
    body->addWidget(Layout_CFG, 1);
    auto* page = OBJ_Create<QWidget>(QStringLiteral("Layout_Page"));
    auto* main = new QVBoxLayout(page);
    main->setContentsMargins(4, 4, 4, 0);
    main->setSpacing(2);
    main->addLayout(body, 1);
    main->addWidget(Panel_Connect);
    OBJ_Create_Form_Scroll(this, page);

    // The configuration is what the window is for: its controls come first.
    const QList<QWidget*> order = {ComboBox_Bus,
                                   ComboBox_Protocol,
                                   Memo_Hint,
                                   ComboBox_Speed,
                                   ComboBox_Format,
                                   CheckBox_Mode_Scan,
                                   CheckBox_Mode_Connect,
                                   CheckBox_Mode_Request,
                                   CheckBox_Mode_Filters,
                                   CheckBox_CLV_Limit,
                                   NumberBox_CLV_Limit,
                                   NumberBox_CLV_Off,
                                   CheckBox_CLV_Speed,
                                   TrackBar_CLV_Speed,
                                   CheckBox_Speed_Limit,
                                   NumberBox_Speed_Limit,
                                   CheckBox_CLV_Cruise,
                                   RadioButton_CLV_Cruise_OnOff,
                                   RadioButton_CLV_Cruise_State,
                                   NumberBox_CLV_Cruise_On,
                                   NumberBox_CLV_Cruise_Off,
                                   CheckBox_CLV_Mul2,
                                   ComboBox_Command_1,
                                   ComboBox_Command_2,
                                   Button_Add_Cmd,
                                   Button_Set_Config,
                                   Button_Get_Config,
                                   Button_Load_Config,
                                   Button_Show_Config,
                                   Button_Reset,
                                   Button_Start_Scan,
                                   Button_Stop_Scan,
                                   NumberBox_TMR_Start,
                                   NumberBox_TMR_Transmit,
                                   NumberBox_TMR_Scanning,
                                   Button_Show_Bits,
                                   Button_Read_PIDs,
                                   Button_Show_Listen,
                                   Button_Stop_Listen,
                                   Button_Start_Listen,
                                   Button_Clear,
                                   Memo_Answer};
    // Each call puts one widget after the one before it, so the chain is built from front to back.
    // It runs after the layouts are in place because setTabOrder needs both widgets in the same
    // window.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Created with the internal bus's protocols (before any handler listens); the first
    // fill sets the real list.
    ComboBox_Protocol->addItems({CFG_Default[1].Name, CFG_Default[2].Name});
    // Moves the speed slider from 2 to 6. The divisor 1 << 6 = 64 is the one CheckBox_CLV_Speed
    // was created with; the handler that rewrites this text is not connected yet, so the two have
    // to agree by themselves.
    SCN_Version_Controls(View_Version_Controls{});
    // Brings the factor boxes and bars into line with the unticked cruise box, since no toggle has
    // been signalled yet.
    onChange_CLV_Cruise(false);
    Connect_Handlers();
    MSG_Set_Window(MSG_Parent_SCN, this);
    // The view is registered last, when the controls that its SCN_ methods touch exist. The
    // destructor takes it out again.
    SCN_View.Set(this);
}

// Creates the scanner controls and then stacks them in the group. Their clicks are connected
// later, in Connect_Handlers.
void TForm_SCN::Build_Scanner() {
    GroupBox_SCN = OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_SCN"), QStringLiteral("Scanner"));
    Button_Reset = OBJ_Create_Button(QStringLiteral("Button_Reset"), QStringLiteral("RESET"));
    Button_Start_Scan =
        OBJ_Create_Button(QStringLiteral("Button_Start_Scan"), QStringLiteral("Start scanning"));
    Button_Stop_Scan =
        OBJ_Create_Button(QStringLiteral("Button_Stop_Scan"), QStringLiteral("Stop scanning"));

    GroupBox_Time =
        OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_Time"), QStringLiteral("Time, sec"));
    NumberBox_TMR_Start = Create_Spin(QStringLiteral("NumberBox_TMR_Start"), 0, Time_Box_Max, 0);
    // The box shows seconds while the record keeps milliseconds in a byte: 0.001 to 0.25 becomes 1
    // to 250.
    NumberBox_TMR_Transmit =
        Create_Decimal(QStringLiteral("NumberBox_TMR_Transmit"), 3, 0.001, 0.25, 0.001, 0.005);
    NumberBox_TMR_Scanning =
        Create_Spin(QStringLiteral("NumberBox_TMR_Scanning"), 0, Time_Box_Max, 0);
    auto* time = OBJ_Group_Layout(GroupBox_Time);
    time->addLayout(Labelled_Row(QStringLiteral("Label_TMR_Start"), QStringLiteral("Start pause"),
                                 NumberBox_TMR_Start));
    time->addLayout(Labelled_Row(QStringLiteral("Label_TMR_Transmit"), QStringLiteral("Transmit"),
                                 NumberBox_TMR_Transmit));
    time->addLayout(Labelled_Row(QStringLiteral("Label_TMR_Scanning"), QStringLiteral("Scanning"),
                                 NumberBox_TMR_Scanning));

    Button_Show_Bits =
        OBJ_Create_Button(QStringLiteral("Button_Show_Bits"), QStringLiteral("Show Bits"));

    GroupBox_PIDs = OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_PIDs"), QStringLiteral("PIDs"));
    // The four labels start without text; CAN_Set_SCN_Form_PIDs writes four hex bytes into each.
    Label_PID_1 = OBJ_Create_Centred_Label(QStringLiteral("Label_PID_1"));
    Label_PID_2 = OBJ_Create_Centred_Label(QStringLiteral("Label_PID_2"));
    Label_PID_3 = OBJ_Create_Centred_Label(QStringLiteral("Label_PID_3"));
    Label_PID_4 = OBJ_Create_Centred_Label(QStringLiteral("Label_PID_4"));
    Button_Read_PIDs =
        OBJ_Create_Button(QStringLiteral("Button_Read_PIDs"), QStringLiteral("Read PIDs"));
    Add_Widgets(OBJ_Group_Layout(GroupBox_PIDs),
                {Label_PID_1, Label_PID_2, Label_PID_3, Label_PID_4, Button_Read_PIDs});

    Button_Show_Listen =
        OBJ_Create_Button(QStringLiteral("Button_Show_Listen"), QStringLiteral("Show Listen"));
    Button_Stop_Listen =
        OBJ_Create_Button(QStringLiteral("Button_Stop_Listen"), QStringLiteral("Stop Listen"));
    Button_Start_Listen =
        OBJ_Create_Button(QStringLiteral("Button_Start_Listen"), QStringLiteral("Launch Listen"));
    Button_Clear =
        OBJ_Create_Button(QStringLiteral("Button_Clear"), QStringLiteral("Clear display"));

    auto* scn = OBJ_Group_Layout(GroupBox_SCN);
    Add_Widgets(
        scn, {Button_Reset, Button_Start_Scan, Button_Stop_Scan, GroupBox_Time, Button_Show_Bits});
    // The stretch takes the spare height, so the scan controls stay at the top and the PID and
    // listen controls at the bottom.
    scn->addStretch(1);
    Add_Widgets(scn, {GroupBox_PIDs, Button_Show_Listen, Button_Stop_Listen, Button_Start_Listen,
                      Button_Clear});
}

void TForm_SCN::Build_Configuration() {
    GroupBox_CFG =
        OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_CFG"), QStringLiteral("Configuration"));
    // The bus list offers the two buses the device knows, nothing else.
    ComboBox_Bus =
        Create_Combo(QStringLiteral("ComboBox_Bus"),
                     {QStringLiteral("OBD connector"), QStringLiteral("CAN internal bus")});
    // Left empty here: the entries depend on the bus, and CAN_Set_Bus replaces them whenever it
    // runs.
    ComboBox_Protocol = Create_Combo(QStringLiteral("ComboBox_Protocol"));
    Memo_Hint = OBJ_Create<QPlainTextEdit>(QStringLiteral("Memo_Hint"));
    // CAN_Set_Protocol fills this box from the preset row of the protocol; the user can read it
    // but not type in it.
    Memo_Hint->setReadOnly(true);
    Memo_Hint->setMinimumHeight(40);
    // The position in this list is what Get_BoxIndex_by_Speed returns and Get_Speed_by_ComboBox
    // takes, so a change in the order has to be made in those two as well.
    ComboBox_Speed = Create_Combo(QStringLiteral("ComboBox_Speed"),
                                  {QStringLiteral("500k"), QStringLiteral("250k"),
                                   QStringLiteral("125k"), QStringLiteral("83.333k")});
    // Positions are compared with BUS_Number_Format_11_Bit and BUS_Number_Format_29_Bit in the
    // fill and in Pack_Config, so the order of the two entries carries meaning.
    ComboBox_Format =
        Create_Combo(QStringLiteral("ComboBox_Format"),
                     {QStringLiteral("Standart (11 bit)"), QStringLiteral("Extendet (29bit)")});
    GroupBox_Mode = OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_Mode"), QStringLiteral("Mode"));
    CheckBox_Mode_Scan =
        OBJ_Create<QCheckBox>(QStringLiteral("CheckBox_Mode_Scan"), QStringLiteral("Scanning"));
    CheckBox_Mode_Connect = OBJ_Create<QCheckBox>(QStringLiteral("CheckBox_Mode_Connect"),
                                                  QStringLiteral("Connect Request"));
    CheckBox_Mode_Request = OBJ_Create<QCheckBox>(QStringLiteral("CheckBox_Mode_Request"),
                                                  QStringLiteral("Always Request"));
    CheckBox_Mode_Filters = OBJ_Create<QCheckBox>(QStringLiteral("CheckBox_Mode_Filters"),
                                                  QStringLiteral("Full filters"));
    CheckBox_Mode_Filters->setToolTip(QStringLiteral("All commands full filters"));
    Add_Widgets(OBJ_Group_Layout(GroupBox_Mode), {CheckBox_Mode_Scan, CheckBox_Mode_Connect,
                                                  CheckBox_Mode_Request, CheckBox_Mode_Filters});

    auto* cfg = OBJ_Group_Layout(GroupBox_CFG);
    cfg->addWidget(OBJ_Create_Label_For(QStringLiteral("Label_Bus"),
                                        QStringLiteral("Connection type"), ComboBox_Bus));
    cfg->addWidget(ComboBox_Bus);
    cfg->addWidget(OBJ_Create_Label_For(QStringLiteral("Label_Protocol"),
                                        QStringLiteral("Protocol"), ComboBox_Protocol));
    cfg->addWidget(ComboBox_Protocol);
    cfg->addWidget(OBJ_Create_Label_For(QStringLiteral("Label_Hint"),
                                        QStringLiteral("Cars support"), Memo_Hint));
    cfg->addWidget(Memo_Hint, 1);
    cfg->addWidget(OBJ_Create_Label_For(QStringLiteral("Label_Speed"), QStringLiteral("Bit rate"),
                                        ComboBox_Speed));
    cfg->addWidget(ComboBox_Speed);
    cfg->addWidget(OBJ_Create_Label_For(QStringLiteral("Label_Format"), QStringLiteral("Format"),
                                        ComboBox_Format));
    cfg->addWidget(ComboBox_Format);
    cfg->addWidget(GroupBox_Mode);
}

// Creates the speed functions' groups, then the two command lists, and stacks them in one column.
// The starting values are placeholders until the first fill.
void TForm_SCN::Build_Commands() {
    GroupBox_CMD =
        OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_CMD"), QStringLiteral("Commands"));

    GroupBox_CLV_Limit = OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_CLV_Limit"),
                                               QStringLiteral("CLV threshold limit"));
    CheckBox_CLV_Limit = OBJ_Create<QCheckBox>(QStringLiteral("CheckBox_CLV_Limit"));
    // The range of 1 to 255 matches what a byte can carry, without 0. The number shown is a
    // formula's result and not the raw byte.
    NumberBox_CLV_Limit = Create_Spin(QStringLiteral("NumberBox_CLV_Limit"), 1, 255, 10);
    Label_CLV_Limit = OBJ_Create_Label_For(QStringLiteral("Label_CLV_Limit"),
                                           QStringLiteral("km/h"), NumberBox_CLV_Limit);
    NumberBox_CLV_Off = Create_Spin(QStringLiteral("NumberBox_CLV_Off"), 1, 255, 6);
    Label_CLV_Off = OBJ_Create_Label_For(QStringLiteral("Label_CLV_Off"),
                                         QStringLiteral("Min  km/h"), NumberBox_CLV_Off);
    auto* limit = OBJ_Group_Layout(GroupBox_CLV_Limit);
    auto* limit_row = Row_Layout();
    limit_row->addWidget(CheckBox_CLV_Limit);
    limit_row->addWidget(Label_CLV_Limit, 1);
    limit_row->addWidget(NumberBox_CLV_Limit);
    limit->addLayout(limit_row);
    auto* off_row = Row_Layout();
    off_row->addWidget(Label_CLV_Off, 1);
    off_row->addWidget(NumberBox_CLV_Off);
    limit->addLayout(off_row);

    GroupBox_CLV_Speed =
        OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_CLV_Speed"), QStringLiteral("CLV Speed"));
    CheckBox_CLV_Speed = OBJ_Create<QCheckBox>(QStringLiteral("CheckBox_CLV_Speed"),
                                               QStringLiteral("Ch1=(Ch1*Ch2)/64"));
    TrackBar_CLV_Speed = OBJ_Create<QSlider>(QStringLiteral("TrackBar_CLV_Speed"), Qt::Horizontal);
    // The slider holds an exponent, not the divisor: 1 to 9 stand for divisors from 2 to 512.
    TrackBar_CLV_Speed->setRange(1, 9);
    TrackBar_CLV_Speed->setSingleStep(1);
    TrackBar_CLV_Speed->setPageStep(1);
    TrackBar_CLV_Speed->setValue(2);
    auto* speed = OBJ_Group_Layout(GroupBox_CLV_Speed);
    speed->addWidget(CheckBox_CLV_Speed);
    speed->addWidget(TrackBar_CLV_Speed);

    GroupBox_Speed_Limit = OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_Speed_Limit"),
                                                 QStringLiteral("Speed Limit"));
    CheckBox_Speed_Limit =
        OBJ_Create<QCheckBox>(QStringLiteral("CheckBox_Speed_Limit"), QStringLiteral(" Max. km/h"));
    // The top of 250 keeps the value within the byte that Pack_Config stores it in.
    NumberBox_Speed_Limit = Create_Spin(QStringLiteral("NumberBox_Speed_Limit"), 10, 250, 120);
    auto* max_speed = OBJ_Group_Layout(GroupBox_Speed_Limit);
    auto* max_row = Row_Layout();
    max_row->addWidget(CheckBox_Speed_Limit);
    max_row->addWidget(NumberBox_Speed_Limit, 1);
    max_speed->addLayout(max_row);

    GroupBox_CLV_Cruise = OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_CLV_Cruise"),
                                                QStringLiteral("CLV Cruise factors"));
    CheckBox_CLV_Cruise = OBJ_Create<QCheckBox>(QStringLiteral("CheckBox_CLV_Cruise"),
                                                QStringLiteral("Cruise On/Off"));
    RadioButton_CLV_Cruise_OnOff = OBJ_Create<QRadioButton>(
        QStringLiteral("RadioButton_CLV_Cruise_OnOff"), QStringLiteral("by switch on/off"));
    RadioButton_CLV_Cruise_State = OBJ_Create<QRadioButton>(
        QStringLiteral("RadioButton_CLV_Cruise_State"), QStringLiteral("by state"));
    // The two radio buttons share a parent once they are laid out in the group, so ticking one
    // unticks the other. This one starts ticked, which matches a false CLV_CruiseBy.
    RadioButton_CLV_Cruise_State->setChecked(true);
    // Builds one factor row and hands its four widgets back through references to the member
    // pointers. The suffix completes the object names, so On gives ProgressBar_CLV_Cruise_On.
    auto factor_row = [](const QString& in_Suffix, const QString& in_Text, const QString& in_Shows,
                         QWidget*& out_Layout, QProgressBar*& out_Bar, QLabel*& out_Label,
                         QDoubleSpinBox*& out_Box) {
        out_Layout = OBJ_Create<QWidget>(QStringLiteral("Layout_CLV_Cruise_") + in_Suffix);
        out_Bar =
            Create_Bar(QStringLiteral("ProgressBar_CLV_Cruise_") + in_Suffix, in_Shows, 15, 25);
        out_Box = Create_Decimal(QStringLiteral("NumberBox_CLV_Cruise_") + in_Suffix, 2, 0.01, 1.99,
                                 0.01, 1.0);
        out_Label =
            OBJ_Create_Label_For(QStringLiteral("Label_CLV_Cruise_") + in_Suffix, in_Text, out_Box);
        // The row sits on a widget of its own and not just in a layout, which gives the group one
        // widget for the whole row.
        auto* row = Row_Layout(out_Layout);
        row->addWidget(out_Bar);
        row->addWidget(out_Label, 1);
        row->addWidget(out_Box);
    };
    factor_row(QStringLiteral("On"), QStringLiteral("Active"), QStringLiteral("Cruise active"),
               Layout_CLV_Cruise_On, ProgressBar_CLV_Cruise_On, Label_CLV_Cruise_On,
               NumberBox_CLV_Cruise_On);
    factor_row(QStringLiteral("Off"), QStringLiteral("Not active"),
               QStringLiteral("Cruise not active"), Layout_CLV_Cruise_Off,
               ProgressBar_CLV_Cruise_Off, Label_CLV_Cruise_Off, NumberBox_CLV_Cruise_Off);
    Add_Widgets(OBJ_Group_Layout(GroupBox_CLV_Cruise),
                {CheckBox_CLV_Cruise, RadioButton_CLV_Cruise_OnOff, RadioButton_CLV_Cruise_State,
                 Layout_CLV_Cruise_On, Layout_CLV_Cruise_Off});

    GroupBox_CLV_Mul2 = OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_CLV_Mul2"),
                                              QStringLiteral("GroupBox_CLV_Mul2"));
    CheckBox_CLV_Mul2 =
        OBJ_Create<QCheckBox>(QStringLiteral("CheckBox_CLV_Mul2"), QStringLiteral("Ch1=Ch1 * 2"));
    OBJ_Group_Layout(GroupBox_CLV_Mul2)->addWidget(CheckBox_CLV_Mul2);

    // Both command lists start empty; CAN_Set_Protocol_CommandBox fills them from the command
    // table.
    ComboBox_Command_1 = Create_Combo(QStringLiteral("ComboBox_Command_1"));
    ComboBox_Command_2 = Create_Combo(QStringLiteral("ComboBox_Command_2"));
    Button_Add_Cmd =
        OBJ_Create_Button(QStringLiteral("Button_Add_Cmd"), QStringLiteral("Add new command"));

    auto* cmd = OBJ_Group_Layout(GroupBox_CMD);
    Add_Widgets(cmd, {GroupBox_CLV_Limit, GroupBox_CLV_Speed, GroupBox_Speed_Limit,
                      GroupBox_CLV_Cruise, GroupBox_CLV_Mul2});
    cmd->addStretch(1);
    cmd->addWidget(OBJ_Create_Label_For(QStringLiteral("Label_Command_1"),
                                        QStringLiteral("Command 1"), ComboBox_Command_1));
    cmd->addWidget(ComboBox_Command_1);
    cmd->addWidget(OBJ_Create_Label_For(QStringLiteral("Label_Command_2"),
                                        QStringLiteral("Command 2"), ComboBox_Command_2));
    cmd->addWidget(ComboBox_Command_2);
    cmd->addWidget(Button_Add_Cmd);
}

// Connects the controls to the edit and the buttons to their commands. The edit handlers return
// while KV.Global_Busy is set; those that only adjust texts or enabled state also run during a
// fill, so these follow the values shown.
void TForm_SCN::Connect_Handlers() {
    // A bus or protocol chosen is this window's edit until it is sent: the device's record,
    // and every other view of it, keep the device's bus.
    connect(ComboBox_Bus, &QComboBox::currentIndexChanged, this, [this](int in_Index) {
        // Qt reports index -1 when a list has no selection, and a fill sets Global_Busy. Neither
        // is a choice of the user.
        if (in_Index < 0 || KV.Global_Busy) return;
        // CAN_Set_Bus writes into CFG, so it may run only between the two edit calls. Otherwise
        // the choice would land in the device's own record.
        Edit_Begin();
        CAN_Set_Bus(in_Index);
        Edit_End(true);
        // CAN_Set_Bus and CAN_Set_Protocol refill the lists with their signals blocked, so nothing
        // else would pack the new speed, format and commands into the edit.
        Edit_Changed();
    });
    connect(ComboBox_Protocol, &QComboBox::currentIndexChanged, this, [this](int in_Index) {
        if (in_Index < 0 || KV.Global_Busy) return;
        // The same bracket as for the bus: CAN_Set_Protocol changes CFG.Protocol and may load
        // another command table, and Edit_End undoes both for the live record.
        Edit_Begin();
        CAN_Set_Protocol();
        Edit_End(true);
        Edit_Changed();
    });
    for (QSpinBox* box : {NumberBox_TMR_Start, NumberBox_TMR_Scanning, NumberBox_CLV_Limit,
                          NumberBox_CLV_Off, NumberBox_Speed_Limit})
        connect(box, &QSpinBox::valueChanged, this, [this] { Edit_Changed(); });
    for (QDoubleSpinBox* box :
         {NumberBox_TMR_Transmit, NumberBox_CLV_Cruise_On, NumberBox_CLV_Cruise_Off})
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { Edit_Changed(); });
    // RadioButton_CLV_Cruise_State is left out because ticking it unticks the other one, whose
    // signal then does the work. The filter box is left out because its own handler sends at once.
    for (QAbstractButton* box : std::initializer_list<QAbstractButton*>{
             CheckBox_Mode_Scan, CheckBox_Mode_Connect, CheckBox_Mode_Request, CheckBox_CLV_Limit,
             CheckBox_CLV_Speed, CheckBox_Speed_Limit, CheckBox_CLV_Cruise,
             RadioButton_CLV_Cruise_OnOff, CheckBox_CLV_Mul2})
        connect(box, &QAbstractButton::toggled, this, [this] { Edit_Changed(); });
    for (QComboBox* box : {ComboBox_Speed, ComboBox_Format, ComboBox_Command_1, ComboBox_Command_2})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { Edit_Changed(); });
    connect(TrackBar_CLV_Speed, &QSlider::valueChanged, this, [this] { Edit_Changed(); });
    connect(CheckBox_Mode_Filters, &QCheckBox::toggled, this,
            [this](bool in_Checked) { onChange_Mode_Filters(in_Checked); });
    connect(CheckBox_CLV_Cruise, &QCheckBox::toggled, this,
            [this](bool in_Checked) { onChange_CLV_Cruise(in_Checked); });
    // The second connection of this slider. It does not look at Global_Busy, so the divisor in the
    // text also follows values set by a fill.
    connect(TrackBar_CLV_Speed, &QSlider::valueChanged, this,
            [this](int in_Value) { onChange_TrackBar(in_Value); });

    connect(Button_Set_Config, &QToolButton::clicked, this, [this] { Button_Set_Config_Click(); });
    connect(Button_Get_Config, &QToolButton::clicked, this,
            [this] { Button_Get_Config_Click(this); });
    connect(Button_Load_Config, &QToolButton::clicked, this,
            [this] { Button_Load_Config_Click(this); });
    connect(Button_Show_Config, &QToolButton::clicked, this, [] {
        if (check_ECU_Program_Ver_110() && Form_CAR) OBJ_Show_Form(Form_CAR);
    });

    connect(Button_Reset, &QToolButton::clicked, this, [this] { Send_Bit_Command(Bit_CMD_Reset); });
    connect(Button_Start_Scan, &QToolButton::clicked, this, [this] {
        // Clears just this bit before a new scan and leaves the other status bits alone. The cast
        // is there because ~ works on an int.
        KV.CAN_Status &= static_cast<Byte>(~CAN_Status_Not_Bus);
        KV.CAN_Scan_Mode = true;
        Send_Bit_Command(Bit_CMD_Scan_Mode_On);
    });
    connect(Button_Stop_Scan, &QToolButton::clicked, this, [this] {
        KV.CAN_Scan_Mode = false;
        Send_Bit_Command(Bit_CMD_Scan_Mode_Off);
    });
    connect(Button_Start_Listen, &QToolButton::clicked, this, [this] {
        // Listening needs a connected bus and the internal CAN bus. CFG.Bus is the device's record
        // here, since no edit is open, and not what the list shows. Reading PIDs asks for the
        // opposite, the OBD bus.
        if (!KV.BUS_Connect || !CFG.Bus) return;
        LSN_Set_Listen_Mode(true);
        Send_Bit_Command(Bit_CMD_Listen_On);
    });
    connect(Button_Stop_Listen, &QToolButton::clicked, this, [this] {
        if (!KV.BUS_Connect || !CFG.Bus) return;
        LSN_Set_Listen_Mode(false);
        // An error from ending the session is shown, but the command that stops listening still
        // goes out.
        const QString error = LSN_Session_End();
        if (!error.isEmpty())
            MSG_Create(MSG_Parent_SCN, MSG_Num_Str_Show_OK, error, MSG_Color_Error);
        Send_Bit_Command(Bit_CMD_Listen_Off);
    });
    connect(Button_Read_PIDs, &QToolButton::clicked, this, [this] {
        if (KV.BUS_Connect && !CFG.Bus) Send_Bit_Command(Bit_CMD_PIDs_On);
    });
    connect(Button_Show_Bits, &QToolButton::clicked, this, BYTE_Show);
    connect(Button_Show_Listen, &QToolButton::clicked, this, LSN_Show);
    connect(Button_Add_Cmd, &QToolButton::clicked, this, CMD_Show);
    // Clears the display alone. FMemo_Lines keeps its lines until the next SCN_Memo_Answer_Begin.
    connect(Button_Clear, &QToolButton::clicked, Memo_Answer, &QPlainTextEdit::clear);
}

void TForm_SCN::Send_Bit_Command(std::uint8_t in_Bit) {
    // The queue is tried first because its result picks the message. A refusal means the command
    // is gone; if it was taken while the device is silent, it waits and the user is told so.
    if (!Session_Queue_Bit(in_Bit))
        MSG_Create(MSG_Parent_SCN, MSG_Num_Str_Show_OK,
                   QStringLiteral("No device has answered since the program started: the command "
                                  "was not sent."),
                   MSG_Color_Error);
    else if (!KV.Device_Connect)
        MSG_Create(MSG_Parent_SCN, MSG_Num_Str_Show_OK,
                   QStringLiteral("The device does not answer. The command will be sent when it "
                                  "answers again."),
                   MSG_Color_Error);
}

// ---------------------------------------------------------------- the edit

void TForm_SCN::Edit_Begin() {
    // Only the outermost call does the work. A nested one that saved CFG again would keep the
    // window's values as if they were the device's.
    if (FEdit_Depth++ > 0) return;
    // The device's record is set aside here and comes back in Edit_End, so each Edit_Begin needs
    // its Edit_End.
    FDevice_CFG = CFG;
    CFG = CFG_Edit_Apply(CFG_Write_Shown(), FEdit);
    // The command table belongs to a protocol. If the edit has another protocol, its table is
    // loaded now, so that list positions and CMD entries match while the window's record is in
    // place.
    if (CFG.Protocol != FDevice_CFG.Protocol) Load_CAN_Command();
}

void TForm_SCN::Edit_End(bool in_Take) {
    // Inner calls just count down, so the in_Take of the outermost call decides. A fill passes
    // false and leaves FEdit as it was.
    if (--FEdit_Depth > 0) return;
    // The copy is taken before CFG is put back, since the steps below need both the window's
    // record and the device's.
    const CFG_Record window = CFG;
    CFG = FDevice_CFG;
    if (in_Take) {
        // The fields changed now, and those touched before with what they show now: a field
        // the user touched stays the user's, also when it comes to equal the device's.
        CFG_Edit_Record edit = CFG_Edit_Between(CFG_Write_Shown(), window);
        // Example: the limit is 100, the user types 120 and then 100 again. The comparison above
        // finds no difference, but the field is already marked in FEdit, so it is set again here
        // with 100.
        for (int f = 0; f < CFG_Field_Count; ++f)
            if (FEdit.Changed.test(static_cast<std::size_t>(f)))
                CFG_Edit_Set(edit, static_cast<CFG_Field>(f), window);
        FEdit = edit;
    }
    // Two reasons to load the table again: the window worked with another protocol, or the path
    // that now applies is not that of the loaded file.
    if (window.Protocol != CFG.Protocol || CMD_Get_File_Path() != CMD_File.Path) {
        // The live values go on with the device's table, and its slots with their entries.
        Load_CAN_Command();
        CFG_Resolve_Cmd_Idx(true);
    }
}

void TForm_SCN::Edit_Changed() {
    // A fill sets controls whose signals arrive here. Packing halfway through it would take old
    // control values for the user's.
    if (KV.Global_Busy) return;
    KV.Global_Busy = true;
    Edit_Begin();
    // False, because the limit may stand below its minimum while the user is still typing; it is
    // put right when the values are sent.
    Pack_Config(false);
    Edit_End(true);
    // Plain false is enough, as the check at the top let the call through only with false.
    KV.Global_Busy = false;
    // Runs after Edit_End, when FEdit holds the change just made.
    Edit_Mark();
}

// Marks the controls whose values the device has not confirmed: the unsent edit together with a
// write still under way. The marks therefore stay after sending, until the pending write is done.
void TForm_SCN::Edit_Mark() {
    CFG_Edit_Record unsent = FEdit;
    // The session number is compared so that a write begun in an earlier session does not mark
    // anything in this one.
    if (SCR_Answer.CFG_Write_Pending && SCR_Answer.CFG_Write_Session == Session.Number)
        CFG_Edit_Merge(unsent, SCR_Answer.CFG_Write_Edit);
    const auto changed = [&unsent](CFG_Field in_Field) {
        return unsent.Changed.test(static_cast<std::size_t>(in_Field));
    };
    // Pairs each control with the field it edits. Both radio buttons stand for one field and are
    // marked together. The second command has no name of its own here and is taken as the field
    // after the first.
    const std::pair<QWidget*, CFG_Field> marks[] = {
        {ComboBox_Bus, CFG_Field_Bus},
        {ComboBox_Protocol, CFG_Field_Protocol},
        {ComboBox_Speed, CFG_Field_Speed},
        {ComboBox_Format, CFG_Field_Format},
        {CheckBox_Mode_Scan, CFG_Field_Scan},
        {CheckBox_Mode_Connect, CFG_Field_Connect},
        {CheckBox_Mode_Request, CFG_Field_Request},
        {NumberBox_TMR_Start, CFG_Field_Start},
        {NumberBox_TMR_Transmit, CFG_Field_Transmit},
        {NumberBox_TMR_Scanning, CFG_Field_Scanning},
        {CheckBox_CLV_Limit, CFG_Field_CLV_FAC},
        {NumberBox_CLV_Limit, CFG_Field_CLV_Limit},
        {NumberBox_CLV_Off, CFG_Field_CLV_Off},
        {CheckBox_CLV_Speed, CFG_Field_CLV_Speed},
        {TrackBar_CLV_Speed, CFG_Field_CLV_SpeedDiv},
        {CheckBox_Speed_Limit, CFG_Field_Max_Speed_On},
        {NumberBox_Speed_Limit, CFG_Field_Max_Speed},
        {CheckBox_CLV_Cruise, CFG_Field_CLV_Cruise},
        {RadioButton_CLV_Cruise_OnOff, CFG_Field_CLV_CruiseBy},
        {RadioButton_CLV_Cruise_State, CFG_Field_CLV_CruiseBy},
        {NumberBox_CLV_Cruise_On, CFG_Field_CLV_FAC_On},
        {NumberBox_CLV_Cruise_Off, CFG_Field_CLV_FAC_Off},
        {CheckBox_CLV_Mul2, CFG_Field_CLV_Mul2},
        {ComboBox_Command_1, CFG_Field_Command_1},
        {ComboBox_Command_2, static_cast<CFG_Field>(CFG_Field_Command_1 + 1)},
    };
    for (const auto& [widget, field] : marks)
        OBJ_Set_Unsent(widget, changed(field));
    // One check box stands for Max_CAN_Num filter fields; it is marked as soon as one of them is
    // unsent.
    bool filters = false;
    for (int k = 0; k < Max_CAN_Num; ++k)
        filters = filters || changed(static_cast<CFG_Field>(CFG_Field_Filter_1 + k));
    OBJ_Set_Unsent(CheckBox_Mode_Filters, filters);
}

void TForm_SCN::SCN_Edit_Unsent(const CFG_Edit_Record& in_Edit) {
    // The edit handed in is the base and the window's own is merged on top. A copy is needed
    // because in_Edit is const.
    CFG_Edit_Record edit = in_Edit;
    CFG_Edit_Merge(edit, FEdit);
    FEdit = edit;
}

bool TForm_SCN::Write_Edit(const CFG_Edit_Record& in_More, std::uint8_t in_Parent) {
    // Works on a copy, so a refused request leaves FEdit as it was.
    CFG_Edit_Record edit = FEdit;
    CFG_Edit_Merge(edit, in_More);
    // Vehicle data come first from what is typed in the vehicle window, then from a loaded file.
    // With neither, the request gets a null pointer.
    std::optional<CAR_Record> car = Form_CAR ? Form_CAR->Typed_Vehicle_Data() : std::nullopt;
    if (!car) car = FLoaded_CAR;
    // On refusal the edit and the loaded vehicle data stay, and a later send can take them along.
    if (!CFG_Write_Request(edit, car ? &*car : nullptr, in_Parent)) return false;
    FEdit = {};
    FLoaded_CAR.reset();
    // After FEdit is emptied the marks come from the pending write, so the fields just sent do not
    // lose theirs.
    Edit_Mark();
    return true;
}

void TForm_SCN::Button_Get_Config_Click(QWidget* in_Owner) {
    // With nothing unsent the read is asked for straight away; otherwise the names of the unsent
    // fields go into the question.
    const QStringList unsent = CFG_Edit_Names(FEdit);
    if (unsent.isEmpty()) {
        Set_SCR_Event_Command(Event_Get_CFG);
        return;
    }
    // Typed values are never dropped unasked.
    Ask_Yes_No(in_Owner, QStringLiteral("Discard_Edit_Box"),
               QStringLiteral("Not sent yet: %1. Discard these changes and show what the device "
                              "holds?")
                   .arg(unsent.join(QStringLiteral(", "))),
               [this] {
                   // The edit has to be emptied before the fill, which would otherwise lay it over
                   // the device's record again. The fill shows the record known now, and the read
                   // then brings a fresh one.
                   FEdit = {};
                   CAN_Set_SCN_Form();
                   Set_SCR_Event_Command(Event_Get_CFG);
               });
}

// ---------------------------------------------------------------- show and close

void TForm_SCN::showEvent(QShowEvent* in_Event) {
    QWidget::showEvent(in_Event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. They must not move the window or fill it again.
    if (in_Event->spontaneous()) return;
    Form_SCN_Falg = true;
    Place_On_Show();
    CAN_Set_SCN_Form();
}

void TForm_SCN::Place_On_Show() {
    // The window is left where it is when Settings.SCN_Show is set or when there is no main window
    // to align with.
    if (Settings.SCN_Show || !Form_GEN) return;
    // Example: with the main window's top at 100, its height 700 and the panel 60 high, this
    // window starts at 125 and asks for a height of 700 - 60 - 40 = 600.
    const QRect main = Form_GEN->geometry();
    // The layout's minimum wins over a narrow main window, the screen over both.
    setGeometry(main.left(), main.top() + 25, main.width(),
                main.height() - Form_GEN->Panel_ECU->height() - 40);
    OBJ_Fit_Work_Area(this);
}

TForm_SCN::~TForm_SCN() {
    // The view is cleared so that later answers do not reach a window that is gone. The flag is
    // cleared here too, since a window can be destroyed without a close event.
    SCN_View.Clear(this);
    Form_SCN_Falg = false;
}

// Closing leaves FEdit alone: the next show fills the controls from the device's record with the
// unsent edit on top.
void TForm_SCN::closeEvent(QCloseEvent* in_Event) {
    QWidget::closeEvent(in_Event);
    Form_SCN_Falg = false;
    // The main window's button stays pressed exactly while this window is open.
    if (Form_GEN) {
        // The signal is blocked so that releasing the button here does not run what is connected
        // to its toggling.
        const QSignalBlocker block(Form_GEN->Button_Config);
        Form_GEN->Button_Config->setChecked(false);
    }
}

// ---------------------------------------------------------------- bus and protocol

void TForm_SCN::CAN_Set_Bus(int in_Num) {
    // There are three cases. With a session only the bus bit changes; without one a user's choice
    // loads the preset of that bus; during a fill without a session CFG is left as it is.
    if (Session_Any()) {
        // Only the bus changes; the rest came from the device.
        CFG.Mode = static_cast<std::uint8_t>(CFG.Mode & ~CFG_Mode_Bus);
        if (in_Num == BUS_Number_CAN) CFG.Mode |= CFG_Mode_Bus;
        // Bus is read back from the mode byte, so the flag and the bit agree.
        CFG.Bus = (CFG.Mode & CFG_Mode_Bus) != 0;
    } else if (!KV.Global_Busy) {
        // The user's choice starts from the preset; a fill only shows the record.
        CFG_Set_Data(static_cast<std::uint8_t>(in_Num));
    }
    {
        // Emptying and refilling the list would otherwise signal index changes and start the
        // protocol handler halfway.
        const QSignalBlocker block(ComboBox_Protocol);
        ComboBox_Protocol->clear();
        // On the CAN bus the list starts with preset row 1, on OBD with row 0. CAN_Set_Protocol
        // adds this offset of one again.
        if (CFG.Bus)
            ComboBox_Protocol->addItems({CFG_Default[1].Name, CFG_Default[2].Name});
        else
            ComboBox_Protocol->addItem(CFG_Default[0].Name);
        // Stands for the first protocol of the bus; a fill then selects the record's own.
        ComboBox_Protocol->setCurrentIndex(0);
    }
    // Skipped during a fill: index 0 was just selected, and taking it over would overwrite
    // CFG.Protocol before the fill has read it. The fill calls CAN_Set_Protocol itself afterwards.
    if (!KV.Global_Busy) CAN_Set_Protocol();
}

void TForm_SCN::CAN_Set_Protocol() {
    // A list without a selection reports -1, which counts as the first entry.
    const int position = std::max(ComboBox_Protocol->currentIndex(), 0);
    const std::uint8_t before = CFG.Protocol;
    // List position plus one on the CAN bus: position 1 gives protocol 2 there, and position 0 on
    // OBD gives 0. The result is held to BUS_Protocol_Max.
    CFG.Protocol = static_cast<std::uint8_t>(
        std::min(position + ((CFG.Mode & CFG_Mode_Bus) != 0 ? 1 : 0), BUS_Protocol_Max));
    // Without a device too when the protocol changed (a loaded file on the other bus).
    if (KV.Device_Connect || CFG.Protocol != before) Load_CAN_Command();
    // The blockers last to the end of the method, so the values set here are not taken for typed
    // ones. A caller acting for the user has to pack them afterwards.
    const QSignalBlocker block_request(CheckBox_Mode_Request);
    CheckBox_Mode_Request->setChecked(CFG.Request);
    const QSignalBlocker block_speed(ComboBox_Speed);
    ComboBox_Speed->setCurrentIndex(Get_BoxIndex_by_Speed(CFG.Speed));
    const QSignalBlocker block_format(ComboBox_Format);
    ComboBox_Format->setCurrentIndex(CFG.Format ? BUS_Number_Format_29_Bit
                                                : BUS_Number_Format_11_Bit);
    Memo_Hint->setPlainText(CFG_Default_Row().Support);
    // Comes last because the entries are taken from the command table, which may have been loaded
    // a few lines above.
    CAN_Set_Protocol_CommandBox();
}

void TForm_SCN::CAN_Set_Protocol_CommandBox() {
    const QSignalBlocker block_1(ComboBox_Command_1);
    const QSignalBlocker block_2(ComboBox_Command_2);
    // Disable takes position 0, so table entry k stands at position k. Pack_Config and
    // Fill_Command_Box rely on this and use the position as the index.
    QStringList items{QStringLiteral("Disable")};
    // Outside this protocol the scan list is simply 1 to CMD.Cnt in order, with the count kept in
    // element 0.
    if (CFG.Protocol != OBD_ISO15765_Number) {
        auto& list = Scan_Types.CMD_OBD_Commands;
        for (int k = 1; k <= CMD.Cnt; ++k)
            list[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(k);
        list[0] = CMD.Cnt;
    } else if (!KV.BUS_Connect) {
        // Until the vehicle has answered, every PID counts as supported.
        for (int i = 1; i <= 12; ++i)
            Scan_Types.CMD_OBD_PIDs[static_cast<std::size_t>(i)] = 0xFF;
        // Builds the list of OBD commands from the PID bytes, so it has to follow the loop that
        // sets them.
        Type_OBD_Scan_Create_Command_List();
    }
    for (int k = 1; k <= CMD.Cnt; ++k)
        items.append(LW2Hex(CMD.Code[k]) + QLatin1Char(' ') + CMD.Name[k]);
    for (QComboBox* box : {ComboBox_Command_1, ComboBox_Command_2}) {
        box->clear();
        box->addItems(items);
    }
    // Entries 1 and 2 are the starting choice, or the last one there is: with an empty table the
    // count is 1 and both boxes stand on Disable.
    ComboBox_Command_1->setCurrentIndex(std::min(1, ComboBox_Command_1->count() - 1));
    ComboBox_Command_2->setCurrentIndex(std::min(2, ComboBox_Command_2->count() - 1));
}

void TForm_SCN::CAN_Append_CommandBox() {
    const std::array<QComboBox*, 2> boxes = {ComboBox_Command_1, ComboBox_Command_2};
    std::array<std::pair<int, QString>, 2> chosen;
    // Index and text are both saved, because the rebuild below empties the lists.
    for (std::size_t i = 0; i < boxes.size(); ++i)
        chosen[i] = {boxes[i]->currentIndex(), boxes[i]->currentText()};
    CAN_Set_Protocol_CommandBox();
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        QComboBox* box = boxes[i];
        const auto& [index, text] = chosen[i];
        // The blockers of the rebuild ended with that call, so the restore needs its own.
        const QSignalBlocker block(box);
        // Entries keep their numbers; a code shown as text (no entry) comes back as text.
        if (index < 0 || (index < box->count() && box->itemText(index) == text)) {
            // Taken when there was no selection or when the same text still stands at the old
            // position.
            box->setCurrentIndex(index);
        } else {
            // Example: a table of 40 entries had a code as text at position 41. Once the table has
            // 41 entries, that position shows a new name, so the text is added again at 42.
            box->addItem(text);
            box->setCurrentIndex(box->count() - 1);
        }
    }
}

// ---------------------------------------------------------------- fill

void TForm_SCN::Fill_Command_Box(QComboBox* in_Box, int in_Slot) {
    // Slot 1 is bit 0 of CFG.Access and slot 2 is bit 1. A cleared bit means the slot is off,
    // whatever code it still holds.
    if (!Get_Bit(CFG.Access, static_cast<std::uint16_t>(1u << (in_Slot - 1)))) {
        in_Box->setCurrentIndex(0);
        return;
    }
    // Index 0 means that no entry was found for the code. One past the list cannot be selected
    // either, so both show the bare code.
    const int index = CFG.Cmd_Idx[in_Slot];
    if (index == 0 || index >= in_Box->count()) {
        // A code the table does not know (or cannot take any more) stays the slot's choice
        // until the user picks one.
        in_Box->addItem(QString::number(CFG.Cmd_Code[in_Slot]));
        // The added entry lies beyond CMD.Cnt. Pack_Config recognises it by that and leaves the
        // slot's code untouched.
        in_Box->setCurrentIndex(in_Box->count() - 1);
    } else {
        in_Box->setCurrentIndex(index);
    }
}

void TForm_SCN::CAN_Set_SCN_Form() {
    // The old state is kept and put back at the end, so a caller that had set the flag still finds
    // it set.
    const bool busy = KV.Global_Busy;
    KV.Global_Busy = true;
    // The device's record with the edits on top: a read refreshes what the user did not change.
    Edit_Begin();
    // These three controls are silenced altogether. The others still signal, but their edit
    // handlers return because Global_Busy is set.
    const QSignalBlocker block_bus(ComboBox_Bus);
    const QSignalBlocker block_protocol(ComboBox_Protocol);
    const QSignalBlocker block_filters(CheckBox_Mode_Filters);

    const int bus = CFG.Bus ? BUS_Number_CAN : BUS_Number_OBD;
    ComboBox_Bus->setCurrentIndex(bus);
    // Called by hand because the signal is blocked. It builds the protocol list of this bus, which
    // must exist before the next line can select in it.
    CAN_Set_Bus(bus);
    ComboBox_Protocol->setCurrentIndex(Get_BoxIndex_by_Protocol(CFG.Protocol));
    CAN_Set_Protocol();
    ComboBox_Speed->setCurrentIndex(Get_BoxIndex_by_Speed(CFG.Speed));
    ComboBox_Format->setCurrentIndex(CFG.Format ? BUS_Number_Format_29_Bit
                                                : BUS_Number_Format_11_Bit);
    GroupBox_Mode->setTitle(LNG_Window_Text(GroupBox_Mode->objectName(), QStringLiteral("Mode")) +
                            QStringLiteral(" [") + Hex2(CFG.Mode) + QLatin1Char(']'));
    CheckBox_Mode_Scan->setChecked(CFG.Scan);
    CheckBox_Mode_Connect->setChecked(CFG.Connect);
    CheckBox_Mode_Request->setChecked(CFG.Request);
    // The box is ticked as soon as one filter bit is set, so it does not say that they all are.
    CheckBox_Mode_Filters->setChecked(CFG.ADR_Filters != 0);
    // An index past the table names no entry: the slot's code finds it, or one is made.
    const int commands = CMD.Cnt;
    // May add entries to the command table. The count taken before shows whether it did, and then
    // the lists are rebuilt before the slots are filled; otherwise the new position would be
    // missing.
    CFG_Resolve_Cmd_Idx(false);
    if (CMD.Cnt != commands) CAN_Set_Protocol_CommandBox();
    Fill_Command_Box(ComboBox_Command_1, 1);
    Fill_Command_Box(ComboBox_Command_2, 2);
    CAN_Set_SCN_Form_PIDs();

    // Whole-number division drops the tenths: a record of 57 shows as 5. Pack_Config keeps the 57
    // as long as the box still shows 5.
    NumberBox_TMR_Start->setValue(CFG.Start / 10);
    NumberBox_TMR_Transmit->setValue(CFG.Transmit / 1000.0);
    NumberBox_TMR_Scanning->setValue(CFG.Scanning / 10);

    if (check_ECU_Program_Ver_111()) {
        CheckBox_CLV_Limit->setChecked(CFG.CLV_FAC);
        // Depends on slot 2's index, so it comes after CFG_Resolve_Cmd_Idx.
        const int formula = CLV_Formula_Index(CFG.CLV_FAC);
        NumberBox_CLV_Limit->setValue(CLV_Shown(CFG.CLV_Limit, formula));
        NumberBox_CLV_Off->setValue(CLV_Shown(CFG.CLV_Off, formula));
    } else {
        CheckBox_CLV_Limit->setChecked(false);
        // The boxes are emptied instead of showing a number that the device does not have.
        // Pack_Config skips both fields under the same version check.
        NumberBox_CLV_Limit->clear();
        NumberBox_CLV_Off->clear();
    }
    if (check_ECU_Program_Ver_112()) {
        CheckBox_CLV_Speed->setChecked(CFG.CLV_Speed);
        CheckBox_CLV_Cruise->setChecked(CFG.CLV_Cruise);
        (CFG.CLV_CruiseBy ? RadioButton_CLV_Cruise_OnOff : RadioButton_CLV_Cruise_State)
            ->setChecked(true);
        NumberBox_CLV_Cruise_On->setValue(Factor_Shown(CFG.CLV_FAC_On));
        NumberBox_CLV_Cruise_Off->setValue(Factor_Shown(CFG.CLV_FAC_Off));
    } else {
        CheckBox_CLV_Speed->setChecked(false);
        CheckBox_CLV_Cruise->setChecked(false);
        // Both radio buttons clear: only without exclusivity can neither be ticked.
        for (QRadioButton* each : {RadioButton_CLV_Cruise_OnOff, RadioButton_CLV_Cruise_State}) {
            // Exclusivity goes back on directly after the untick, so the next choice of the user
            // again unticks the other button.
            each->setAutoExclusive(false);
            each->setChecked(false);
            each->setAutoExclusive(true);
        }
        NumberBox_CLV_Cruise_On->setValue(1.0);
        NumberBox_CLV_Cruise_Off->setValue(1.0);
    }
    if (check_ECU_Program_Ver_113()) TrackBar_CLV_Speed->setValue(CFG.CLV_SpeedDiv);
    if (check_ECU_Program_Ver_114()) {
        CheckBox_Speed_Limit->setChecked(CFG.Max_Speed_On);
        NumberBox_Speed_Limit->setValue(CFG.Max_Speed);
    } else {
        CheckBox_Speed_Limit->setChecked(false);
    }
    CheckBox_CLV_Mul2->setChecked(check_ECU_Program_Ver_120() && CFG.CLV_Mul2);
    // False, because a fill is no change by the user. CFG is the device's record again from here
    // on.
    Edit_End(false);
    KV.Global_Busy = busy;
    Edit_Mark();
}

void TForm_SCN::CAN_Set_SCN_Form_PIDs() {
    const std::array<QLabel*, 4> labels = {Label_PID_1, Label_PID_2, Label_PID_3, Label_PID_4};
    for (int n = 0; n < 4; ++n) {
        QStringList bytes;
        // Label n shows elements 4n + 1 to 4n + 4 of an array counted from 1; the third label, n =
        // 2, shows 9 to 12.
        for (int i = 1; i <= 4; ++i)
            bytes.append(Hex2(Scan_Types.CMD_OBD_PIDs[static_cast<std::size_t>(4 * n + i)]));
        labels[static_cast<std::size_t>(n)]->setText(bytes.join(QLatin1Char(' ')));
    }
}

// ---------------------------------------------------------------- pack and send

void TForm_SCN::Pack_Config(bool in_Final) {
    // Writes the controls into CFG, so it must run between Edit_Begin and Edit_End. A list without
    // a selection matches neither test and leaves the field as it was; the same holds for the
    // format.
    if (ComboBox_Bus->currentIndex() == BUS_Number_OBD) CFG.Bus = false;
    if (ComboBox_Bus->currentIndex() == BUS_Number_CAN) CFG.Bus = true;
    if (ComboBox_Format->currentIndex() == BUS_Number_Format_11_Bit) CFG.Format = false;
    if (ComboBox_Format->currentIndex() == BUS_Number_Format_29_Bit) CFG.Format = true;
    // No selection (a code the list does not offer) sends the code back as it came.
    if (ComboBox_Speed->currentIndex() >= 0)
        CFG.Speed = Get_Speed_by_ComboBox(ComboBox_Speed->currentIndex());
    // 252 is 11111100 in binary: the bits of slots 1 and 2 are cleared and the other six kept. The
    // loop below sets them again for slots that are in use.
    CFG.Access &= 252;
    CFG.Scan = CheckBox_Mode_Scan->isChecked();
    CFG.Connect = CheckBox_Mode_Connect->isChecked();
    CFG.Request = CheckBox_Mode_Request->isChecked();
    CFG.CLV_FAC = CheckBox_CLV_Limit->isChecked();

    // The empty element 0 lets the slot number be used as the index.
    const std::array<QComboBox*, 3> boxes = {nullptr, ComboBox_Command_1, ComboBox_Command_2};
    for (int slot = 1; slot <= 2; ++slot) {
        const int p = boxes[static_cast<std::size_t>(slot)]->currentIndex();
        // Positions past the table are the codes a fill added as text: they keep the slot.
        if (p <= 0) continue;
        // The slot is switched on before the next check, so a code shown as text stays active
        // although its entry is not looked up.
        CFG.Access |= static_cast<std::uint8_t>(1u << (slot - 1));
        if (p > CMD.Cnt) continue;
        // Index, code and byte are copied from the same entry, so the three stay in step.
        CFG.Cmd_Idx[slot] = static_cast<std::uint8_t>(p);
        CFG.Cmd_Code[slot] = CMD.Code[p];
        CFG.Cmd_Byte[slot] = CMD.Byte[p];
    }

    // The boxes show whole seconds and whole milliseconds of what may be finer: a box left
    // as the fill set it keeps the value as it was.
    if (!Box_Shows(NumberBox_TMR_Start, CFG.Start / 10, true))
        CFG.Start = static_cast<std::uint8_t>(NumberBox_TMR_Start->value() * 10);
    // A record of 255 ms shows as 0.250, the most the box holds, and stays 255 while the box is
    // untouched. A changed value is rounded and not cut, since 0.005 * 1000 may come out slightly
    // under 5.
    if (!Box_Shows(NumberBox_TMR_Transmit, CFG.Transmit / 1000.0, true))
        CFG.Transmit =
            static_cast<std::uint8_t>(std::lround(NumberBox_TMR_Transmit->value() * 1000));
    // A changed box gives whole seconds in tenths: 7 is stored as 70.
    if (!Box_Shows(NumberBox_TMR_Scanning, CFG.Scanning / 10, true))
        CFG.Scanning = static_cast<std::uint8_t>(NumberBox_TMR_Scanning->value() * 10);

    // Each speed function's values are kept with its check box off; with it on, what the box
    // shows is what goes out, unless it shows the record's value exactly (a formula that does
    // not convert back to the same byte).
    if (check_ECU_Program_Ver_111() && CheckBox_CLV_Limit->isChecked()) {
        // Uses slot 2's command as the loop above has just stored it, so this part has to stay
        // behind that loop.
        const int formula = CLV_Formula_Index(true);
        if (!Box_Shows(NumberBox_CLV_Limit, CLV_Shown(CFG.CLV_Limit, formula), false))
            CFG.CLV_Limit = CLV_Raw(NumberBox_CLV_Limit->value(), formula);
        if (!Box_Shows(NumberBox_CLV_Off, CLV_Shown(CFG.CLV_Off, formula), false))
            CFG.CLV_Off = CLV_Raw(NumberBox_CLV_Off->value(), formula);
        // Example: a minimum of 10 with a limit of 6 raises the limit to 11. A minimum of 255
        // first goes down to 254, so that the limit can be 255. These are raw bytes, before the
        // formula.
        if (in_Final && CFG.CLV_Off >= CFG.CLV_Limit) {
            // The limit stays above its minimum, also at the top of the byte: made so when
            // the values are sent, not while they are typed.
            if (CFG.CLV_Off == 255) CFG.CLV_Off = 254;
            CFG.CLV_Limit = static_cast<std::uint8_t>(CFG.CLV_Off + 1);
            // The box is corrected to show what is sent. Its signal does nothing further because
            // the caller has set Global_Busy.
            NumberBox_CLV_Limit->setValue(CLV_Shown(CFG.CLV_Limit, formula));
        }
    }
    // With the function off, a record value outside 1 to 9 is kept while the slider rests at its
    // end. With it on, a 12 shown as 9 is written as 9.
    if (check_ECU_Program_Ver_113() &&
        !Box_Shows(TrackBar_CLV_Speed, CFG.CLV_SpeedDiv, !CheckBox_CLV_Speed->isChecked()))
        CFG.CLV_SpeedDiv = static_cast<std::uint8_t>(TrackBar_CLV_Speed->value());
    // Starts as false, so a device that fails the version check below is sent the limit switched
    // off.
    CFG.Max_Speed_On = false;
    if (check_ECU_Program_Ver_114()) {
        CFG.Max_Speed_On = CheckBox_Speed_Limit->isChecked();
        if (!Box_Shows(NumberBox_Speed_Limit, CFG.Max_Speed, !CFG.Max_Speed_On))
            CFG.Max_Speed = static_cast<std::uint8_t>(NumberBox_Speed_Limit->value());
    }
    if (check_ECU_Program_Ver_112()) {
        CFG.CLV_Speed = CheckBox_CLV_Speed->isChecked();
        CFG.CLV_Cruise = CheckBox_CLV_Cruise->isChecked();
        CFG.CLV_CruiseBy = RadioButton_CLV_Cruise_OnOff->isChecked();
        // With cruise off, a factor outside the box's range is kept. With it on, a raw 0, which
        // shows as 0.01, is written as 1.
        const bool loose = !CFG.CLV_Cruise;
        if (!Box_Shows(NumberBox_CLV_Cruise_On, Factor_Shown(CFG.CLV_FAC_On), loose))
            CFG.CLV_FAC_On = Factor_Raw(NumberBox_CLV_Cruise_On->value());
        if (!Box_Shows(NumberBox_CLV_Cruise_Off, Factor_Shown(CFG.CLV_FAC_Off), loose))
            CFG.CLV_FAC_Off = Factor_Raw(NumberBox_CLV_Cruise_Off->value());
    } else {
        CFG.CLV_Speed = false;
        CFG.CLV_Cruise = false;
        CFG.CLV_CruiseBy = false;
        // A device without cruise factors gets the neutral value: 128 / 128 = 1.0.
        CFG.CLV_FAC_On = Factor_Scale;
        CFG.CLV_FAC_Off = Factor_Scale;
    }
    CFG.CLV_Mul2 = check_ECU_Program_Ver_120() && CheckBox_CLV_Mul2->isChecked();
}

void TForm_SCN::Button_Set_Config_Click(std::uint8_t in_Parent) {
    // Pack_Config may correct the limit box in its final run, and that must not come back as a
    // typed change.
    KV.Global_Busy = true;
    Edit_Begin();
    Pack_Config(true);
    Edit_End(true);
    KV.Global_Busy = false;
    // What the device would hold after the write. It is worked out after Edit_End, when FEdit has
    // taken in the last values of the controls.
    const CFG_Record shown = CFG_Edit_Apply(CFG_Write_Shown(), FEdit);
    // The number typed in the vehicle window is an edit of its own and stays empty when that
    // window does not exist.
    const CFG_Edit_Record number = Form_CAR ? Form_CAR->Number_Edit() : CFG_Edit_Record{};
    // Without a device there is nothing to ask a number for: the write says so.
    if (!Session_Any() || (shown.Mode & CFG_Mode_Number) != 0 || !number.Empty() ||
        !check_ECU_Program_Ver_110()) {
        // Reached when there is no session, when the mode already has the number bit, when a
        // number is typed, or when the version check fails.
        Write_Edit(number, in_Parent);
        return;
    }
    // A device that keeps a vehicle number gets none without one: ask for it first.
    CAR.Date_Install = QLocale::system().toString(Timers_Today(), QLocale::ShortFormat);
    if (!Form_CAR) return;
    OBJ_Show_Form(Form_CAR);
    MSG_Create(MSG_Parent_CAR, MSG_Num_Str_Show_OK,
               QStringLiteral("Enter file name or car number up to 16 characters"), MSG_Color_Hint);
}

// ---------------------------------------------------------------- load

void TForm_SCN::Button_Load_Config_Click(QWidget* in_Owner) {
    // Over the window it was asked from, which tells what became of it.
    const std::uint8_t parent = in_Owner == Form_CAR ? MSG_Parent_CAR : MSG_Parent_SCN;
    auto* dialog = OBJ_Create<QFileDialog>(QStringLiteral("OpenDialog"), in_Owner,
                                           QStringLiteral("Load"), KV.Config_File_Path);
    // The dialog outlives this method, so it deletes itself when it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(
        {QStringLiteral("Configuration files (*.cfg)"), QStringLiteral("All files (*)")});
    // Qt's own dialog: the same on every system and reachable by the tests.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The handler runs long after this method has returned, so the parent number is captured by
    // value.
    connect(dialog, &QFileDialog::fileSelected, this,
            [this, parent](const QString& in_Path) { Load_Config_File(in_Path, parent); });
    // open() returns at once; the chosen path arrives through the signal above, and a cancelled
    // dialog sends none.
    dialog->open();
}

bool TForm_SCN::Load_Config_File(const QString& in_Path, std::uint8_t in_Parent) {
    // Either window may have closed while the dialog was open. The result goes to the window it
    // was asked from, unless that one is closed and the other is open; with both closed it stays
    // with the first.
    const bool in_car = in_Parent == MSG_Parent_CAR ? Form_CAR_Flag || !Form_SCN_Falg
                                                    : Form_CAR_Flag && !Form_SCN_Falg;
    const std::uint8_t parent = in_car ? MSG_Parent_CAR : MSG_Parent_SCN;
    CFG_Record file = CFG_Write_Shown();
    CAR_Record car;
    if (const QString refused = CFG_Check_Load_File(in_Path, file, car); !refused.isEmpty()) {
        // Up to here just local records were filled, so a refused file leaves the edit and the
        // vehicle data as they were.
        MSG_Create(parent, MSG_Num_Str_Show_OK, refused, MSG_Color_Error);
        return false;
    }
    // Every field of the file that differs from the device is the edit; its vehicle data
    // travel with it, wherever it lies.
    FEdit = CFG_Edit_Between(CFG_Write_Shown(), file);
    // Kept for Write_Edit, which falls back on it when the vehicle window has no typed data.
    FLoaded_CAR = car;
    CAR = car;
    // The fill has to come before the send: Button_Set_Config_Click packs the controls, and old
    // values still shown there would replace those of the file.
    CAN_Set_SCN_Form();
    // Also before the send, which asks the vehicle window for its number and its typed data.
    if (Form_CAR) Form_CAR->CAR_Fill_Loaded(file.CAR_Data_Num);
    Button_Set_Config_Click(parent);
    Set_SCR_Event_Command(Event_Get_CAP);
    // True says that the file was accepted; the device has not answered yet, and the user may
    // still be asked for a vehicle number.
    return true;
}

// ---------------------------------------------------------------- what the answers change

void TForm_SCN::SCN_Bus_Status_Text(const QString& in_Text) {
    Label_CAN_Bus_Status->setText(in_Text);
}

void TForm_SCN::SCN_Bus_Bar(bool in_Full) {
    OBJ_Set_Bar_Value(ProgressBar_CAN_Bus_Status, in_Full ? 1 : 0);
}

void TForm_SCN::SCN_PIDs_Visible(bool in_Visible) {
    GroupBox_PIDs->setVisible(in_Visible);
}

void TForm_SCN::SCN_Memo_Answer_Begin() {
    // Starts a new set of lines. The display keeps the old ones until SCN_Memo_Answer_End.
    FMemo_Lines.clear();
}

void TForm_SCN::SCN_Memo_Answer_Add(const QString& in_Line) {
    FMemo_Lines.append(in_Line);
}

void TForm_SCN::SCN_Memo_Answer_End() {
    // The lines are put in as one text, so the display changes once for the whole set and not for
    // each line. The call also replaces what was there and takes away the stale mark.
    Memo_Answer->setPlainText(FMemo_Lines.join(QLatin1Char('\n')));
    OBJ_Set_Stale(Memo_Answer, false);
}

void TForm_SCN::SCN_Memo_Answer_Stale() {
    OBJ_Set_Stale(Memo_Answer, true);
}

void TForm_SCN::SCN_CLV_Limit_Unit(const QString& in_Text) {
    Label_CLV_Limit->setText(in_Text);
}

void TForm_SCN::SCN_CLV_Mul2(bool in_Enabled) {
    // Blocked so that the untick below does not count as an edit by the user. Enabling the box
    // does not tick it.
    const QSignalBlocker block(CheckBox_CLV_Mul2);
    GroupBox_CLV_Mul2->setEnabled(in_Enabled);
    CheckBox_CLV_Mul2->setEnabled(in_Enabled);
    if (!in_Enabled) CheckBox_CLV_Mul2->setChecked(false);
}

// Enables the controls according to what the device's version supports. Values stay as they are,
// except that the slider goes to 6 and the filter box is unticked when filters are missing.
void TForm_SCN::SCN_Version_Controls(const View_Version_Controls& in_Controls) {
    Button_Show_Config->setEnabled(in_Controls.Show_Config);
    for (QWidget* each :
         std::initializer_list<QWidget*>{GroupBox_CLV_Limit, CheckBox_CLV_Limit, Label_CLV_Limit,
                                         NumberBox_CLV_Limit, Label_CLV_Off, NumberBox_CLV_Off})
        each->setEnabled(in_Controls.CLV_Limit);
    GroupBox_CLV_Speed->setEnabled(in_Controls.CLV_Speed_Cruise);
    CheckBox_CLV_Speed->setEnabled(in_Controls.CLV_Speed_Cruise);
    {
        const bool busy = KV.Global_Busy;
        KV.Global_Busy = true; // the program's own value, not the user's
        // 6 gives a divisor of 64. The text of the check box follows, since onChange_TrackBar does
        // not look at Global_Busy.
        TrackBar_CLV_Speed->setValue(6);
        KV.Global_Busy = busy;
    }
    GroupBox_CLV_Cruise->setEnabled(in_Controls.CLV_Speed_Cruise);
    // The slider lies inside GroupBox_CLV_Speed, so it can be used only when both this flag and
    // the group's are set.
    TrackBar_CLV_Speed->setEnabled(in_Controls.CLV_SpeedDiv);
    GroupBox_Speed_Limit->setEnabled(in_Controls.Speed_Limit);
    CheckBox_Mode_Filters->setEnabled(in_Controls.Filters);
    if (!in_Controls.Filters) {
        // Without the blocker the untick would run onChange_Mode_Filters, which sends the filters
        // to the device at once.
        const QSignalBlocker block(CheckBox_Mode_Filters);
        CheckBox_Mode_Filters->setChecked(false);
    }
    GroupBox_CLV_Mul2->setEnabled(in_Controls.CLV_Mul2);
    CheckBox_CLV_Mul2->setEnabled(in_Controls.CLV_Mul2);
}

void TForm_SCN::SCN_Cruise_Active(bool in_Active) {
    // The two bars are opposites: exactly one of them is full after this call.
    OBJ_Set_Bar_Value(ProgressBar_CLV_Cruise_On, in_Active ? 1 : 0);
    OBJ_Set_Bar_Value(ProgressBar_CLV_Cruise_Off, in_Active ? 0 : 1);
}

void TForm_SCN::onChange_Mode_Filters(bool in_Checked) {
    if (KV.Global_Busy) return;
    // Sent at once, as the main window's filter ticks are: only the filters.
    CFG_Record filters = CFG_Write_Shown();
    // Cmd_Filter counts from 1 and the field numbers below from 0, so the two loops have different
    // bounds for the same number of filters.
    for (int k = 1; k <= Max_CAN_Num; ++k)
        filters.Cmd_Filter[k] = in_Checked;
    // 255 sets all eight address filter bits and 0 clears them.
    filters.ADR_Filters = in_Checked ? 255 : 0;
    CFG_Edit_Record edit;
    for (int k = 0; k < Max_CAN_Num; ++k) {
        const auto field = static_cast<CFG_Field>(CFG_Field_Filter_1 + k);
        CFG_Edit_Set(edit, field, filters);
        // An older unsent filter choice is dropped, since this one replaces it.
        FEdit.Changed.reset(static_cast<std::size_t>(field));
    }
    // If the request is refused, the filters join the unsent edit. They stay marked and go out
    // with the next write.
    if (!CFG_Write_Request(edit, nullptr, MSG_Parent_SCN)) CFG_Edit_Merge(FEdit, edit);
    Edit_Mark();
}

void TForm_SCN::onChange_CLV_Cruise(bool in_Checked) {
    // The device applies the factors only with cruise control on.
    NumberBox_CLV_Cruise_On->setEnabled(in_Checked);
    NumberBox_CLV_Cruise_Off->setEnabled(in_Checked);
    for (QProgressBar* bar : {ProgressBar_CLV_Cruise_On, ProgressBar_CLV_Cruise_Off}) {
        bar->setVisible(in_Checked);
        // Both bars start empty, until SCN_Cruise_Active tells which state holds.
        bar->setValue(0);
    }
}

void TForm_SCN::onChange_TrackBar(int in_Value) {
    // The divisor is a power of two: 2 gives 4 and 9 gives 512. The bounds of 0 and 30 keep the
    // shift within a positive int.
    CheckBox_CLV_Speed->setText(QStringLiteral("Ch1=(Ch1*Ch2)/") +
                                QString::number(1 << std::clamp(in_Value, 0, 30)));
}
