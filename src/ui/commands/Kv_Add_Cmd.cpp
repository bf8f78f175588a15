/*
 * Fills the editor's fields from the command table CMD and writes them back to the table and the
 * command file. Row r of the list stands for table entry r + 1, and choosing a row loads that
 * entry into the fields. The code that gets saved is the one in Label_Code, which follows the
 * user's typing in the hexadecimal field. Every path that changes the table works in the same
 * order: copy the table, change it, save the file, and put the copy back if the save reports an
 * error. Database import takes this path too, while export only reads the table.
 */
#include "ui/commands/Kv_Add_Cmd.h"

#include "app/Kv_Paths.h"
#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "commands/Kv_DBC.h"
#include "config/Kv_CFG.h"
#include "config/Kv_SCN_Command.h"
#include "ui/app/Kv_GEN.h"
#include "ui/commands/Kv_DBC_Import.h"
#include "ui/widgets/Unit_Component.h"
#include "ui/widgets/Unit_Message.h"
#include "ui/widgets/Unit_Objects.h"
#include "util/Unit_Calc.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

// Null until Create_Forms makes the window, and null again after Destroy_Forms, so CMD_Show tests
// it before use.
TForm_CMD* Form_CMD = nullptr;

namespace {

constexpr int CMD_Button_Width = 97;
constexpr int CMD_Button_Height = 41;
constexpr int CMD_Button_Font = 18;

// Up to eight hexadecimal digits, read as a 32-bit value.
std::optional<std::uint32_t> Read_Hex_Code(const QString& in_Text) {
    // Eight hexadecimal digits are exactly 32 bits, so a longer text is refused before it is
    // converted. An empty text is refused as well.
    if (in_Text.isEmpty() || in_Text.size() > 8) return std::nullopt;
    bool ok = false;
    const uint value = in_Text.toUInt(&ok, 16);
    // toUInt with base 16 also takes forms such as a "0x" prefix or a sign. This test leaves only
    // plain digits, so "1F" gives 31 while "0x1F" is refused.
    const bool digits_only = std::all_of(in_Text.begin(), in_Text.end(), [](QChar c) {
        return c.isDigit() || (c.toUpper() >= u'A' && c.toUpper() <= u'F');
    });
    if (!ok || !digits_only) return std::nullopt;
    return value;
}

void Show_Message(const QString& in_Text) {
    MSG_Create(MSG_Parent_CMD, MSG_Num_Str_Show_Time_OK, in_Text, MSG_Color_Error);
}

// A group's value is taken at its ")": an open group is silently left out of the result.
bool Check_Brackets_Closed(const QString& in_Math) {
    // Counts the groups still open. "((A)*2" goes 1, 2, 1 and ends at 1, so it is refused.
    // "A)*(2)" stays at 0 through the first bracket and ends at 0, so it passes.
    int open = 0;
    for (const QChar c : in_Math) {
        if (c == u'(') ++open;
        // A ")" without "(" closes a group all the same.
        if (c == u')' && open > 0) --open;
    }
    return open == 0;
}

} // namespace

