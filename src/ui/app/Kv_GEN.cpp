#include "ui/app/Kv_GEN.h"

#include "app/Kv_LNG.h"
#include "app/Kv_Paths.h"
#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "commands/Kv_REC.h"
#include "commands/Scan_Types.h"
#include "config/Kv_CFG.h"
#include "link/Kv_ECU.h"
#include "link/Kv_GEN_View.h"
#include "link/Kv_SCR_Answer.h"
#include "link/Kv_SCR_Command.h"
#include "link/Kv_SCR_Request.h"
#include "loader/Kv_LDR.h"
#include "loader/Kv_LDR_View.h"
#include "ui/app/Kv_Pages.h"
#include "ui/commands/Kv_CAN.h"
#include "ui/commands/Kv_DSP.h"
#include "ui/config/Kv_CAR.h"
#include "ui/config/Kv_SCN.h"
#include "ui/link/Kv_Port.h"
#include "ui/loader/Kv_LDR_Group.h"
#include "ui/widgets/Unit_Component.h"
#include "ui/widgets/Unit_Message.h"
#include "ui/widgets/Unit_Objects.h"
#include "util/Unit_Files.h"
#include "util/Unit_Timers.h"
#include "util/Unit_Tools.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>

TForm_GEN* Form_GEN = nullptr;
bool Form_GEN_Show = false;

namespace {

constexpr int Form_Min_Size = 300;

// in_Text in in_Label's width: in a smaller font down to in_Min where it is long (at most the
// window's, in_Max), elided only below that; an empty text takes in_Max at once.
void Fit_Elided_Text(QLabel* in_Label, const QString& in_Text, int in_Height, double in_Min,
                     double in_Max) {
    const int width = in_Label->contentsRect().width();
    const double largest = std::max(in_Min, in_Max);
    Set_Font_Size(
        in_Label,
        in_Text.isEmpty()
            ? largest
            : std::clamp(GetFontSizeByTextWidthHeight(width, in_Height, in_Text), in_Min, largest));
    in_Label->setText(in_Label->fontMetrics().elidedText(in_Text, Qt::ElideMiddle, width));
}
constexpr int ECU_Caption_Font_Size = 18;
// The longest line of the bus texts; the bus text's font is sized so that it fits.
const QString Bus_Text_Widest = QStringLiteral("Search (39) : OBD ISO 15765-4");
constexpr int Bus_Text_Lines = 3;
// The smallest font (pixels) the drive log's file name is fitted down to.
constexpr double REC_File_Font_Min = 9;
// Below this the search hint is elided rather than made smaller.
constexpr double Search_Font_Min = 8;

// The style Settings.Style, at start-up and when it is chosen: a missing file leaves the
// look as it is and returns false; a file that cannot be used is reported and the look stays.
bool Apply_Style(QWidget* in_Owner) {
    const QString path = Get_Program_File(KV.User_Styles_File_Path, KV.Styles_File_Path,
                                          Settings.Style + QStringLiteral(".style"));
    const File_Read_Result file = File_Read_All(path, File_Cap_Text);
    if (file.Status == File_Status::Missing) return false;
    QString error = file.Reason;
    if (file.Status == File_Status::Read) {
        const QString text = QString::fromUtf8(file.Data);
        if (file.Data.contains('\0') || text.contains(QChar::ReplacementCharacter) ||
            !text.contains(QLatin1Char('{')))
            error = QStringLiteral("The file is not a style sheet.");
        else
            qApp->setStyleSheet(text);
    }
    if (error.isEmpty()) return true;
    auto* box = OBJ_Create<QMessageBox>(
        QStringLiteral("Style_Error_Box"), QMessageBox::Warning, KV.Application_Name,
        QStringLiteral("Style file %1: %2").arg(path, error), QMessageBox::Ok, in_Owner);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return true;
}

// A pick in the command list of live-value box KV.CAN_Scan_Number: entry 0 switches the box
// off, entry k shows the k-th supported OBD command; the device gets the change at once.
void CMP_Set_CAN_Command(int in_Entry) {
    const int slot = KV.CAN_Scan_Number;
    if (slot < 1 || slot > Max_CAN_Num) return;
    std::uint32_t code = 0;
    Byte byte = 0;
    if (in_Entry > 0) {
        const auto& list = Scan_Types.CMD_OBD_Commands;
        if (in_Entry > list[0] || in_Entry >= static_cast<int>(list.size())) return;
        const int c = list[in_Entry];
        if (c < 1 || c > OBD_Command_Max) return;
        code = CMD.Code[c];
        byte = CMD.Byte[c];
    }
    // The slot's command alone, on top of what the device holds; shown once the device has
    // kept it.
    CFG_Record pick = CFG;
    Set_Bit_In_Byte(pick.Access, static_cast<Byte>(slot), in_Entry > 0);
    pick.Cmd_Code[slot] = code;
    pick.Cmd_Byte[slot] = byte;
    CFG_Edit_Record edit;
    CFG_Edit_Set(edit, static_cast<CFG_Field>(CFG_Field_Command_1 + slot - 1), pick);
    CFG_Write_Request(edit, nullptr, MSG_Parent_GEN);
}

// The click a key on a live-value box stands for: Space or Enter the left one (the command
// list), G, the menu key or Shift+F10 the right one (the graph).
Qt::MouseButton CAN_Scan_Key_Button(const QKeyEvent* in_Key) {
    const Qt::KeyboardModifiers mods = in_Key->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::ShiftModifier && in_Key->key() == Qt::Key_F10) return Qt::RightButton;
    if (mods != Qt::NoModifier) return Qt::NoButton;
    switch (in_Key->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Qt::LeftButton;
    case Qt::Key_G:
    case Qt::Key_Menu:
        return Qt::RightButton;
    default:
        return Qt::NoButton;
    }
}

