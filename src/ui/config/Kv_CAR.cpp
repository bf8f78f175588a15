#include "ui/config/Kv_CAR.h"

#include "app/Kv_LNG.h"
#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "commands/Kv_Maths.h"
#include "config/Kv_CFG.h"
#include "link/Kv_SCR_Answer.h"
#include "link/Kv_SCR_Command.h"
#include "link/Kv_SCR_Request.h"
#include "link/Kv_Session.h"
#include "link/Kv_Versions.h"
#include "ui/app/Kv_GEN.h"
#include "ui/config/Kv_CFG_Buttons.h"
#include "ui/config/Kv_SCN.h"
#include "ui/widgets/Unit_Message.h"
#include "ui/widgets/Unit_Objects.h"
#include "util/Unit_Calc.h"
#include "util/Unit_Timers.h"
#include "util/Unit_Tools.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextOption>
#include <QToolButton>
#include <QVBoxLayout>

// Null until a window is made, so the scanning window tests it before it shows or fills the
// vehicle window.
TForm_CAR* Form_CAR = nullptr;
// Inside the class the plain name finds the member function of the same name, which is why the
// methods below write ::Form_CAR_Flag to reach this variable.
bool Form_CAR_Flag = false;

namespace {

// A date as text in the system's short format. The record holds dates as such texts, so they are
// shown and stored but cannot be compared or sorted as dates.
QString Today() {
    return QLocale::system().toString(Timers_Today(), QLocale::ShortFormat);
}

QString On_Off(bool in_On) {
    return in_On ? QStringLiteral("On") : QStringLiteral("Off");
}

QFormLayout* Form_Rows(QGroupBox* in_Group) {
    auto* form = new QFormLayout(in_Group);
    form->setContentsMargins(6, OBJ_Group_Margin_Top, 6, 4);
    form->setSpacing(3);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

// A row of in_Field under a label named after it, so that its text is a window text.
void Add_Row(QFormLayout* in_Form, const QString& in_Label, QWidget* in_Field) {
    in_Form->addRow(OBJ_Create_Label_For(QStringLiteral("Caption_") + in_Field->objectName(),
                                         in_Label, in_Field),
                    in_Field);
}

QLineEdit* Add_Edit(QFormLayout* in_Form, const QString& in_Name, const QString& in_Label) {
    auto* edit = OBJ_Create<QLineEdit>(in_Name);
    // Room for a date or a short number at the window's smallest size.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00 Sep 0000")) +
                          16);
    Add_Row(in_Form, in_Label, edit);
    return edit;
}

// The CLV value of a raw byte through the formula of slot 2's command.
QString CLV_Value(std::uint8_t in_Raw) {
    // The index is capped at OBD_Command_Max because the slot may hold a number beyond the command
    // table. The scanning window caps it the same way, so both windows use the same formula while
    // the limit is on.
    const int index = std::min<int>(CFG.Cmd_Idx[2], OBD_Command_Max);
    return Calc_Formula_Str(CMD.Math[index], in_Raw, 0, true);
}

} // namespace