// Builds the widgets first, then the layout, and connects the signals last, so none of the
// handlers runs while the window is still being put together.
TForm_CMD::TForm_CMD(QWidget* in_Parent) : QWidget(in_Parent, Qt::Window) {
    OBJ_Setup_Form(this, QStringLiteral("Form_CMD"), QStringLiteral("Commands editor"), 377, 289);
    Form_Stay_Above_GEN(this);
    Layout_CMD = OBJ_Create<QWidget>(QStringLiteral("Layout_CMD"));
    Edit_Name = OBJ_Create<QLineEdit>(QStringLiteral("Edit_Name"));
    Edit_Dim = OBJ_Create<QLineEdit>(QStringLiteral("Edit_Dim"));
    Edit_Code = OBJ_Create<QLineEdit>(QStringLiteral("Edit_Code"));
    NumB_Byte = OBJ_Create<QSpinBox>(QStringLiteral("NumB_Byte"));
    // The range matches the 8-bit field the value is stored in. 0 can be shown but not saved: both
    // save buttons return at once on it.
    NumB_Byte->setRange(0, 255);
    Label_Code = OBJ_Create<QLabel>(QStringLiteral("Label_Code"), QStringLiteral("0"));
    Edit_Math = OBJ_Create<QLineEdit>(QStringLiteral("Edit_Math"));
    CheckBox_Int =
        OBJ_Create<QCheckBox>(QStringLiteral("CheckBox_Int"), QStringLiteral("Result integer"));
    ComboBox_List = OBJ_Create<QComboBox>(QStringLiteral("ComboBox_List"));
    // Long names must not widen the window.
    ComboBox_List->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    ComboBox_List->setMinimumContentsLength(10);
    Button_Old = OBJ_Create_Button(QStringLiteral("Button_Old"), QStringLiteral("Edit old"));
    Button_New = OBJ_Create_Button(QStringLiteral("Button_New"), QStringLiteral("New"));
    Button_Add = OBJ_Create_Button(QStringLiteral("Button_Add"), QStringLiteral("Add new"));
    // The database actions share one button: the window keeps its size for them.
    Button_DBC = OBJ_Create_Button(QStringLiteral("Button_DBC"), QStringLiteral("Database"));
    Button_DBC->setPopupMode(QToolButton::InstantPopup);
    Action_DBC_Import = OBJ_Create<QAction>(QStringLiteral("Action_DBC_Import"),
                                            QStringLiteral("Import from database\u2026"), this);
    Action_DBC_Export = OBJ_Create<QAction>(QStringLiteral("Action_DBC_Export"),
                                            QStringLiteral("Export to database\u2026"), this);
    // setMenu does not take ownership of the menu, so the button is made its parent and deletes
    // it.
    auto* menu = new QMenu(Button_DBC);
    menu->addAction(Action_DBC_Import);
    menu->addAction(Action_DBC_Export);
    Button_DBC->setMenu(menu);

    auto* grid = new QGridLayout;
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // A caption above each field, named after the field.
    const auto field = [grid](QWidget* in_Field, const QString& in_Caption, int in_Row,
                              int in_Column, int in_Span = 1) {
        // Each field takes two grid rows, the caption in in_Row and the widget in the row below.
        // The next field in the same column therefore starts two rows further down.
        grid->addWidget(OBJ_Create_Label_For(QStringLiteral("Caption_") + in_Field->objectName(),
                                             in_Caption, in_Field),
                        in_Row, in_Column, 1, in_Span);
        grid->addWidget(in_Field, in_Row + 1, in_Column, 1, in_Span);
    };
    field(ComboBox_List, QStringLiteral("Command list"), 0, 0, 2);
    field(Edit_Name, QStringLiteral("Name"), 2, 0);
    field(Edit_Dim, QStringLiteral("Dimension"), 2, 1);
    field(Edit_Code, QStringLiteral("ID Code HEX"), 4, 0);
    field(NumB_Byte, QStringLiteral("First byte"), 4, 1);
    field(Label_Code, QStringLiteral("ID Code decimal"), 6, 0);
    // These two share rows 6 and 7 with the decimal code: the button stands beside its caption and
    // the check box beside its value, so neither needs a row of its own.
    grid->addWidget(Button_DBC, 6, 1, 1, 1, Qt::AlignBottom);
    grid->addWidget(CheckBox_Int, 7, 1);
    field(Edit_Math, QStringLiteral("Maths"), 8, 0, 2);

    auto* buttons = new QHBoxLayout;
    for (QToolButton* button : {Button_Old, Button_New, Button_Add}) {
        button->setMinimumHeight(CMD_Button_Height);
        // The equal stretch below shares the width among the three buttons, each up to 97 * 2 =
        // 194 pixels.
        button->setMaximumWidth(CMD_Button_Width * 2);
        Set_Font_Size(button, CMD_Button_Font);
        buttons->addWidget(button, 1);
    }
    auto* column = new QVBoxLayout(Layout_CMD);
    column->setContentsMargins(8, 8, 8, 8);
    column->addLayout(grid);
    column->addStretch(1);
    column->addLayout(buttons);
    OBJ_Create_Form_Scroll(this, Layout_CMD);
    MSG_Set_Window(MSG_Parent_CMD, this);

    connect(ComboBox_List, &QComboBox::currentIndexChanged, this,
            [this] { ComboBox_ListChange(); });
    // Only the user's typing is tracked: the program's own settings of the code are valid.
    connect(Edit_Code, &QLineEdit::textEdited, this, [this] { Edit_CodeChangeTracking(); });
    connect(Button_New, &QToolButton::clicked, this, [this] { Button_NewClick(); });
    connect(Button_Add, &QToolButton::clicked, this, [this] { Button_AddClick(); });
    connect(Button_Old, &QToolButton::clicked, this, [this] { Button_OldClick(); });
    connect(Action_DBC_Import, &QAction::triggered, this, [this] { Button_DBC_ImportClick(); });
    connect(Action_DBC_Export, &QAction::triggered, this, [this] { Button_DBC_ExportClick(); });
}