// The main window's pick lists: a firmware file, the command of a box.
void CMP_Install_Kinds(QWidget* in_Window) {
    ComboCheckBox_Set_Window(in_Window);
    LDR_Install_File_List(in_Window);
    // Named by its box, opened on the command the device holds for it.
    ComboCheckBox_Set_Kind(
        CMP_CAN_List_Num,
        {[] { return QStringLiteral("Commands for box %1").arg(KV.CAN_Scan_Number); },
         Type_OBD_Scan_Command_List,
         [](int in_Index, const QString&) { CMP_Set_CAN_Command(in_Index); },
         [](const QStringList&) {
             const int slot = KV.CAN_Scan_Number;
             if (slot < 1 || slot > Max_CAN_Num) return -1;
             return Type_OBD_Scan_Command_Item(
                 Get_Bit(CFG.Access, static_cast<std::uint16_t>(1u << (slot - 1))),
                 CFG.Cmd_Code[slot], CFG.Cmd_Byte[slot]);
         },
         true});
}

} // namespace

// ---------------------------------------------------------------- what the link shows

class TForm_GEN_View final : public TGEN_View {
public:
    explicit TForm_GEN_View(TForm_GEN* in_Form) : F(in_Form) {}

    void GEN_ECU_Caption(const QString& in_Text) override {
        F->Label_ECU_Caption->setText(in_Text);
        F->Fit_ECU_Caption();
    }
    void GEN_ECU_Bar(bool in_Full) override {
        OBJ_Set_Bar_Value(F->ProgressBar_ECU, in_Full ? F->ProgressBar_ECU->maximum() : 0);
    }
    void GEN_ECU_ConnectBar(bool in_Visible) override {
        F->ProgressBar_ECU->setVisible(in_Visible);
        F->Button_Port->setVisible(!in_Visible);
    }
    void GEN_Search_Text(const QString& in_Text) override { F->Show_Search_Text(in_Text); }
    void GEN_LDR_Bar_Hide() override { F->ProgressBar_LDR->hide(); }
    void GEN_RPM(const QString& in_Text) override { F->Label_RPM_Command->Set_Value(in_Text); }
    void GEN_Bus_Text(const QString& in_Text) override { F->Label_CAN_Bus->setText(in_Text); }
    void GEN_Bus_Status_Text(const QString& in_Text) override {
        F->Label_CAN_Bus_Status->setText(in_Text);
    }
    void GEN_Bus_Status_Visible(bool in_Visible) override {
        F->Label_CAN_Bus_Status->setVisible(in_Visible);
    }
    void GEN_Bus_Bar(int in_Value) override {
        OBJ_Set_Bar_Value(F->ProgressBar_CAN_Bus_Status, in_Value);
    }
    void GEN_Bus_Bar_Wide(bool in_Wide) override {
        if (in_Wide) {
            F->ProgressBar_CAN_Bus_Status->setMinimumWidth(0);
            F->ProgressBar_CAN_Bus_Status->setMaximumWidth(QWIDGETSIZE_MAX);
            F->Panel_CAN_Bus_Status->layout()->setAlignment(F->ProgressBar_CAN_Bus_Status, {});
        } else {
            F->ProgressBar_CAN_Bus_Status->setFixedWidth(Bus_Bar_Size);
        }
    }
    void GEN_Events(const QString& in_Title, const QString& in_Label,
                    const QString& in_Memo) override {
        F->GroupBox_Events->setTitle(in_Title);
        F->Label_Event->setText(in_Label);
        F->Memo_Events->setPlainText(in_Memo);
    }
    void GEN_Close() override { F->close(); }
    bool LDR_Connect_Pressed() const override { return F->Button_LDR_Connect->isChecked(); }
    void MSG_Create(std::uint8_t in_Parent, std::uint8_t in_Num, const QString& in_Text,
                    std::uint32_t in_Color) override {
        ::MSG_Create(in_Parent, in_Num, in_Text, in_Color);
        if (Form_Port && Form_Port->isVisible()) Form_Port->Place(); // never over the message
    }
    void Show_Script_Error(const QString& in_Text) override {
        // Modal for the user, but without a nested event loop: the link keeps running.
        auto* box =
            OBJ_Create<QMessageBox>(QStringLiteral("Script_Error_Box"), QMessageBox::Critical,
                                    KV.Application_Name, in_Text, QMessageBox::Ok, F);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    void CAN_Data(int in_Slot, const QString& in_Caption, const QString& in_Value,
                  bool in_Empty) override {
        if (in_Slot < 1 || in_Slot > Max_CAN_Num_Boxes || !OBD_Scan[in_Slot].Group) return;
        OBD_Scan[in_Slot].Group->setTitle(in_Caption);
        OBJ_Set_Empty(OBD_Scan[in_Slot].Group, in_Empty);
        OBD_Scan[in_Slot].Data->Set_Value(in_Value);
        ++Live_Values_Shown;
    }
    void GEN_REC_State() override { F->Show_REC_State(); }
    void GEN_Values_Stale(bool in_Stale) override {
        OBJ_Set_Stale(F->Label_RPM_Command, in_Stale);
        for (int n = 1; n <= Max_CAN_Num_Boxes; ++n)
            OBJ_Set_Stale(OBD_Scan[n].Data, in_Stale);
    }
    void CAN_Filter(int in_Slot, bool in_Checked) override {
        if (in_Slot < 1 || in_Slot > Max_CAN_Num_Boxes || !OBD_Scan[in_Slot].Filter) return;
        const QSignalBlocker block(OBD_Scan[in_Slot].Filter);
        OBD_Scan[in_Slot].Filter->setChecked(in_Checked);
    }
    void CAN_Filters_Visible(bool in_Visible) override {
        for (int n = 1; n <= Max_CAN_Num_Boxes; ++n)
            if (OBD_Scan[n].Filter) OBD_Scan[n].Filter->setVisible(in_Visible);
    }

    int Live_Values_Shown = 0;

private:
    TForm_GEN* F;
};

TForm_GEN::TForm_GEN(QWidget* in_Parent) : QWidget(in_Parent) {
    OBJ_Setup_Form(this, QStringLiteral("Form_GEN"), KV.Application_Name, Form_GEN_Design_Width,
                   Form_GEN_Design_Height, TForm_Esc::Stays);
    // The guard; set here, the layout's own minimum can never widen the window.
    setMinimumSize(Form_Min_Size, Form_Min_Size);

    // Status strip at the bottom.
    Panel_ECU = OBJ_Create<QFrame>(QStringLiteral("Panel_ECU"));
    Panel_ECU->setFixedHeight(40);
    ProgressBar_ECU = OBJ_Create<TActivity_Bar>(QStringLiteral("ProgressBar_ECU"));
    ProgressBar_ECU->setOrientation(Qt::Vertical);
    ProgressBar_ECU->setTextVisible(false);
    ProgressBar_ECU->setFixedWidth(15);
    OBJ_Set_Name(ProgressBar_ECU, QStringLiteral("Device activity"));
    Button_Port = OBJ_Create_Button(QStringLiteral("Button_Port"), QStringLiteral("Selected port"));
    Button_Port->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    Label_ECU_Caption = OBJ_Create_Centred_Label(QStringLiteral("Label_ECU_Caption"));
    Set_Font_Size(Label_ECU_Caption, ECU_Caption_Font_Size);
    Label_ECU_Caption->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Button_Config =
        OBJ_Create_Button(QStringLiteral("Button_Config"), QStringLiteral("Configuration"), true);
    // The design's width, or what the style and the font need for the whole text.
    Button_Config->setMinimumWidth(90);
    Button_Config->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    ProgressBar_LDR = OBJ_Create<QProgressBar>(QStringLiteral("ProgressBar_LDR"), Panel_ECU);
    ProgressBar_LDR->setFormat(QStringLiteral("%p %"));
    ProgressBar_LDR->setAlignment(Qt::AlignCenter);
    Set_Font_Size(ProgressBar_LDR, LDR_Bar_Height - 3);
    ProgressBar_LDR->hide();
    OBJ_Set_Name(ProgressBar_LDR, QStringLiteral("Firmware transfer"));
    // Where the transfer's bar runs; no device answers while it says where it searches.
    Label_ECU_Search = OBJ_Create_Centred_Label(QStringLiteral("Label_ECU_Search"));
    Label_ECU_Search->setParent(Panel_ECU);
    Label_ECU_Search->hide();
    // The caption keeps clear of the transfer's bar below it.
    Label_ECU_Caption->setContentsMargins(0, 0, 0, LDR_Bar_Height);
    Label_ECU_Caption->installEventFilter(this);
    auto* ecu = new QHBoxLayout(Panel_ECU);
    ecu->setContentsMargins(4, 4, 4, 4);
    ecu->addWidget(ProgressBar_ECU);
    ecu->addWidget(Button_Port);
    ecu->addWidget(Label_ECU_Caption, 1);
    ecu->addWidget(Button_Config);

    // Right-hand column.
    GroupBox_CAN_Bus =
        OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_CAN_Bus"), QStringLiteral("CAN bus"));
    Label_CAN_Bus = OBJ_Create_Centred_Label(QStringLiteral("Label_CAN_Bus"));
    Label_CAN_Bus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    Label_CAN_Bus->installEventFilter(this);
    Panel_CAN_Bus_Status = OBJ_Create<QFrame>(QStringLiteral("Panel_CAN_Bus_Status"));
    ProgressBar_CAN_Bus_Status =
        OBJ_Create<TActivity_Bar>(QStringLiteral("ProgressBar_CAN_Bus_Status"));
    ProgressBar_CAN_Bus_Status->setTextVisible(false);
    ProgressBar_CAN_Bus_Status->setFixedSize(Bus_Bar_Size, Bus_Bar_Size);
    OBJ_Set_Name(ProgressBar_CAN_Bus_Status, QStringLiteral("CAN bus activity"));
    Label_CAN_Bus_Status = OBJ_Create_Centred_Label(QStringLiteral("Label_CAN_Bus_Status"),
                                                    QStringLiteral("CAN Bus Status"));
    auto* status = new QHBoxLayout(Panel_CAN_Bus_Status);
    status->setContentsMargins(0, 0, 0, 0);
    status->addWidget(ProgressBar_CAN_Bus_Status);
    status->addWidget(Label_CAN_Bus_Status, 1);
    auto* bus = new QVBoxLayout(GroupBox_CAN_Bus);
    bus->setContentsMargins(4, 15, 4, 4);
    bus->addWidget(Label_CAN_Bus, 1);
    bus->addWidget(Panel_CAN_Bus_Status);

    GroupBox_RPM_Command =
        OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_RPM_Command"), QStringLiteral("RPM"));
    Label_RPM_Command =
        OBJ_Create<TValue_Label>(QStringLiteral("Label_RPM_Command"), QStringLiteral("0000"));
    Label_RPM_Command->setAlignment(Qt::AlignCenter);
    Set_Font_Size(Label_RPM_Command, 20);
    // The layout keeps the value's room; the value itself is in none.
    Label_RPM_Command->ensurePolished();
    const QMargins rpm_margins(4, 15, 4, 4);
    auto* rpm = new QVBoxLayout(GroupBox_RPM_Command);
    rpm->setContentsMargins(rpm_margins);
    rpm->addSpacerItem(new QSpacerItem(0, Label_RPM_Command->sizeHint().height()));
    OBJ_Keep_In_Box(Label_RPM_Command, GroupBox_RPM_Command, rpm_margins);

    GroupBox_Events =
        OBJ_Create<TGroupBox_Elided>(QStringLiteral("GroupBox_Events"), QStringLiteral("Events"));
    Label_Event =
        OBJ_Create_Centred_Label(QStringLiteral("Label_Event"), QStringLiteral("Select event"));
    Memo_Events = OBJ_Create<QPlainTextEdit>(QStringLiteral("Memo_Events"));
    Memo_Events->setReadOnly(true);
    // Two lines at the least (the list is one line, it scrolls), so that the whole column
    // fits at the design size.
    Memo_Events->setMinimumHeight(2 * Memo_Events->fontMetrics().lineSpacing() +
                                  2 * Memo_Events->frameWidth() +
                                  static_cast<int>(2 * Memo_Events->document()->documentMargin()));
    auto* events = new QVBoxLayout(GroupBox_Events);
    events->setContentsMargins(8, 15, 8, 8);
    events->addWidget(Label_Event);
    events->addWidget(Memo_Events, 1);

    GroupBox_LDR = OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_LDR"), QStringLiteral("Loader"));
    Label_LDR_File =
        OBJ_Create_Centred_Label(QStringLiteral("Label_LDR_File"), QStringLiteral("File control"));
    Layout_LDR_Btn = OBJ_Create<QWidget>(QStringLiteral("Layout_LDR_Btn"));
    Layout_LDR_Btn->setFixedHeight(22);
    Button_LDR_Select =
        OBJ_Create_Button(QStringLiteral("Button_LDR_Select"), QStringLiteral("Select"));
    Button_LDR_Select->setEnabled(false);
    Button_LDR_Load = OBJ_Create_Button(QStringLiteral("Button_LDR_Load"), QStringLiteral("Load"));
    Button_LDR_Load->setEnabled(false);
    auto* ldr_btn = new QHBoxLayout(Layout_LDR_Btn);
    ldr_btn->setContentsMargins(0, 0, 0, 0);
    ldr_btn->setSpacing(4);
    ldr_btn->addWidget(Button_LDR_Select);
    ldr_btn->addWidget(Button_LDR_Load);
    Button_LDR_Connect =
        OBJ_Create_Button(QStringLiteral("Button_LDR_Connect"), QStringLiteral("Connect"), true);
    auto* ldr = new QVBoxLayout(GroupBox_LDR);
    ldr->setContentsMargins(8, 15, 8, 8);
    ldr->addWidget(Label_LDR_File);
    ldr->addWidget(Layout_LDR_Btn);
    ldr->addSpacing(4);
    ldr->addWidget(Button_LDR_Connect);

    GroupBox_REC =
        OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_REC"), QStringLiteral("Drive log"));
    Button_REC_Record =
        OBJ_Create_Button(QStringLiteral("Button_REC_Record"), QStringLiteral("Record"), true);
    // The file name is elided to the column; the whole path is its tool tip.
    Label_REC_File = OBJ_Create_Centred_Label(QStringLiteral("Label_REC_File"));
    Label_REC_File->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Label_REC_File->installEventFilter(this);
    Label_REC_Rows = OBJ_Create_Centred_Label(QStringLiteral("Label_REC_Rows"));
    // The switch beside the rows, the file below both across the column: two lines, so that
    // the column keeps its height at the design size.
    Button_REC_Record->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* rec_switch = new QHBoxLayout;
    rec_switch->setContentsMargins(0, 0, 0, 0);
    rec_switch->addWidget(Button_REC_Record);
    rec_switch->addWidget(Label_REC_Rows, 1);
    auto* rec = new QVBoxLayout(GroupBox_REC);
    rec->setContentsMargins(8, 15, 8, 4);
    rec->setSpacing(2);
    rec->addLayout(rec_switch);
    rec->addWidget(Label_REC_File);
    connect(Button_REC_Record, &QToolButton::toggled, this,
            [this](bool in_On) { REC_Switch(in_On); });

    // The language of the language tables' texts, chosen here and kept at exit.
    GroupBox_Language =
        OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_Language"), QStringLiteral("Language"));
    ComboBox_Language = OBJ_Create<QComboBox>(QStringLiteral("ComboBox_Language"));
    auto* language = new QVBoxLayout(GroupBox_Language);
    language->setContentsMargins(4, 15, 4, 4);
    language->addWidget(ComboBox_Language);
    connect(ComboBox_Language, &QComboBox::activated, this, [this](int in_Index) {
        MSG_Create(MSG_Parent_GEN, MSG_Num_Str_Show_OK,
                   LNG_Set_Language(ComboBox_Language->itemText(in_Index)), MSG_Color_Hint);
    });

    // The windows' style, chosen the same way: applied at once and kept at exit.
    GroupBox_Style =
        OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_Style"), QStringLiteral("Style"));
    ComboBox_Style = OBJ_Create<QComboBox>(QStringLiteral("ComboBox_Style"));
    auto* style = new QVBoxLayout(GroupBox_Style);
    style->setContentsMargins(4, 15, 4, 4);
    style->addWidget(ComboBox_Style);
    connect(ComboBox_Style, &QComboBox::activated, this, [this](int in_Index) {
        Settings.Style = ComboBox_Style->itemText(in_Index);
        // One without a file is Qt's own look, as a start with it shows.
        if (!Apply_Style(this)) qApp->setStyleSheet(QString());
        // The new style's frames and fonts: every fitted text fitted again.
        Create_Pages();
        Fit_ECU_Caption();
        Fit_Bus_Text();
        Show_REC_State();
        Arrange_Choices();
    });

    auto* set_content = new QWidget;
    auto* set = new QVBoxLayout(set_content);
    set->setContentsMargins(0, 0, 0, 0);
    set->setSpacing(0); // the column fits at the design size with both choices in it
    set->addWidget(GroupBox_CAN_Bus);
    set->addWidget(GroupBox_RPM_Command);
    set->addWidget(GroupBox_Events, 1);
    // Side by side, so that the column keeps its height (Arrange_Choices). Fixed shares of the
    // column (the styles' names are the longer), not the lists' size hints: under a style
    // sheet those leave out the arrow.
    FChoices = new QBoxLayout(QBoxLayout::LeftToRight);
    FChoices->setSpacing(0);
    FChoices->addWidget(GroupBox_Language, 17);
    FChoices->addWidget(GroupBox_Style, 23);
    set->addLayout(FChoices);
    set->addWidget(GroupBox_REC);
    set->addWidget(GroupBox_LDR);
    VertScrollBox_SET = OBJ_Create<QScrollArea>(QStringLiteral("VertScrollBox_SET"));
    VertScrollBox_SET->setWidgetResizable(true);
    VertScrollBox_SET->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    VertScrollBox_SET->setFrameShape(QFrame::NoFrame);
    VertScrollBox_SET->setWidget(set_content);
    VertScrollBox_SET->setFixedWidth(SET_Column_Width);

    VertScrollBox_CAN_Data = OBJ_Create<QScrollArea>(QStringLiteral("VertScrollBox_CAN_Data"));
    VertScrollBox_CAN_Data->setWidgetResizable(true);
    VertScrollBox_CAN_Data->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    VertScrollBox_CAN_Data->setFrameShape(QFrame::NoFrame);
    CAN_Data_Content = OBJ_Create<QWidget>(QStringLiteral("CAN_Data_Content"));
    VertScrollBox_CAN_Data->setWidget(CAN_Data_Content);

    Layout_GEN = OBJ_Create<QWidget>(QStringLiteral("Layout_GEN"));
    auto* body = new QHBoxLayout(Layout_GEN);
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(VertScrollBox_CAN_Data, 1);
    body->addWidget(VertScrollBox_SET);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(Layout_GEN, 1);
    main->addWidget(Panel_ECU);

    connect(Button_Config, &QToolButton::toggled, this, [](bool in_Pressed) {
        if (!Form_SCN) return;
        if (in_Pressed)
            Form_SCN->show();
        else
            Form_SCN->close();
    });
    connect(Button_Port, &QToolButton::clicked, this, [] { OBJ_Show_Form(Form_Port); });
    connect(Button_LDR_Connect, &QToolButton::clicked, this, [this](bool in_Pressed) {
        if (in_Pressed || !LDR.LDR_Programming) {
            LDR_Btn_Connect_Push();
            return;
        }
        // Released during an update: kept pressed until the user says so.
        const QSignalBlocker block(Button_LDR_Connect);
        Button_LDR_Connect->setChecked(true);
        Ask_Yes_No(this, QStringLiteral("Transfer_Release_Box"),
                   QStringLiteral("The firmware update is not finished. Releasing Connect now "
                                  "leaves the device with an incomplete program. Release anyway?"),
                   [this] {
                       if (!Button_LDR_Connect->isChecked()) return; // released meanwhile
                       const bool stopped = LDR.LDR_Programming;
                       {
                           const QSignalBlocker release(Button_LDR_Connect);
                           Button_LDR_Connect->setChecked(false);
                       }
                       LDR_Btn_Connect_Push();
                       if (stopped)
                           MSG_Create(MSG_Parent_GEN, MSG_Num_Str_Show_OK,
                                      QStringLiteral("The firmware update was stopped: the "
                                                     "device may hold an incomplete program. To "
                                                     "finish it, press Connect, then Load again."),
                                      MSG_Color_Error);
                   });
    });
    connect(Button_LDR_Load, &QToolButton::clicked, this, [] {
        // A file list left open is closed unapplied: the file is the one just checked.
        LDR_Close_File_List();
        LDR_Btn_Load_Push();
    });
    connect(Button_LDR_Select, &QToolButton::clicked, this,
            [] { ComboCheckBox_Create(CMP_HEX_File_Num, 0); });

    Apply_Style(this);
    FView = std::make_unique<TForm_GEN_View>(this);
    GEN_View.Set(FView.get());
    FLDR_View = LDR_Create_Group_View(this);
    LDR_View.Set(FLDR_View.get());
    MSG_Set_Window(MSG_Parent_GEN, this);
    CMP_Install_Kinds(this);
}

TForm_GEN::~TForm_GEN() {
    GEN_View.Clear(FView.get());
    LDR_View.Clear(FLDR_View.get());
    MSG_Destroy();
    ComboCheckBox_Destroy();
}

int TForm_GEN::Live_Values_Shown() const {
    return FView->Live_Values_Shown;
}

// The caption keeps its design size while it fits and shrinks when it does not.
QString TForm_GEN::REC_Switch(bool in_On, const QString& in_Path) {
    QString error;
    if (in_On)
        error = REC_Start(in_Path);
    else
        REC_Stop();
    if (!error.isEmpty())
        MSG_Create(MSG_Parent_GEN, MSG_Num_Cannot_Save_File, error, MSG_Color_Error);
    Show_REC_State();
    return error;
}

// The switch as the log is (a failed write turns it off); the file and its rows stay shown
// after the session, so that the user finds what was recorded.
void TForm_GEN::Show_REC_State() {
    {
        const QSignalBlocker block(Button_REC_Record);
        Button_REC_Record->setChecked(REC.On);
    }
    // The file name in a smaller font where the column is narrow, elided only below that.
    // No name takes the largest size at once: fitting nothing would try every size up to
    // the limit, loading a font for each (most of the main window's first show).
    const QString name = REC.Path.isEmpty() ? QString() : QFileInfo(REC.Path).fileName();
    const int width = Label_REC_File->contentsRect().width();
    const double window_font = Font_Size(font());
    if (name != FREC_Fitted.Name || width != FREC_Fitted.Width || window_font != FREC_Fitted.Font) {
        FREC_Fitted = {name, width, window_font};
        Fit_Elided_Text(Label_REC_File, name, Font_Size_Max, REC_File_Font_Min, window_font);
        Label_REC_File->setToolTip(QDir::toNativeSeparators(REC.Path));
    }
    Label_REC_Rows->setText(REC.Path.isEmpty() ? QString()
                            : REC.Rows == 1    ? QStringLiteral("1 row")
                                               : QStringLiteral("%1 rows").arg(REC.Rows));
}

void TForm_GEN::Show_Search_Text(const QString& in_Text) {
    FSearch_Text = in_Text;
    Fit_Elided_Text(Label_ECU_Search, in_Text, LDR_Bar_Height, Search_Font_Min, Font_Size(font()));
    Label_ECU_Search->setToolTip(in_Text);
    Label_ECU_Search->setVisible(!in_Text.isEmpty());
}

void TForm_GEN::Fit_ECU_Caption() {
    const QRect space = Label_ECU_Caption->contentsRect();
    Set_Font_Size(Label_ECU_Caption,
                  std::min<double>(ECU_Caption_Font_Size,
                                   GetFontSizeByTextWidthHeight(space.width(), space.height(),
                                                                Label_ECU_Caption->text())));
}

// The bus text never wraps and keeps the height of its longest text, so nothing below it
// moves as the texts change; its font shrinks below the window's when the column is narrow.
void TForm_GEN::Fit_Bus_Text() {
    const double fit = GetFontSizeByTextWidthHeight(Label_CAN_Bus->contentsRect().width(),
                                                    Font_Size_Max, Bus_Text_Widest);
    Set_Font_Size(Label_CAN_Bus, std::min(Font_Size(font()), fit));
    const QFontMetricsF metrics(Label_CAN_Bus->font());
    Label_CAN_Bus->setFixedHeight(static_cast<int>(
        std::ceil(metrics.height() + (Bus_Text_Lines - 1) * metrics.lineSpacing())));
}

// The transfer's bar runs along the foot of the caption's place, so that the caption (the
// warning not to disconnect) stays readable above it while the bar moves.
void TForm_GEN::Place_LDR_Bar() {
    const QRect caption = Label_ECU_Caption->geometry();
    ProgressBar_LDR->setGeometry(caption.left(), caption.bottom() + 1 - LDR_Bar_Height,
                                 caption.width(), LDR_Bar_Height);
    ProgressBar_LDR->raise();
    Label_ECU_Search->setGeometry(ProgressBar_LDR->geometry());
    Label_ECU_Search->raise();
    Show_Search_Text(FSearch_Text); // fitted to the new width
}

bool TForm_GEN::eventFilter(QObject* in_Watched, QEvent* in_Event) {
    if (in_Watched == Label_ECU_Caption &&
        (in_Event->type() == QEvent::Resize || in_Event->type() == QEvent::Move))
        Place_LDR_Bar();
    if (in_Event->type() == QEvent::Resize) {
        if (in_Watched == Label_ECU_Caption) Fit_ECU_Caption();
        if (in_Watched == Label_CAN_Bus) Fit_Bus_Text();
        if (in_Watched == Label_REC_File) Show_REC_State();
    }
    if (in_Event->type() == QEvent::MouseButtonPress) {
        const int slot = in_Watched->property("Tag").toInt();
        if (slot >= 1 && slot <= Max_CAN_Num_Boxes) {
            onMouseDown_CAN_Scan(slot, static_cast<QMouseEvent*>(in_Event)->button());
            return true;
        }
    }
    if (in_Event->type() == QEvent::KeyPress) {
        const int slot = in_Watched->property("Tag").toInt();
        const Qt::MouseButton button = CAN_Scan_Key_Button(static_cast<QKeyEvent*>(in_Event));
        if (slot >= 1 && slot <= Max_CAN_Num_Boxes && button != Qt::NoButton) {
            onMouseDown_CAN_Scan(slot, button);
            // The keyboard user goes on from the box once the list is gone, however it closed.
            if (button == Qt::LeftButton && ComboCheckBox.Panel) {
                const QPointer<QWidget> box = static_cast<QWidget*>(in_Watched);
                connect(ComboCheckBox.Panel, &QObject::destroyed, this, [box] {
                    if (box) box->setFocus();
                });
            }
            return true;
        }
    }
    return QWidget::eventFilter(in_Watched, in_Event);
}

void TForm_GEN::onMouseDown_CAN_Scan(int in_Slot, Qt::MouseButton in_Button) {
    KV.CAN_Scan_Number = static_cast<Byte>(in_Slot);
    if (in_Button == Qt::LeftButton)
        ComboCheckBox_Create(CMP_CAN_List_Num, 0);
    else
        DSP_Create(static_cast<std::uint8_t>(in_Slot));
}

void TForm_GEN::onChange_ADR_Filter(int in_Slot, bool in_Checked) {
    if (KV.Global_Busy) return;
    CFG_Record tick = CFG;
    Set_Bit_In_Byte(tick.ADR_Filters, static_cast<Byte>(in_Slot), in_Checked);
    tick.Cmd_Filter[in_Slot] = in_Checked;
    CFG_Edit_Record edit;
    CFG_Edit_Set(edit, static_cast<CFG_Field>(CFG_Field_Filter_1 + in_Slot - 1), tick);
    // Not taken: the box shows what the device holds again.
    if (!CFG_Write_Request(edit, nullptr, MSG_Parent_GEN))
        GEN_View().CAN_Filter(in_Slot, CFG.Cmd_Filter[in_Slot]);
}

// ---------------------------------------------------------------- geometry

// The un-maximised place and size a window was restored with while maximised.
constexpr const char* Restored_Normal = "Restored_Normal";

void Form_Centre_On_GEN(QWidget* in_Form) {
    if (!Form_GEN) return;
    QRect own(QPoint(), in_Form->size().grownBy(OBJ_Form_Frame(in_Form)));
    own.moveCenter(Form_GEN->frameGeometry().center());
    in_Form->move(own.topLeft());
    // On the main window's screen, its title bar never above the top.
    OBJ_Fit_Work_Area(in_Form);
}

void Form_Stay_Above_GEN(QWidget* in_Form) {
    in_Form->setParent(Form_GEN, (in_Form->windowFlags() & ~Qt::WindowType_Mask) | Qt::Tool);
}

void Form_GEN_Check_Size(QWidget* in_Form) {
    QSize size = in_Form->size();
    if (size.width() < Form_Min_Size) size.setWidth(Form_Min_Size);
    if (size.height() < Form_Min_Size) size.setHeight(Form_Min_Size);
    if (size != in_Form->size()) in_Form->resize(size);
}

void Form_Set_Geometry(QWidget* in_Form, bool in_Screen, int in_X, int in_Y, int in_Width,
                       int in_Height) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // A file may hold any numbers: keep the window usable and on a screen.
    const int width = std::clamp(in_Width, Form_Min_Size, std::max(Form_Min_Size, area.width()));
    const int height = std::clamp(in_Height, Form_Min_Size, std::max(Form_Min_Size, area.height()));
    in_Form->resize(width, height);
    Form_GEN_Check_Size(in_Form);
    QPoint pos(in_X, in_Y);
    const QRect wanted(pos, in_Form->frameGeometry().size());
    bool on_screen = false;
    for (QScreen* each : QGuiApplication::screens())
        on_screen = on_screen || each->availableGeometry().intersects(wanted);
    if ((in_X == 0 && in_Y == 0) || !on_screen)
        pos = QPoint(area.left() + (area.width() - width) / 2,
                     area.top() + (area.height() - height) / 2);
    in_Form->move(pos);
    // Frame and all within the screen it is on, as a smaller screen than the last one needs.
    OBJ_Fit_Work_Area(in_Form);
    // Placed first, so that un-maximising gives the stored size and place.
    if (in_Screen) {
        in_Form->setProperty(Restored_Normal, QRect(in_Form->pos(), in_Form->size()));
        in_Form->setWindowState(in_Form->windowState() | Qt::WindowMaximized);
    }
}