TForm_CAR::TForm_CAR(QWidget* in_Parent) : QWidget(in_Parent, Qt::Window) {
    OBJ_Setup_Form(this, QStringLiteral("Form_CAR"),
                   QStringLiteral("Vehicle, Owner and configuration data"), 538, 472);
    Form_Stay_Above_GEN(this);

    GroupBox_CAR_Vehicle =
        OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_CAR_Vehicle"), QStringLiteral("Vehicle"));
    auto* vehicle = Form_Rows(GroupBox_CAR_Vehicle);
    Edit_CAR_Number =
        Add_Edit(vehicle, QStringLiteral("Edit_CAR_Number"), QStringLiteral("Number/File name"));
    // The device keeps 16 characters of the number.
    Edit_CAR_Number->setMaxLength(CFG_CAR_Data_Num);
    Edit_CAR_Model = Add_Edit(vehicle, QStringLiteral("Edit_CAR_Model"), QStringLiteral("Model"));
    Edit_CAR_Engine =
        Add_Edit(vehicle, QStringLiteral("Edit_CAR_Engine"), QStringLiteral("Engine"));
    Edit_CAR_Mils = Add_Edit(vehicle, QStringLiteral("Edit_CAR_Mils"), QStringLiteral("Mils"));

    GroupBox_CAT_Install = OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_CAT_Install"),
                                                 QStringLiteral("Instalation"));
    auto* install = Form_Rows(GroupBox_CAT_Install);
    Edit_CAR_Last = OBJ_Create<QLabel>(QStringLiteral("Edit_CAR_Last"), QStringLiteral("Last"));
    Add_Row(install, QStringLiteral("Last correction date"), Edit_CAR_Last);
    Edit_CAR_Install =
        Add_Edit(install, QStringLiteral("Edit_CAR_Install"), QStringLiteral("Install date"));
    Edit_CAR_Installer =
        Add_Edit(install, QStringLiteral("Edit_CAR_Installer"), QStringLiteral("Installer"));

    GroupBox_CAR_Owner =
        OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_CAR_Owner"), QStringLiteral("Owner"));
    auto* owner = Form_Rows(GroupBox_CAR_Owner);
    Edit_CAR_Owner_Name =
        Add_Edit(owner, QStringLiteral("Edit_CAR_Owner_Name"), QStringLiteral("Name"));
    Edit_CAR_Owner_Address =
        Add_Edit(owner, QStringLiteral("Edit_CAR_Owner_Address"), QStringLiteral("Address"));
    Edit_CAR_Owner_Phone =
        Add_Edit(owner, QStringLiteral("Edit_CAR_Owner_Phone"), QStringLiteral("Phone"));
    Edit_CAR_Owner_Email =
        Add_Edit(owner, QStringLiteral("Edit_CAR_Owner_Email"), QStringLiteral("email"));

    GroupBox_CAR_Comments =
        OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_CAR_Comments"), QStringLiteral("Comments"));
    Memo_CAR_Comments = OBJ_Create<QPlainTextEdit>(QStringLiteral("Memo_CAR_Comments"));
    Memo_CAR_Comments->setMinimumHeight(40);
    OBJ_Group_Layout(GroupBox_CAR_Comments)->addWidget(Memo_CAR_Comments);

    Layout_CAR = OBJ_Create<QWidget>(QStringLiteral("Layout_CAR"));
    auto* car = new QVBoxLayout(Layout_CAR);
    car->setContentsMargins(0, 0, 0, 0);
    car->addWidget(GroupBox_CAR_Vehicle);
    car->addWidget(GroupBox_CAT_Install);
    car->addWidget(GroupBox_CAR_Owner);
    car->addWidget(GroupBox_CAR_Comments, 1);

    GroupBox_CAR_Config = OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_CAR_Config"),
                                                QStringLiteral("Configuration"));
    Memo_CAR_Config = OBJ_Create<QPlainTextEdit>(QStringLiteral("Memo_CAR_Config"));
    Memo_CAR_Config->setReadOnly(true);
    Memo_CAR_Config->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo_CAR_Config->document()->setDefaultTextOption(QTextOption(Qt::AlignRight));
    Memo_CAR_Config->setMinimumHeight(120);
    Memo_BUS_Commands = OBJ_Create<QPlainTextEdit>(QStringLiteral("Memo_BUS_Commands"));
    Label_CFG_Bus_Commands = OBJ_Create_Label_For(QStringLiteral("Label_CFG_Bus_Commands"),
                                                  QStringLiteral("Commands"), Memo_BUS_Commands);
    Memo_BUS_Commands->setReadOnly(true);
    Memo_BUS_Commands->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo_BUS_Commands->setMinimumHeight(40);
    auto* config = OBJ_Group_Layout(GroupBox_CAR_Config);
    config->addWidget(Memo_CAR_Config, 2);
    config->addWidget(Label_CFG_Bus_Commands);
    config->addWidget(Memo_BUS_Commands, 1);

    GroupBox_CAR_Program = OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_CAR_Program"),
                                                 QStringLiteral("Programs KV-R4"));
    Label_CFG_Software = OBJ_Create<QLabel>(QStringLiteral("Label_CFG_Software"));
    Label_CFG_Firmware = OBJ_Create<QLabel>(QStringLiteral("Label_CFG_Firmware"));
    auto* program = OBJ_Group_Layout(GroupBox_CAR_Program);
    for (QLabel* label : {Label_CFG_Software, Label_CFG_Firmware}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setWordWrap(true);
        program->addWidget(label);
    }

    const CFG_Buttons_Record buttons = CFG_Create_Buttons(false);
    GroupBox_BTN = buttons.Group;
    Button_Set_Config = buttons.Set;
    Button_Get_Config = buttons.Get;
    Button_Load_Config = buttons.Load;

    Layout_CFG = OBJ_Create<QWidget>(QStringLiteral("Layout_CFG"));
    Layout_CFG->setFixedWidth(241);
    auto* cfg = new QVBoxLayout(Layout_CFG);
    cfg->setContentsMargins(0, 0, 0, 0);
    cfg->addWidget(GroupBox_CAR_Config, 1);
    cfg->addWidget(GroupBox_CAR_Program);
    cfg->addWidget(GroupBox_BTN);

    // One label column for the three data groups.
    int label_width = 0;
    for (QFormLayout* form : {vehicle, install, owner})
        for (int row = 0; row < form->rowCount(); ++row)
            if (QWidget* label = form->itemAt(row, QFormLayout::LabelRole)->widget())
                label_width = std::max(label_width, label->sizeHint().width());
    for (QFormLayout* form : {vehicle, install, owner})
        for (int row = 0; row < form->rowCount(); ++row) {
            auto* label =
                qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget());
            label->setMinimumWidth(label_width);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }

    auto* page = OBJ_Create<QWidget>(QStringLiteral("Layout_Page"));
    auto* main = new QHBoxLayout(page);
    main->setContentsMargins(4, 4, 4, 4);
    main->addWidget(Layout_CAR, 1);
    main->addWidget(Layout_CFG);
    OBJ_Create_Form_Scroll(this, page);

    connect(Edit_CAR_Number, &QLineEdit::textChanged, this,
            [this](const QString& in_Text) { onChange_Number(in_Text); });
    connect(Button_Set_Config, &QToolButton::clicked, this, [this] { Button_Set_Config_Click(); });
    connect(Button_Get_Config, &QToolButton::clicked, this, [this] {
        if (Form_SCN) Form_SCN->Button_Get_Config_Click(this);
    });
    connect(Button_Load_Config, &QToolButton::clicked, this, [this] {
        if (Form_SCN) Form_SCN->Button_Load_Config_Click(this);
    });
    Button_Set_Config->setEnabled(false);
    MSG_Set_Window(MSG_Parent_CAR, this);
    CAR_View.Set(this);
}