// Builds the list anew at each show, because the table may have changed while the window was
// hidden. The first entry is then loaded, which replaces whatever was left in the fields.
void TForm_CMD::showEvent(QShowEvent* in_Event) {
    QWidget::showEvent(in_Event);
    Form_Centre_On_GEN(this);
    const QStringList items = Load_CAN_List();
    {
        // Without the blocker, clear and addItems would each run ComboBox_ListChange on a
        // half-built list.
        const QSignalBlocker block(ComboBox_List);
        ComboBox_List->clear();
        ComboBox_List->addItems(items);
        ComboBox_List->setCurrentIndex(items.isEmpty() ? -1 : 0);
    }
    // Button_AddClick and Button_OldClick do nothing while this flag is false.
    SCN_Command.CAN_Old_Cmd_Flag = !items.isEmpty();
    // Called by hand because the blocked list sent no signal.
    ComboBox_ListChange();
}

void TForm_CMD::ComboBox_ListChange() {
    // Row 0 gives entry 1, and no selection (-1) gives 0. The index is set before the range test
    // on purpose of the save paths: with 0 the fields keep their text, but "Edit old" has no entry
    // to overwrite.
    CMD_Edit_Index = ComboBox_List->currentIndex() + 1;
    if (CMD_Edit_Index <= 0 || CMD_Edit_Index > std::min<int>(CMD.Cnt, OBD_Command_Max)) return;
    const int i = CMD_Edit_Index;
    Edit_Name->setText(CMD.Name[i]);
    Label_Code->setText(QString::number(CMD.Code[i]));
    Edit_Code->setText(LW2Hex(CMD.Code[i]));
    NumB_Byte->setValue(CMD.Byte[i]);
    Edit_Math->setText(CMD.Math[i]);
    Edit_Dim->setText(CMD.Dim[i]);
    CheckBox_Int->setChecked(CMD.Int[i]);
    // From here an invalid edit falls back to this entry's code and not to that of the entry shown
    // before.
    CMD_Edit_Comand = CMD.Code[i];
}

void TForm_CMD::Edit_CodeChangeTracking() {
    if (const std::optional<std::uint32_t> code = Read_Hex_Code(Edit_Code->text())) {
        // The label shows the code as a signed number: FFFFFFFF appears as -1. Code_Of_Label turns
        // it back into the same 32 bits.
        Label_Code->setText(QString::number(static_cast<std::int32_t>(*code)));
        CMD_Edit_Comand = *code;
    } else {
        // Emptying the field counts as invalid too and brings the last code back. setText does not
        // emit textEdited, so this handler is not entered again.
        Edit_Code->setText(LW2Hex(CMD_Edit_Comand));
    }
}

void TForm_CMD::Button_NewClick() {
    Edit_Name->clear();
    Label_Code->clear();
    if (!CFG.Bus) {
        Edit_Code->setText(QStringLiteral("0201"));
        NumB_Byte->setValue(4);
    } else {
        Edit_Code->clear();
        NumB_Byte->setValue(0);
    }
    Edit_Math->setText(QStringLiteral("()"));
    Edit_Dim->clear();
    // No entry is selected afterwards, so "Edit old" cannot overwrite the one shown before.
    ComboBox_List->setCurrentIndex(-1);
}

// Checks the code first and the brackets second, so the user gets one message at a time. Both save
// buttons call it before they touch the table, so a refusal leaves nothing to undo.
std::optional<std::uint32_t> TForm_CMD::Fields_Code() const {
    const std::optional<std::uint32_t> code = Code_Of_Label();
    if (!code)
        Show_Message(QStringLiteral("Type the ID code in hexadecimal"));
    else if (!Check_Brackets_Closed(Edit_Math->text()))
        Show_Message(QStringLiteral("Close every bracket of the formula: each ( needs its )"));
    else
        return code;
    return std::nullopt;
}