Settings_Window Form_Get_Geometry(const QWidget* in_Form, const QRect& in_Stored) {
    const bool maximised = in_Form->isMaximized();
    QRect rect(in_Form->pos(), in_Form->size());
    if (maximised) {
        // A window maximised before it was first shown may have no normal geometry; one never
        // shown normal keeps the frame place it was given, which no frame offset must move.
        const QRect normal = in_Form->normalGeometry();
        const QRect restored = in_Form->property(Restored_Normal).toRect();
        const QPoint frame = in_Form->geometry().topLeft() - in_Form->pos();
        if (!normal.isValid())
            rect = in_Stored;
        else if (normal == restored)
            rect = restored;
        else
            rect = QRect(normal.topLeft() - frame, normal.size());
    }
    if (rect.width() < Form_Min_Size || rect.height() < Form_Min_Size) rect = in_Stored;
    rect.setSize(rect.size().expandedTo(QSize(Form_Min_Size, Form_Min_Size)));
    return {maximised, rect};
}

Settings_Window TForm_GEN::Window_Geometry() const {
    return Form_Get_Geometry(this, QRect(Settings.GEN_Pos_X, Settings.GEN_Pos_Y, Settings.GEN_Width,
                                         Settings.GEN_Height));
}

void TForm_GEN::showEvent(QShowEvent* in_Event) {
    QWidget::showEvent(in_Event);
    if (FShown) return;
    FShown = true;
    Form_GEN_First_Show();
}