TForm_CAR::~TForm_CAR() {
    // Withdraws the window from the link before its widgets go. The flag is cleared here too,
    // because a window can be destroyed without having been closed.
    CAR_View.Clear(this);
    ::Form_CAR_Flag = false;
}

void TForm_CAR::showEvent(QShowEvent* in_Event) {
    QWidget::showEvent(in_Event);
    // The window system also sends show events, for instance when a minimised window comes back.
    // Filling again then would overwrite fields the user has typed into but not yet set.
    if (in_Event->spontaneous()) return;
    // Placed once, on the screen; afterwards it comes back where the user left it.
    if (!FPlaced) Form_Centre_On_GEN(this);
    FPlaced = true;
    ::Form_CAR_Flag = true;
    CAR_Fill(true);
}

void TForm_CAR::closeEvent(QCloseEvent* in_Event) {
    // Typed vehicle data are never dropped unasked.
    // The program's own close has asked already.
    if (Has_Unsaved() && !FClose_Asked && !KV.Program_Close) {
        in_Event->ignore();
        if (findChild<QMessageBox*>(QStringLiteral("Vehicle_Close_Box"))) return;
        auto* box = OBJ_Create<QMessageBox>(
            QStringLiteral("Vehicle_Close_Box"), QMessageBox::Question, KV.Application_Name,
            QStringLiteral("The vehicle data typed here are not saved. Save them to the vehicle "
                           "file (the device is not written)?"),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
        box->setDefaultButton(QMessageBox::Cancel);
        box->setAttribute(Qt::WA_DeleteOnClose);
        connect(box, &QMessageBox::finished, this, [this](int in_Result) {
            if (in_Result == QMessageBox::Cancel) return;
            if (in_Result == QMessageBox::Save && !Save_Vehicle_File()) return;
            if (in_Result == QMessageBox::Discard) Show_Number_And_Data(true, true);
            FClose_Asked = true;
            close();
            FClose_Asked = false;
        });
        box->open();
        return;
    }
    QWidget::closeEvent(in_Event);
    ::Form_CAR_Flag = false;
    // What the device keeps now is shown again wherever it is open.
    Set_SCR_Event_Command(Event_Get_CFG);
}

// Filters each change of the number through CheckFileName, since the number also names a file. The
// Set button needs more than spaces: "  " leaves it off.
void TForm_CAR::onChange_Number(const QString& in_Text) {
    const QString filtered = CheckFileName(in_Text);
    if (filtered != in_Text) {
        // setText would send textChanged and enter this method again; the blocker stops that, and
        // the line below it uses the filtered text directly.
        const QSignalBlocker block(Edit_CAR_Number);
        Edit_CAR_Number->setText(filtered);
    }
    Button_Set_Config->setEnabled(!filtered.trimmed().isEmpty());
}

// Fills the whole window and overwrites anything typed. The number goes into the edit before the
// focus test, so that an empty record number puts the cursor there.
void TForm_CAR::CAR_Fill(bool in_Reload) {
    Edit_CAR_Number->setText(CFG.CAR_Data_Num);
    if (in_Reload) CFG_Load_Data_CAR();
    if (Edit_CAR_Number->text().isEmpty()) Edit_CAR_Number->setFocus();
    // Missing dates become today in CAR itself, not just on screen. This happens before the fields
    // are shown, so the dates belong to the snapshot and do not count as typed by the user.
    if (CAR.Date_Last.isEmpty()) CAR.Date_Last = Today();
    if (CAR.Date_Install.isEmpty()) CAR.Date_Install = Today();
    CAR_Data_Show_CFG();
    Show_Number_And_Data(true, true);
}

void TForm_CAR::CAR_Software_Firmware(const QString& in_Software, const QString& in_Firmware) {
    Label_CFG_Software->setText(in_Software);
    Label_CFG_Firmware->setText(in_Firmware);
}

void TForm_CAR::CAN_Set_CAR_Form() {
    // Both comparisons must be made before anything is shown, because showing replaces the texts
    // and the snapshots. Number and data are judged apart: with "AB12" filled and "AB123" typed,
    // the number stays while untouched data fields are loaded again.
    const bool number_typed = Edit_CAR_Number->text() != FShown_Number;
    const bool data_typed = Typed_Data() != FShown_Data;
    // With typed data CAR is not loaded again, and its date defaults are left alone too; the
    // fields on screen stay until Set takes them into CAR.
    if (!data_typed) {
        CFG_Load_Data_CAR();
        if (CAR.Date_Last.isEmpty()) CAR.Date_Last = Today();
        if (CAR.Date_Install.isEmpty()) CAR.Date_Install = Today();
    }
    CAR_Data_Show_CFG();
    Show_Number_And_Data(!number_typed, !data_typed);
}

void TForm_CAR::CAR_Data_Show_CFG() {
    QStringList lines;
    lines << QStringLiteral("Type: ") + CFG_Default[CFG.Bus ? 1 : 0].Name;
    lines << (CFG.Format ? QStringLiteral("Format: Extendet (29 bit)")
                         : QStringLiteral("Format: Standart (11 bit)"));
    lines << QStringLiteral("Scanning: ") + On_Off(CFG.Scan);
    lines << QStringLiteral("Connect Request: ") + On_Off(CFG.Connect);
    lines << QStringLiteral("Always Request: ") + On_Off(CFG.Request);
    lines << QStringLiteral("Full Filters: ") + On_Off(CFG.ADR_Filters != 0);
    lines << QStringLiteral("Bit rate: %1 kbaud").arg(GetBitRate(CFG.Speed));
    lines << QStringLiteral("Start pause: %1 sec").arg(CFG.Start / 10);
    lines << QStringLiteral("Transmit pause: ") +
                 QLocale::system().toString(CFG.Transmit / 1000.0, 'f', 2) + QStringLiteral(" sec");
    lines << QStringLiteral("Scanning pause: %1 sec").arg(CFG.Scanning / 10);
    // The speed functions as the scanning window shows them.
    if (const TForm_SCN* scn = Form_SCN) {
        const QString unit = scn->Label_CLV_Limit->text();
        if (check_ECU_Program_Ver_111() && scn->CheckBox_CLV_Limit->isChecked()) {
            lines << QStringLiteral("CLV threshold limit: ") + CLV_Value(CFG.CLV_Limit) +
                         QLatin1Char(' ') + unit;
            lines << QStringLiteral("CLV threshold minimum: ") + CLV_Value(CFG.CLV_Off) +
                         QLatin1Char(' ') + unit;
        }
        if (check_ECU_Program_Ver_112()) {
            if (scn->CheckBox_CLV_Speed->isChecked())
                lines << scn->CheckBox_CLV_Speed->text() + QStringLiteral(": Active");
            if (scn->CheckBox_CLV_Cruise->isChecked()) {
                lines << scn->CheckBox_CLV_Cruise->text() + QStringLiteral(": Active");
                lines << (scn->RadioButton_CLV_Cruise_OnOff->isChecked()
                              ? QStringLiteral("Determination activity: by switch On/Off")
                              : QStringLiteral("Determination activity: by state"));
                lines << QStringLiteral("Factor, if cruise control active: ") +
                             scn->NumberBox_CLV_Cruise_On->text();
                lines << QStringLiteral("Factor, if cruise control not active: ") +
                             scn->NumberBox_CLV_Cruise_Off->text();
            }
        }
        if (check_ECU_Program_Ver_114() && scn->CheckBox_Speed_Limit->isChecked())
            lines << scn->CheckBox_Speed_Limit->text() + QStringLiteral(": Active ") +
                         QString::number(CFG.Max_Speed);
        if (check_ECU_Program_Ver_120() && scn->CheckBox_CLV_Mul2->isChecked())
            lines << scn->CheckBox_CLV_Mul2->text() + QStringLiteral(": Active");
    }
    Memo_CAR_Config->setPlainText(lines.join(QLatin1Char('\n')));

    QStringList commands;
    for (int n = 1; n <= Max_CAN_Num; ++n)
        if (!CFG.Cmd_Name[n].isEmpty())
            commands << QString::number(n) + QStringLiteral(". ") + CFG.Cmd_Name[n];
    Memo_BUS_Commands->setPlainText(commands.join(QLatin1Char('\n')));
    Label_CFG_Bus_Commands->setText(
        LNG_Window_Text(Label_CFG_Bus_Commands->objectName(), QStringLiteral("Commands")) +
        QStringLiteral(": %1").arg(commands.size()));
    Label_CFG_Software->setText(QStringLiteral("Software: ") + CFG.Software);
    Label_CFG_Firmware->setText(QStringLiteral("Firmware: ") + CFG.Firmware);
}

// Each flag selects one part to overwrite, and a part's snapshot is renewed only together with it.
// Otherwise text typed earlier would be taken for filled text at the next read and be lost.
void TForm_CAR::Show_Number_And_Data(bool in_Number, bool in_Data) {
    if (in_Number) {
        Edit_CAR_Number->setText(CFG.CAR_Data_Num);
        // The snapshot is read back from the edit, not taken from the record, because the edit may
        // have filtered the number or cut it to its maximum length. Against the record, such a
        // number would count as typed.
        FShown_Number = Edit_CAR_Number->text();
    }
    if (!in_Data) return;
    Edit_CAR_Model->setText(CAR.Data_Model);
    Edit_CAR_Engine->setText(CAR.Data_Engine);
    Edit_CAR_Mils->setText(CAR.Data_Mils);
    Edit_CAR_Last->setText(CAR.Date_Last);
    Edit_CAR_Install->setText(CAR.Date_Install);
    Edit_CAR_Installer->setText(CAR.Date_Installer);
    Edit_CAR_Owner_Name->setText(CAR.Owner_Name);
    Edit_CAR_Owner_Phone->setText(CAR.Owner_Phone);
    Edit_CAR_Owner_Address->setText(CAR.Owner_Address);
    Edit_CAR_Owner_Email->setText(CAR.Owner_eMail);
    Memo_CAR_Comments->setPlainText(CAR.Inst_Comments);
    // Taken through Typed_Data for the same reason: comments gain a space before each line on the
    // way back, so the record's own text could differ from an untouched memo.
    FShown_Data = Typed_Data();
}

CAR_Record TForm_CAR::Typed_Data() const {
    CAR_Record car;
    car.Data_Model = Edit_CAR_Model->text();
    car.Data_Engine = Edit_CAR_Engine->text();
    car.Data_Mils = Edit_CAR_Mils->text();
    car.Date_Last = Edit_CAR_Last->text();
    car.Date_Install = Edit_CAR_Install->text();
    car.Date_Installer = Edit_CAR_Installer->text();
    car.Owner_Name = Edit_CAR_Owner_Name->text();
    car.Owner_Phone = Edit_CAR_Owner_Phone->text();
    car.Owner_Address = Edit_CAR_Owner_Address->text();
    car.Owner_eMail = Edit_CAR_Owner_Email->text();
    // The file keeps one line: each memo line follows one space.
    const QString comments = Memo_CAR_Comments->toPlainText();
    // Comments "a" and "b" on two lines become " a b". An empty memo has to be skipped, since
    // splitting an empty text still yields one empty line and would store a single space.
    if (!comments.isEmpty())
        for (const QString& line : comments.split(QLatin1Char('\n')))
            car.Inst_Comments += QLatin1Char(' ') + line;
    return car;
}

void TForm_CAR::CAN_Save_CFG_Data() {
    // Replaces the whole record, so a field that Typed_Data does not copy falls back to its
    // default. A new field of CAR_Record belongs in Typed_Data and in Show_Number_And_Data alike.
    CAR = Typed_Data();
}

bool TForm_CAR::Data_Typed() const {
    // Never shown, the fields hold no data of a vehicle, typed or not.
    return FPlaced && Typed_Data() != FShown_Data;
}

bool TForm_CAR::Has_Unsaved() const {
    return Data_Typed() || !Number_Edit().Empty();
}

std::optional<CAR_Record> TForm_CAR::Typed_Vehicle_Data() const {
    if (!Data_Typed()) return std::nullopt;
    return Typed_Data();
}

CFG_Edit_Record TForm_CAR::Number_Edit() const {
    CFG_Edit_Record edit;
    const QString number = CheckFileName(Edit_CAR_Number->text()).trimmed();
    if (!FPlaced || number.isEmpty() || Edit_CAR_Number->text() == FShown_Number) return edit;
    CFG_Record typed = CFG;
    typed.CAR_Data_Num = number;
    typed.Mode |= CFG_Mode_Number;
    CFG_Edit_Set(edit, CFG_Field_Number, typed);
    return edit;
}

void TForm_CAR::CAR_Fill_Loaded(const QString& in_Number) {
    CAR_Data_Show_CFG();
    Show_Number_And_Data(false, true);
    Edit_CAR_Number->setText(in_Number);
    FShown_Number = Edit_CAR_Number->text();
}

QString TForm_CAR::Typed_Number() const {
    const QString name = CheckFileName(Edit_CAR_Number->text()).trimmed();
    if (name.isEmpty())
        MSG_Create(MSG_Parent_CAR, MSG_Num_Str_Show_OK,
                   QStringLiteral("Enter file name or car number up to 16 characters"),
                   MSG_Color_Hint);
    return name;
}

bool TForm_CAR::Save_Vehicle_File() {
    const QString name = Typed_Number();
    if (name.isEmpty()) return false;
    CAN_Save_CFG_Data();
    // With the device's own number the file gets the device's configuration as last read;
    // otherwise only the vehicle data go into it.
    const bool device_file =
        Session_Any() && name.compare(CFG.CAR_Data_Num, Qt::CaseInsensitive) == 0;
    const QString error = device_file ? CFG_Save_Data() : CFG_Save_CAR_Data(name, CAR);
    if (!error.isEmpty()) {
        MSG_Create(MSG_Parent_CAR, MSG_Num_Str_Show_OK, error, MSG_Color_Error);
        return false;
    }
    FShown_Data = Typed_Data();
    if (!device_file) FShown_Number = Edit_CAR_Number->text();
    MSG_Create(MSG_Parent_CAR, MSG_Num_Str_Show_Time_OK,
               QStringLiteral("The vehicle data were saved to %1.cfg.").arg(name), MSG_Color_Hint);
    return true;
}

void TForm_CAR::Button_Set_Config_Click() {
    const QString name = Typed_Number();
    if (name.isEmpty()) return;
    // The device's own number and nothing changed for the device: the vehicle file alone.
    const bool device_number = name.compare(CFG.CAR_Data_Num, Qt::CaseInsensitive) == 0;
    if (device_number && (!Form_SCN || Form_SCN->Edit().Empty())) {
        Save_Vehicle_File();
        return;
    }
    if (Form_SCN && Form_SCN->Write_Edit(Number_Edit(), MSG_Parent_CAR)) {
        CAN_Save_CFG_Data();
        FShown_Data = Typed_Data();
    }
}