std::optional<std::uint32_t> TForm_CMD::Code_Of_Label() const {
    bool ok = false;
    const qlonglong value = Label_Code->text().toLongLong(&ok);
    // Accepts both ways the label can hold a code: the signed form written while typing and the
    // unsigned form written from the table. -1 and 4294967295 both give FFFFFFFF.
    if (!ok || value < INT_MIN || value > static_cast<qlonglong>(UINT32_MAX)) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

void TForm_CMD::Set_CAN_Data_Cmd(std::uint32_t in_Code) {
    // Not checked here: the callers make sure that the index lies between 1 and CMD.Cnt.
    const int i = CMD_Edit_Index;
    CMD.Name[i] = Edit_Name->text();
    CMD.Code[i] = in_Code;
    CMD.Byte[i] = static_cast<std::uint8_t>(NumB_Byte->value());
    CMD.Math[i] = Edit_Math->text();
    CMD.Dim[i] = Edit_Dim->text();
    CMD.Int[i] = CheckBox_Int->isChecked();
    // Saved from now on, as the user made it.
    CMD.Run_Only[i] = false;
}

// Must be called after the entry is changed in CMD, with a copy taken before the change. It
// restores the table only; a caller that has also changed the slots' indexes puts those back
// itself.
bool TForm_CMD::Save_Entry(bool in_New, const CMD_Data_Record& in_Before) {
    const QString error = Edit_CAN_List(CMD_Edit_Index, in_New);
    if (error.isEmpty()) return true;
    CMD = in_Before;
    Show_Message(error);
    return false;
}

void TForm_CMD::Button_AddClick() {
    if (!SCN_Command.CAN_Old_Cmd_Flag || NumB_Byte->value() <= 0) return;
    const std::optional<std::uint32_t> code = Fields_Code();
    if (!code) return;
    // Both copies are taken before CFG_Resolve_Cmd_Idx, which may change the table and the slots'
    // indexes. The indexes refer to table entries, so a failure must restore the two together.
    const CMD_Data_Record before = CMD;
    const auto slots_before = CFG.Cmd_Idx;
    // The slots' entries first: the new one comes after them and never takes their number.
    if (!CFG_Resolve_Cmd_Idx(true) || CMD.Cnt >= OBD_Command_Max) {
        CMD = before;
        CFG.Cmd_Idx = slots_before;
        Show_Message(QStringLiteral("The command list is full"));
        return;
    }
    // Entries count from 1, so the raised count is also the new entry's index: with 40 entries the
    // new one is 41. The test above guarantees that there is room for it.
    CMD_Edit_Index = ++CMD.Cnt;
    Set_CAN_Data_Cmd(*code);
    if (!Save_Entry(true, before)) {
        CFG.Cmd_Idx = slots_before;
        // The index pointed at the entry just taken back. With 0, "Edit old" does nothing until an
        // entry is chosen again.
        CMD_Edit_Index = 0;
        return;
    }
    const QStringList items = Load_CAN_List();
    {
        const QSignalBlocker block(ComboBox_List);
        ComboBox_List->clear();
        ComboBox_List->addItems(items);
    }
    // The appended entry is the last of the list.
    ComboBox_List->setCurrentIndex(static_cast<int>(items.size()) - 1);
    emit Commands_Appended();
}

void TForm_CMD::Button_OldClick() {
    if (!SCN_Command.CAN_Old_Cmd_Flag || CMD_Edit_Index <= 0 || NumB_Byte->value() <= 0) return;
    // Tested again here, since the table may have become shorter since the entry was chosen.
    if (CMD_Edit_Index > std::min<int>(CMD.Cnt, OBD_Command_Max)) return;
    const std::optional<std::uint32_t> code = Fields_Code();
    if (!code) return;
    const CMD_Data_Record before = CMD;
    Set_CAN_Data_Cmd(*code);
    // The result needs no handling: on an error Save_Entry has already restored the table and
    // shown the reason. The entry keeps its number, so the slots' indexes stay valid.
    Save_Entry(false, before);
}

namespace {
const QString DBC_Filter = QStringLiteral("CAN databases (*.dbc);;All files (*)");
} // namespace

void TForm_CMD::Button_DBC_ImportClick() {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Import from database"),
        FDBC_Folder.isEmpty() ? KV.Database_File_Path : FDBC_Folder, DBC_Filter);
    if (!path.isEmpty()) DBC_Import_Open(path);
}

void TForm_CMD::Button_DBC_ExportClick() {
    const QString name = CFG_Default_Row().FileName + QStringLiteral(".dbc");
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export to database"),
        Get_PathCombine(FDBC_Folder.isEmpty() ? KV.User_File_Path : FDBC_Folder, name), DBC_Filter);
    if (!path.isEmpty()) DBC_Export_Save(path);
}