void TForm_GEN::setVisible(bool in_Visible) {
    const bool first = in_Visible && !FPlaced;
    if (first) {
        FPlaced = true;
        Form_Set_Geometry(this, Settings.GEN_Screen, Settings.GEN_Pos_X, Settings.GEN_Pos_Y,
                          Settings.GEN_Width, Settings.GEN_Height);
    }
    QWidget::setVisible(in_Visible);
    if (first && Settings.SCN_Show && Form_SCN) {
        Form_Set_Geometry(Form_SCN, Settings.SCN_Screen, Settings.SCN_Pos_X, Settings.SCN_Pos_Y,
                          Settings.SCN_Width, Settings.SCN_Height);
        Form_SCN->show();
        Form_SCN->raise();
        Form_SCN->activateWindow();
        Button_Config->setChecked(true);
    }
}

void TForm_GEN::Form_GEN_First_Show() {
    // The start-up's wait counts from here, not from when the live panel is made.
    Timer_Event_ON(Timer_Event_Number_Show, 100);
    KV.BUS_Connect = false;
    CAN_Create_Data(CAN_Data_Content);
    for (int n = 1; n <= Max_CAN_Num_Boxes; ++n) {
        OBD_Scan[n].Group->installEventFilter(this);
        // Reached with Tab; the keys of a click are in eventFilter.
        OBD_Scan[n].Group->setFocusPolicy(Qt::TabFocus);
        connect(OBD_Scan[n].Filter, &QCheckBox::toggled, this,
                [this, n](bool in_Checked) { onChange_ADR_Filter(n, in_Checked); });
    }
    Label_CAN_Bus->setText(QStringLiteral("Disconnect"));
    {
        const QSignalBlocker block(ComboBox_Language);
        ComboBox_Language->addItems(LNG_Get_Language_List());
        ComboBox_Language->setCurrentText(Settings.Language);
    }
    {
        const QSignalBlocker block(ComboBox_Style);
        ComboBox_Style->addItems(Get_Program_File_Names(KV.User_Styles_File_Path,
                                                        KV.Styles_File_Path,
                                                        QStringLiteral("style"), Settings.Style));
        ComboBox_Style->setCurrentText(Settings.Style);
    }
    setWindowTitle(QStringLiteral("KV-R4 " KVR4_VERSION " " KVR4_RELEASE_DATE));
    Button_Config->setVisible(true);
}