void TForm_CMD::DBC_Import_Open(const QString& in_Path) {
    // Remembered before the file is read, so the next dialog starts in this folder even when the
    // database is refused.
    FDBC_Folder = QFileInfo(in_Path).absolutePath();
    if (!Form_DBC) return;
    // Set before the database is opened. The import window hands the chosen signals to this
    // function and gets back an empty text on success or the reason for the failure.
    Form_DBC->OnImport = [this](const QList<DBC_Import>& in_Imports) {
        return DBC_Import_Entries(in_Imports);
    };
    // The last argument is the number of free places in the table. The min keeps it from going
    // below 0.
    const QString error = Form_DBC->DBC_Open(
        in_Path, !CFG.Bus, OBD_Command_Max - std::min<int>(CMD.Cnt, OBD_Command_Max));
    if (!error.isEmpty()) {
        Show_Message(error);
        return;
    }
    // The listen window names what it hears from the database last opened here.
    DBC_Load_Names(in_Path);
    Form_Centre_On_GEN(Form_DBC);
    OBJ_Show_Form(Form_DBC);
}

QString TForm_CMD::DBC_Import_Entries(const QList<DBC_Import>& in_Imports) {
    // One copy covers the whole import: if resolving the slots, appending or saving fails, none of
    // the new entries stays.
    const CMD_Data_Record before = CMD;
    const auto slots_before = CFG.Cmd_Idx;
    // As "Add new": the slots' entries first, so that the new ones never take their numbers.
    QString error = CFG_Resolve_Cmd_Idx(true) ? DBC_Append_Imports(in_Imports, CMD)
                                              : QStringLiteral("The command list is full");
    if (error.isEmpty()) error = Edit_CAN_List(CMD.Cnt, true);
    if (!error.isEmpty()) {
        CMD = before;
        CFG.Cmd_Idx = slots_before;
        return error;
    }
    const QStringList items = Load_CAN_List();
    {
        const QSignalBlocker block(ComboBox_List);
        ComboBox_List->clear();
        ComboBox_List->addItems(items);
    }
    // The flag is false if the list was empty when the window was shown; now there are entries to
    // edit.
    SCN_Command.CAN_Old_Cmd_Flag = true;
    // The first of the new entries.
    ComboBox_List->setCurrentIndex(static_cast<int>(items.size() - in_Imports.size()));
    emit Commands_Appended();
    MSG_Create(MSG_Parent_CMD, MSG_Num_Str_Show_Time_OK,
               QStringLiteral("Signals imported from the database: %1").arg(in_Imports.size()),
               MSG_Color_Hint);
    return {};
}

void TForm_CMD::DBC_Export_Save(const QString& in_Path) {
    FDBC_Folder = QFileInfo(in_Path).absolutePath();
    // Exports the table, so text in the fields that has not been saved is not included.
    const DBC_Export exported = DBC_Get_Export(CMD, !CFG.Bus);
    const QString error = DBC_Save_File(in_Path, exported.Text);
    if (!error.isEmpty()) {
        Show_Message(error);
        return;
    }
    QStringList skipped;
    // An item with a reason was left out of the file, and one without was written. With 12 items
    // and 2 reasons the message reports 10 exported and 2 skipped. The name and the reason are
    // filled in by a single arg call, so a "%3" inside a name is not taken for a placeholder.
    for (const DBC_Export_Item& item : exported.Items)
        if (!item.Reason.isEmpty())
            skipped << QStringLiteral("%1 %2: %3")
                           .arg(item.Entry)
                           .arg(CMD.Name[item.Entry], item.Reason);
    QString text = QStringLiteral("Entries exported to %1: %2")
                       .arg(QFileInfo(in_Path).fileName())
                       .arg(exported.Items.size() - skipped.size());
    if (!skipped.isEmpty())
        text += QStringLiteral(". Skipped: %1 (%2)")
                    .arg(skipped.size())
                    .arg(skipped.join(QStringLiteral("; ")));
    // The file is written: a success, whatever entries it could not hold.
    MSG_Create(MSG_Parent_CMD, MSG_Num_Str_Show_Time_OK, text, MSG_Color_Hint);
}

void CMD_Show() {
    if (!Form_CMD) return;
    OBJ_Show_Form(Form_CMD);
}