void TForm_GEN::Arrange_Choices() {
    if (!FChoices) return; // not built yet
    // Once the column scrolls, its height no longer counts, and its scroll bar takes width:
    // each choice gets the column's width then.
    const bool stacked = FChoices->direction() == QBoxLayout::TopToBottom;
    const int side_by_side = VertScrollBox_SET->widget()->minimumSizeHint().height() -
                             (stacked ? GroupBox_Style->minimumSizeHint().height() : 0);
    FChoices->setDirection(side_by_side > VertScrollBox_SET->height() ? QBoxLayout::TopToBottom
                                                                      : QBoxLayout::LeftToRight);
}

void TForm_GEN::resizeEvent(QResizeEvent* in_Event) {
    QWidget::resizeEvent(in_Event);
    Arrange_Choices();
    if (!Form_GEN_Show) return;
    Form_GEN_Check_Size(this);
    Create_Pages();
}

void TForm_GEN::Close_On_Signal(const QString& in_Signal, std::FILE* in_Report) {
    std::fprintf(in_Report, "%s: %s received, closing\n", qPrintable(KV.Application_Name),
                 qPrintable(in_Signal));
    // Kept: a close put off until the device's next answer is unattended too.
    FClose_Report = in_Report;
    close();
}

void TForm_GEN::closeEvent(QCloseEvent* in_Event) {
    // A question of this close is open already: the settings not kept, or the update running.
    // One answered (it has a result) is on its way out.
    static const QStringList questions{
        QStringLiteral("Settings_Error_Box"), QStringLiteral("Transfer_Close_Box"),
        QStringLiteral("Transfer_Release_Box"), QStringLiteral("Write_Close_Box"),
        QStringLiteral("Vehicle_Data_Close_Box")};
    for (auto* box : findChildren<QMessageBox*>()) {
        if (FClose_Report || box->result() != 0 || !questions.contains(box->objectName())) continue;
        box->raise();
        in_Event->ignore();
        return;
    }
    // Nobody answers a question: the close goes ahead as a "Yes" would let it, and says so.
    const char* unanswered = nullptr;
    if (LDR.LDR_Programming)
        unanswered = "the firmware update was not finished: the device is left with an "
                     "incomplete program. To finish it, start the program again, connect the "
                     "loader and press Load.";
    else if (SCR_Answer.CFG_Write_Pending && !KV.Device_Connect)
        unanswered = "the configuration had not reached the device yet and is dropped.";
    else if (Form_CAR && Form_CAR->Has_Unsaved())
        unanswered = "the vehicle data typed in the vehicle window were not saved.";
    if (FClose_Report && unanswered && !KV.Program_Close) {
        std::fprintf(FClose_Report, "%s: %s\n", qPrintable(KV.Application_Name), unanswered);
        KV.Program_Close = true;
    }
    // An update cut short leaves the device without a whole program: asked first.
    if (LDR.LDR_Programming && !KV.Program_Close) {
        in_Event->ignore();
        Ask_Yes_No(this, QStringLiteral("Transfer_Close_Box"),
                   QStringLiteral("The firmware update is not finished. Closing now leaves the "
                                  "device with an incomplete program: to finish it, start the "
                                  "program again, connect the loader and press Load. Close "
                                  "anyway?"),
                   [this] {
                       // At once: the loader's answers do not end the program as the
                       // device's do.
                       KV.Program_Close = true;
                       close();
                   });
        return;
    }
    // A Set waiting for the device to answer again would be dropped: asked first.
    if (SCR_Answer.CFG_Write_Pending && !KV.Device_Connect && !KV.Program_Close) {
        in_Event->ignore();
        Ask_Yes_No(this, QStringLiteral("Write_Close_Box"),
                   QStringLiteral("The configuration has not reached the device yet: it is sent "
                                  "when the device answers. Closing now drops it. Close anyway?"),
                   [this] {
                       KV.Program_Close = true;
                       close();
                   });
        return;
    }
    // Vehicle data typed and not saved would be dropped: asked first.
    if (Form_CAR && Form_CAR->Has_Unsaved() && !KV.Program_Close) {
        in_Event->ignore();
        Ask_Yes_No(this, QStringLiteral("Vehicle_Data_Close_Box"),
                   QStringLiteral("The vehicle data typed in the vehicle window are not saved. "
                                  "Closing now drops them. Close anyway?"),
                   [this] {
                       KV.Program_Close = true;
                       close();
                   });
        return;
    }
    if (KV.Program_Close || !KV.Device_Connect) {
        // Every question of this close is answered: the other windows close without asking.
        KV.Program_Close = true;
        ECU_Close();
        Settings_Save_Data data;
        data.GEN = Window_Geometry();
        data.SCN_Open = Form_SCN && Form_SCN->isVisible();
        if (data.SCN_Open)
            data.SCN = Form_Get_Geometry(Form_SCN, QRect(Settings.SCN_Pos_X, Settings.SCN_Pos_Y,
                                                         Settings.SCN_Width, Settings.SCN_Height));
        data.DSP = DSP_Settings_Data();
        QStringList errors{Save_Settings(data), LSN_Session_End()};
        errors.removeAll(QString());
        const QString error = errors.join(QLatin1Char('\n'));
        Timers.Timer_Event->Stop();
        Timers.Timer_Transmit->Stop();
        if (!error.isEmpty() && FClose_Report)
            std::fprintf(FClose_Report, "%s: %s\n", qPrintable(KV.Application_Name),
                         qPrintable(error));
        if (error.isEmpty() || FClose_Report) {
            in_Event->accept();
            QCoreApplication::quit();
            return;
        }
        // The link is closed already; the program ends once the user has read why the
        // settings were not kept.
        in_Event->ignore();
        auto* box =
            OBJ_Create<QMessageBox>(QStringLiteral("Settings_Error_Box"), QMessageBox::Warning,
                                    KV.Application_Name, error, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // exit(), not quit(): quit() would ask this window again, which refuses.
        connect(box, &QMessageBox::finished, qApp, [] { QCoreApplication::exit(0); });
        box->open();
        return;
    }
    // A device is answering: close after its next answer, so no exchange is cut.
    KV.Program_Close = true;
    in_Event->ignore();
}
