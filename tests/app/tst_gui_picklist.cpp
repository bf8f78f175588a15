// The pick list over the main window, as a person uses it against the simulated device on
// the manual clock: the command of a live-value box, and the firmware file (of the user's or
// the shipped folder, or one from anywhere through the file browser) that the loader group
// then sends to the device.

#include "app/Kv_Paths.h"
#include "commands/Kv_CAN_Command.h"
#include "commands/Scan_Types.h"
#include "config/Config_GUI_Fixture.h"
#include "link/Kv_SCR_Answer.h"
#include "loader/Kv_LDR_Writer.h"
#include "ui/commands/Kv_CAN.h"
#include "ui/widgets/Unit_Component.h"
#include "ui/widgets/Unit_Objects.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <optional>

namespace {

constexpr int Slot = 3;
constexpr int Program_Size = 4000;

// Configuration block positions on the device: frame bytes without header and command.
constexpr int Block_Access = CFG_Access_b - 3;
// Mode, slots, their commands and command bytes; the program writes the rest of a factory
// block its own way.
constexpr int Block_Commands = CFG_Cmd_Byte_1_b + Max_CAN_Num - 3;

QByteArray Program_Image() {
    return LDR_Writer_Random_Payload(Program_Size, 11);
}

// A firmware file for the device with tag in_Tag, holding Program_Image().
void Write_Firmware(const QString& in_Path, Byte in_Tag = ECU_Device_Record{}.ECU_Byte) {
    LDR_Writer_Description description;
    description.Device_Tag = in_Tag;
    description.Info = true;
    description.Name = QStringLiteral("Demo");
    description.Date = QStringLiteral("2024.01.31");
    description.Version = QStringLiteral("1.21");
    description.Program = Program_Image();
    description.EEPROM = QByteArray(64, '\x5A');
    QString error;
    QDir().mkpath(QFileInfo(in_Path).absolutePath());
    QVERIFY2(LDR_Write_HEX_File(in_Path, in_Tag, LDR_Writer_Blocks(description), &error),
             qPrintable(error));
}

QListWidget* List() {
    return ComboCheckBox.ListBox;
}

// Slot in_Slot of a configuration block set to a command (in_Code, in_Byte), or not in use.
void Set_Block_Slot(QByteArray& io_Block, int in_Slot, std::optional<std::uint32_t> in_Code,
                    Byte in_Byte = 0) {
    const int code = CFG_Command_1_b + 4 * (in_Slot - 1) - 3;
    const Byte bit = static_cast<Byte>(1u << (in_Slot - 1));
    const Byte access = static_cast<Byte>(io_Block[Block_Access]);
    io_Block[Block_Access] = static_cast<char>(in_Code ? access | bit : access & ~bit);
    const std::uint32_t c = in_Code.value_or(0xFFFFFFFFu);
    io_Block[code] = static_cast<char>(c >> 16);
    io_Block[code + 1] = static_cast<char>(c >> 24);
    io_Block[code + 2] = static_cast<char>(c);
    io_Block[code + 3] = static_cast<char>(c >> 8);
    io_Block[CFG_Cmd_Byte_1_b + in_Slot - 1 - 3] = static_cast<char>(in_Byte);
}

// The style's bright frame colour anywhere in the middle of a box's title band: its title
// or its frame beside it.
bool Bright_Title(QGroupBox* in_Box) {
    const QImage image = in_Box->grab().toImage();
    const QColor bright(0x6b, 0xd2, 0xee);
    for (int y = 0; y < in_Box->contentsRect().top(); ++y)
        for (int x = image.width() / 3; x < image.width() * 2 / 3; ++x)
            if (image.pixelColor(x, y) == bright) return true;
    return false;
}

// The entry of the open list marked as in use, -1 when none is.
int Marked_Row() {
    int marked = -1;
    for (int row = 0; row < List()->count(); ++row)
        if (!List()->item(row)->icon().isNull()) {
            if (marked >= 0 || !List()->item(row)->font().bold()) return -2;
            marked = row;
        }
    return marked;
}

const QString Other_File = QStringLiteral("Other file…");

} // namespace

class Test_GUI_Picklist : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        F.Stop();
        qApp->setStyleSheet({});
    }
    void live_box_command_is_switched_off_and_on_at_the_device();
    void empty_slot_is_dimmed_without_a_number_an_unknown_command_is_not();
    void command_list_names_its_box_and_marks_the_command_in_use();
    void file_list_frame_follows_the_entries_data();
    void file_list_frame_follows_the_entries();
    void exit_and_leaving_the_loader_close_the_list();
    void resize_rebuilds_the_open_list_without_the_selection_made();
    void user_files_come_first_and_win_by_name();
    void device_files_come_first_and_the_list_opens_on_them_data();
    void device_files_come_first_and_the_list_opens_on_them();
    void bad_picks_leave_load_off_data();
    void bad_picks_leave_load_off();
    void other_file_is_checked_copied_and_selected_data();
    void other_file_is_checked_copied_and_selected();
    void firmware_update_from_the_window_data();
    void firmware_update_from_the_window();
    void closing_during_an_update_asks_first();
    void a_signal_during_an_update_closes_without_asking();
    void a_list_left_open_never_stops_an_update();
    void releasing_connect_during_an_update_asks_first();

private:
    // The program in its own style polling the device, its HEX folder holding in_Files good
    // firmware files.
    bool Start(const QStringList& in_Files = {}, const Sim_Settings& in_Device = {}) {
        QFile style(QCoreApplication::applicationDirPath() + "/Styles/Transparent.style");
        if (!style.open(QIODevice::ReadOnly)) return false;
        qApp->setStyleSheet(QString::fromUtf8(style.readAll()));
        if (!F.Start(in_Device)) return false;
        QDir().mkpath(KV.HEX_File_Path);
        for (const QString& name : in_Files)
            Write_Firmware(Get_PathCombine(KV.HEX_File_Path, name));
        return !QTest::currentTestFailed();
    }
    // A device using every slot but box 6, which holds no command, and box 5, which holds a
    // code the command table does not know; polling, the vehicle's commands listed.
    bool Start_With_Unknown_And_Empty() {
        Sim_Settings device = Sim_Settings::Bus_Connected();
        device.All_Slots = true;
        F.Before_Show = [this] {
            QByteArray block = F.Device->Config_Block();
            Set_Block_Slot(block, 5, 0x00001234u, 7);
            Set_Block_Slot(block, 6, std::nullopt);
            F.Device->Set_Config_Block(block);
        };
        const bool started = Start({}, device);
        F.Before_Show = nullptr;
        return started && F.Run_Until([] {
            return Scan_Types.CMD_OBD_Commands[0] >= 2 && OBD_Scan[6].Group->title() == "Noname";
        });
    }
    // Presses Connect until the loader answers, then opens the file list with Select.
    bool Open_File_List() {
        QTest::mouseClick(Form_GEN->Button_LDR_Connect, Qt::LeftButton);
        if (!F.Run_Until([] { return Form_GEN->Button_LDR_Select->isEnabled(); })) return false;
        QTest::mouseClick(Form_GEN->Button_LDR_Select, Qt::LeftButton);
        return ComboCheckBox.Num == CMP_HEX_File_Num && List();
    }
    // Clicks entry in_Row of the open list; 100 ms later the list has closed.
    bool Pick(int in_Row) {
        QListWidgetItem* item = List()->item(in_Row);
        if (!item) return false;
        List()->scrollToItem(item);
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {},
                          List()->visualItemRect(item).center());
        F.Clock->Advance(99);
        if (ComboCheckBox.Num == 0) return false; // not before its time
        F.Clock->Advance(1);
        return ComboCheckBox.Num == 0 && !ComboCheckBox.Panel;
    }
    // Picks "Other file…", the list's last entry, and chooses in_Path in the file browser it
    // opens over the main window.
    bool Choose_Other_File(const QString& in_Path) {
        if (!Pick(List()->count() - 1)) return false;
        auto* dialog = Form_GEN->findChild<QFileDialog*>("Dialog_LDR_Open");
        if (!dialog || !dialog->isVisible() || dialog->windowModality() != Qt::WindowModal)
            return false;
        dialog->selectFile(in_Path);
        static_cast<QDialog*>(dialog)->accept();
        return true;
    }
    // An update under way: a file checked, Load pressed, three blocks taken.
    bool Start_Update() {
        if (!Start({"firmware.hex"}) || !Open_File_List() || !Pick(0)) return false;
        QTest::mouseClick(Form_GEN->Button_LDR_Load, Qt::LeftButton);
        return F.Run_Until([this] { return Blocks() >= 3; });
    }
    int Blocks() const { return F.Device->Loader().Blocks_Taken(); }
    // The unanswered question of that name over the main window, if any.
    static QMessageBox* Question(const QString& in_Name) {
        for (auto* box : Form_GEN->findChildren<QMessageBox*>(in_Name))
            if (box->isVisible()) return box;
        return nullptr;
    }
    // On the screen: the list is a window of its own over the main window's middle.
    QRect Expected_Frame(int in_Height) const {
        const int width = Form_GEN->width() * 60 / 100;
        return {Form_GEN->mapToGlobal(
                    QPoint((Form_GEN->width() - width) / 2, (Form_GEN->height() - in_Height) / 2)),
                QSize(width, in_Height)};
    }

    TConfig_GUI_Fixture F;
};

void Test_GUI_Picklist::live_box_command_is_switched_off_and_on_at_the_device() {
    Sim_Settings device = Sim_Settings::Bus_Connected();
    device.All_Slots = true;
    QVERIFY(Start({}, device));
    QVERIFY(F.Run_Until([] { return Scan_Types.CMD_OBD_Commands[0] >= 2; }));
    const auto open_box = [] {
        QTest::mousePress(OBD_Scan[Slot].Group, Qt::LeftButton);
        return ComboCheckBox.Num == CMP_CAN_List_Num && KV.CAN_Scan_Number == Slot;
    };

    const QString factory = OBD_Scan[Slot].Group->title();
    QVERIFY(open_box());
    QCOMPARE(ComboCheckBox.Name->text(), QString("Commands for box %1").arg(Slot));
    QCOMPARE(ComboCheckBox.StrList, Type_OBD_Scan_Command_List());
    QCOMPARE(List()->item(0)->text(), QString("Disable"));
    QByteArray expected = F.Device->Config_Block().left(Block_Commands);
    QVERIFY(expected[Block_Access] & (1 << (Slot - 1)));
    QVERIFY(Pick(0));
    QVERIFY(F.Settle());
    Set_Block_Slot(expected, Slot, std::nullopt); // an unused slot's code is not sent
    QCOMPARE(F.Device->Config_Block().left(Block_Commands).toHex(' '), expected.toHex(' '));
    QVERIFY(F.Run_Until([&] { return OBD_Scan[Slot].Group->title() != factory; }));

    // Another supported command than the factory's: the box shows what the device reports.
    QVERIFY(open_box());
    int k = 1;
    while (CMD.Name[Scan_Types.CMD_OBD_Commands[k]] + ", " +
               CMD.Dim[Scan_Types.CMD_OBD_Commands[k]] ==
           factory)
        ++k;
    const int c = Scan_Types.CMD_OBD_Commands[k];
    QVERIFY(Pick(k));
    QVERIFY(F.Settle());
    const std::uint32_t code = CMD.Code[c];
    Set_Block_Slot(expected, Slot, code, CMD.Byte[c]);
    QCOMPARE(F.Device->Config_Block().left(Block_Commands).toHex(' '), expected.toHex(' '));
    const QString title = CMD.Name[c] + ", " + CMD.Dim[c];
    QVERIFY(F.Run_Until([&] { return OBD_Scan[Slot].Group->title() == title; }));
}

// A slot the device holds no command in reads as empty: dimmed by the style, no number. A
// slot with a code the table does not know is in use all the same.
void Test_GUI_Picklist::empty_slot_is_dimmed_without_a_number_an_unknown_command_is_not() {
    QVERIFY(Start_With_Unknown_And_Empty());

    QCOMPARE(OBD_Scan[5].Group->title(), QString("Noname"));
    QCOMPARE(OBD_Scan[5].Data->text(), QString("\u2014")); // no formula reads its bytes
    QVERIFY(!OBJ_Empty(OBD_Scan[5].Group));
    QCOMPARE(OBD_Scan[6].Data->text(), QString());
    QVERIFY(OBJ_Empty(OBD_Scan[6].Group));
    for (int n : {1, 2, 3, 4, 7, 8}) {
        QVERIFY(!OBJ_Empty(OBD_Scan[n].Group));
        QVERIFY(!OBD_Scan[n].Data->text().isEmpty());
    }
    QVERIFY(Bright_Title(OBD_Scan[5].Group));
    QVERIFY(!Bright_Title(OBD_Scan[6].Group));

    // A command picked for the empty box: it is in use again, bright and with its value.
    QTest::mousePress(OBD_Scan[6].Group, Qt::LeftButton);
    QVERIFY(Pick(1));
    QVERIFY(F.Run_Until([] { return !OBJ_Empty(OBD_Scan[6].Group); }));
    QVERIFY(!OBD_Scan[6].Data->text().isEmpty());
    QVERIFY(Bright_Title(OBD_Scan[6].Group));
}

void Test_GUI_Picklist::command_list_names_its_box_and_marks_the_command_in_use() {
    QVERIFY(Start_With_Unknown_And_Empty());
    const auto open_box = [](int in_Box) {
        QTest::mousePress(OBD_Scan[in_Box].Group, Qt::LeftButton);
        return ComboCheckBox.Num == CMP_CAN_List_Num &&
               ComboCheckBox.Name->text() == QString("Commands for box %1").arg(in_Box);
    };
    // Selected, in view and marked; the mark stays where the keys move the selection.
    const auto opens_on = [](int in_Row) {
        QListWidgetItem* item = List()->item(in_Row);
        return item && List()->selectedItems() == QList<QListWidgetItem*>{item} &&
               List()->currentItem() == item &&
               List()->viewport()->rect().contains(List()->visualItemRect(item)) &&
               Marked_Row() == in_Row;
    };

    // Box 3 holds a listed command.
    const int listed = Type_OBD_Scan_Command_Item(true, CFG.Cmd_Code[Slot], CFG.Cmd_Byte[Slot]);
    QVERIFY(listed >= 1);
    QCOMPARE(CMD.Name[Scan_Types.CMD_OBD_Commands[listed]] + ", " +
                 CMD.Dim[Scan_Types.CMD_OBD_Commands[listed]],
             OBD_Scan[Slot].Group->title());
    QVERIFY(open_box(Slot));
    QVERIFY(opens_on(listed));
    QTest::keyClick(List(), Qt::Key_Down);
    QCOMPARE(List()->currentRow(), listed + 1);
    QCOMPARE(Marked_Row(), listed);
    // Closed unapplied, nothing goes to the device.
    const QByteArray block = F.Device->Config_Block();
    QTest::keyClick(List(), Qt::Key_Escape);
    QVERIFY(F.Settle());
    QCOMPARE(F.Device->Config_Block(), block);

    // The empty box 6: "Disable".
    QVERIFY(open_box(6));
    QVERIFY(opens_on(0));
    QCOMPARE(List()->item(0)->text(), QString("Disable"));
    // Box 5's command is none the list offers: nothing is marked or selected.
    QVERIFY(open_box(5));
    QCOMPARE(Marked_Row(), -1);
    QVERIFY(List()->selectedItems().isEmpty());

    // The last command, picked for box 3 in a window too low for the whole list: the list
    // opens on it next time, scrolled to it.
    const QSize low(Form_GEN->width(), 320);
    Form_GEN->resize(low);
    QVERIFY(QTest::qWaitFor([&] { return Form_GEN->size() == low; }));
    QVERIFY(open_box(Slot));
    const int last = List()->count() - 1;
    QVERIFY(List()->verticalScrollBar()->maximum() > 0);
    QVERIFY(Pick(last));
    QVERIFY(F.Settle());
    QVERIFY(F.Run_Until([&] {
        return Type_OBD_Scan_Command_Item(true, CFG.Cmd_Code[Slot], CFG.Cmd_Byte[Slot]) == last;
    }));
    QVERIFY(open_box(Slot));
    QVERIFY(opens_on(last));
    QVERIFY(List()->verticalScrollBar()->value() > 0);
    QTest::keyClick(List(), Qt::Key_Escape);
}

void Test_GUI_Picklist::file_list_frame_follows_the_entries_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("height"); // 0: 80 % of the window's height
    // Names in any script, a folder and other files beside them.
    QTest::newRow("three") << QStringList{"a.hex", QString::fromUtf8("прошивка 固件.hex"), "B.HEX",
                                          "notes.txt"}
                           << 154;
    QTest::newRow("one") << QStringList{"only.hex"} << 94;
    QTest::newRow("empty") << QStringList{} << 64;
    QStringList many;
    for (int n = 0; n < 300; ++n)
        many << QStringLiteral("fw%1.hex").arg(n, 3, 10, QLatin1Char('0'));
    QTest::newRow("more than 255") << many << 0;
}

void Test_GUI_Picklist::file_list_frame_follows_the_entries() {
    QFETCH(QStringList, files);
    QFETCH(int, height);
    QVERIFY(Start());
    QDir().mkpath(KV.HEX_File_Path + "/folder.hex");
    for (const QString& name : files)
        Test_Write_File(Get_PathCombine(KV.HEX_File_Path, name), "x");
    QVERIFY(Open_File_List());

    if (height == 0) height = Form_GEN->height() * 80 / 100;
    QCOMPARE(ComboCheckBox.Panel->geometry(), Expected_Frame(height));
    QCOMPARE(ComboCheckBox.Name->text(), QString("File Open"));
    // The exit button: square, at the right of the title bar, inside the 2-pixel stroke.
    const QWidget* exit = ComboCheckBox.ExitBtn;
    QCOMPARE(QRect(exit->mapTo(ComboCheckBox.Panel, QPoint()), exit->size()),
             QRect(ComboCheckBox.Panel->width() - 2 - 30, 2, 30, 30));
    QStringList hex =
        files.filter(QRegularExpression("\\.hex$", QRegularExpression::CaseInsensitiveOption));
    QStringList listed = ComboCheckBox.StrList;
    QCOMPARE(listed.takeLast(), Other_File);
    hex.sort();
    listed.sort();
    QCOMPARE(listed, hex);
    QCOMPARE(List()->count(), hex.size() + 1);
    // Every entry is one readable line of 30; all of them are reached by scrolling.
    QVERIFY(ComboCheckBox.Panel->isVisible());
    QCOMPARE(ComboCheckBox.Name->font().pixelSize(), 18);
    QCOMPARE(List()->font().pixelSize(), 18);
    const bool scrolls = List()->verticalScrollBar()->maximum() > 0;
    QCOMPARE(scrolls, height == Form_GEN->height() * 80 / 100);
    if (!scrolls)
        for (int row = 0; row < List()->count(); ++row)
            QVERIFY(List()->viewport()->rect().contains(List()->visualItemRect(List()->item(row))));
    if (!hex.isEmpty()) {
        QCOMPARE(List()->visualItemRect(List()->item(0)).height(), 30);
        const QString last = List()->item(hex.size() - 1)->text();
        QVERIFY(Pick(hex.size() - 1)); // the last file too
        QCOMPARE(KV.HEX_FileFullPath, Get_PathCombine(KV.HEX_File_Path, last));
    }
}

void Test_GUI_Picklist::exit_and_leaving_the_loader_close_the_list() {
    QVERIFY(Start({"good.hex"}));
    QVERIFY(Open_File_List());
    const QString caption = Form_GEN->Label_ECU_Caption->text();
    // Nothing selected: the list closes and nothing is checked.
    QTest::mouseClick(ComboCheckBox.ExitBtn, Qt::LeftButton);
    F.Clock->Advance(100);
    QVERIFY(!ComboCheckBox.Panel);
    QVERIFY(KV.HEX_FileFullPath.isEmpty());
    QCOMPARE(Form_GEN->Label_ECU_Caption->text(), caption);
    QVERIFY(!Form_GEN->Button_LDR_Load->isEnabled());

    // Selected by the keyboard: the exit button and Esc still apply nothing, Enter picks.
    for (const auto close : {+[] { QTest::mouseClick(ComboCheckBox.ExitBtn, Qt::LeftButton); },
                             +[] { QTest::keyClick(List(), Qt::Key_Escape); }}) {
        QTest::mouseClick(Form_GEN->Button_LDR_Select, Qt::LeftButton);
        QTest::keyClick(List(), Qt::Key_Down);
        QVERIFY(!List()->selectedItems().isEmpty());
        close();
        F.Clock->Advance(100);
        QVERIFY(!ComboCheckBox.Panel);
        QVERIFY(KV.HEX_FileFullPath.isEmpty());
    }
    // Enter picks the entry the list opens on, the device's file.
    QTest::mouseClick(Form_GEN->Button_LDR_Select, Qt::LeftButton);
    QTest::keyClick(List(), Qt::Key_Return);
    F.Clock->Advance(100);
    QVERIFY(!ComboCheckBox.Panel);
    QCOMPARE(KV.HEX_FileFullPath, Get_PathCombine(KV.HEX_File_Path, "good.hex"));
    QVERIFY(Form_GEN->Button_LDR_Load->isEnabled());
    QCOMPARE(Form_GEN->Label_ECU_Caption->text(), LDR_File_Caption());

    // So does a lost link, an entry selected but not picked.
    QTest::mouseClick(Form_GEN->Button_LDR_Select, Qt::LeftButton);
    QTest::keyClick(List(), Qt::Key_Down);
    KV.HEX_FileFullPath.clear();
    F.Device->Settings().Silent = true;
    QVERIFY(F.Run_Until([] { return !ComboCheckBox.Panel; }, 60000));
    QVERIFY(KV.HEX_FileFullPath.isEmpty());
    F.Device->Settings().Silent = false;
    QVERIFY(F.Run_Until([] { return Form_GEN->Button_LDR_Select->isEnabled(); }, 60000));

    // Leaving the loader closes an open list too.
    QTest::mouseClick(Form_GEN->Button_LDR_Select, Qt::LeftButton);
    QVERIFY(ComboCheckBox.Panel);
    QTest::mouseClick(Form_GEN->Button_LDR_Connect, Qt::LeftButton);
    F.Clock->Advance(100);
    QVERIFY(!ComboCheckBox.Panel);
    QVERIFY(!Form_GEN->Button_LDR_Select->isEnabled());
}

void Test_GUI_Picklist::resize_rebuilds_the_open_list_without_the_selection_made() {
    QVERIFY(Start({"a.hex", "b.hex"}));
    QVERIFY(Open_File_List());
    const QList<QListWidgetItem*> opened_on = List()->selectedItems();
    QCOMPARE(opened_on.size(), 1);
    QTest::keyClick(List(), Qt::Key_Down);
    QVERIFY(List()->selectedItems() != opened_on);
    const QString moved_to = List()->selectedItems().constFirst()->text();
    const QSize size = Form_GEN->size() + QSize(120, 40);
    Form_GEN->resize(size);
    QVERIFY(QTest::qWaitFor([&] { return Form_GEN->size() == size; }));
    QCOMPARE(ComboCheckBox.Num, CMP_HEX_File_Num);
    QCOMPARE(ComboCheckBox.Panel->geometry(), Expected_Frame(4 * 30 + 4));
    QCOMPARE(List()->count(), 3);
    // Opened again as new: on the first of the device's files, not where the keys had gone.
    QCOMPARE(List()->selectedItems().size(), 1);
    QCOMPARE(List()->currentRow(), 0);
    QVERIFY(List()->item(0)->text() != moved_to);
    QTest::mouseClick(ComboCheckBox.ExitBtn, Qt::LeftButton);
    F.Clock->Advance(100);
    QVERIFY(!ComboCheckBox.Panel);
    QVERIFY(KV.HEX_FileFullPath.isEmpty());
}

void Test_GUI_Picklist::user_files_come_first_and_win_by_name() {
    QVERIFY(Start({"shipped.hex", "both.hex"}));
    Write_Firmware(Get_PathCombine(KV.User_HEX_File_Path, "mine.hex"));
    Write_Firmware(Get_PathCombine(KV.User_HEX_File_Path, "both.hex"), 0x44);
    QVERIFY(Open_File_List());
    QStringList listed = ComboCheckBox.StrList;
    QCOMPARE(listed.takeLast(), Other_File);
    // The user's copy of both.hex is for another device: it goes after the device's files.
    QCOMPARE(listed, (QStringList{"mine.hex", "shipped.hex", "both.hex"}));
    // The user's copy of a name is the one checked: this one is for another device.
    QVERIFY(Pick(listed.indexOf("both.hex")));
    QCOMPARE(KV.HEX_FileFullPath, Get_PathCombine(KV.User_HEX_File_Path, "both.hex"));
    QVERIFY(!Form_GEN->Button_LDR_Load->isEnabled());
}

void Test_GUI_Picklist::device_files_come_first_and_the_list_opens_on_them_data() {
    // Names with "other" are for another device, "empty" is a file of no bytes; "u/" files
    // are in the user's HEX folder, the others in the shipped one.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("another device's first by name")
        << QStringList{"Other device demo 1.00 (not for KV-R4).hex", "KV-R4 demo 1.21.hex"}
        << QStringList{"KV-R4 demo 1.21.hex", "Other device demo 1.00 (not for KV-R4).hex"};
    QTest::newRow("the user's, then the shipped ones, in each part")
        << QStringList{"u/mine-other.hex", "u/mine.hex", "shipped-other.hex", "shipped.hex"}
        << QStringList{"mine.hex", "shipped.hex", "mine-other.hex", "shipped-other.hex"};
    QTest::newRow("an empty file")
        << QStringList{"empty.hex", "good.hex"} << QStringList{"good.hex", "empty.hex"};
    QTest::newRow("none for the device") << QStringList{"other.hex"} << QStringList{"other.hex"};
}

void Test_GUI_Picklist::device_files_come_first_and_the_list_opens_on_them() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, listed);
    QVERIFY(Start());
    for (QString name : files) {
        const bool user = name.startsWith("u/");
        if (user) name = name.mid(2);
        const QString path = Get_PathCombine(user ? KV.User_HEX_File_Path : KV.HEX_File_Path, name);
        if (name.contains("empty"))
            Test_Write_File(path, "");
        else
            Write_Firmware(path, name.contains("other", Qt::CaseInsensitive)
                                     ? 0x44
                                     : ECU_Device_Record{}.ECU_Byte);
    }
    QVERIFY(Open_File_List());
    QCOMPARE(ComboCheckBox.StrList, listed + QStringList{Other_File});
    QCOMPARE(Marked_Row(), -1); // no file is in use
    if (listed.first().contains("other", Qt::CaseInsensitive) || listed.first() == "empty.hex") {
        QVERIFY(List()->selectedItems().isEmpty());
        return;
    }
    QCOMPARE(List()->selectedItems(), QList<QListWidgetItem*>{List()->item(0)});
    QTest::keyClick(List(), Qt::Key_Return);
    F.Clock->Advance(100);
    QCOMPARE(KV.HEX_FileFullPath,
             Get_Program_File(KV.User_HEX_File_Path, KV.HEX_File_Path, listed.first()));
    QVERIFY(Form_GEN->Button_LDR_Load->isEnabled());
}

void Test_GUI_Picklist::bad_picks_leave_load_off_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("for another device") << "tag";
    QTest::newRow("gone since listed") << "removed";
    QTest::newRow("a folder since listed") << "folder";
}

void Test_GUI_Picklist::bad_picks_leave_load_off() {
    QFETCH(QString, fault);
    QVERIFY(Start());
    const QString path = Get_PathCombine(KV.HEX_File_Path, "x.hex");
    Write_Firmware(path, fault == "tag" ? 0x44 : ECU_Device_Record{}.ECU_Byte);
    QVERIFY(Open_File_List());
    if (fault != "tag") QVERIFY(QFile::remove(path));
    if (fault == "folder") QVERIFY(QDir().mkpath(path));
    QVERIFY(Pick(0));
    QVERIFY(!Form_GEN->Button_LDR_Load->isEnabled());
    QCOMPARE(Form_GEN->Label_ECU_Caption->text(), QString(LDR_Caption_Not_Compatible));
}

void Test_GUI_Picklist::other_file_is_checked_copied_and_selected_data() {
    QTest::addColumn<QString>("name");    // of the chosen file, from outside the program
    QTest::addColumn<QString>("already"); // what the user's Hex folder holds of that name
    QTest::addColumn<QString>("chosen");  // the file that ends up selected, in the user's Hex
    QTest::addColumn<QString>("message");
    QTest::newRow("new") << "Maker 2.0.hex"
                         << ""
                         << "Maker 2.0.hex"
                         << "Copied to <user>/Maker 2.0.hex";
    QTest::newRow("another file of that name")
        << "fw.HEX"
        << "other"
        << "fw (2).HEX"
        << "<user> holds another fw.HEX: copied as fw (2).HEX";
    QTest::newRow("copied before") << "fw.hex"
                                   << "same"
                                   << "fw.hex"
                                   << "";
    QTest::newRow("without the extension") << "firmware.bin"
                                           << ""
                                           << "firmware.bin.hex"
                                           << "Copied to <user>/firmware.bin.hex";
    QTest::newRow("picked in the user's folder") << "fw.hex"
                                                 << "picked"
                                                 << "fw.hex"
                                                 << "";
    QTest::newRow("not for this device") << "other.hex"
                                         << ""
                                         << ""
                                         << "";
    QTest::newRow("the user's folder cannot be made")
        << "fw.hex"
        << "blocked"
        << ""
        << "Cannot copy fw.hex to <user> (the folder cannot be made); it is loaded from where it "
           "is";
}

void Test_GUI_Picklist::other_file_is_checked_copied_and_selected() {
    QFETCH(QString, name);
    QFETCH(QString, already);
    QFETCH(QString, chosen);
    QFETCH(QString, message);
    QVERIFY(Start());
    const QString user = KV.User_HEX_File_Path;
    QString source = Test_Temp_Folder() + name;
    Write_Firmware(source, name == "other.hex" ? 0x44 : ECU_Device_Record{}.ECU_Byte);
    const QByteArray image = Test_Read_File(source);
    const QString own = Get_PathCombine(user, name);
    if (already == "other") Test_Write_File(own, "another file");
    if (already == "same") Test_Write_File(own, image);
    if (already == "picked") {
        QVERIFY(QDir().mkpath(user));
        QVERIFY(QFile::rename(source, own));
        source = own;
    }
    if (already == "blocked") Test_Write_File(user, "a file where the folder would be");
    QVERIFY(Open_File_List());
    const QString shown_before = TConfig_GUI_Fixture::Message(Form_GEN);
    QVERIFY(Choose_Other_File(source));

    // Nothing to say leaves the message bar as it was.
    message.replace("<user>", QDir::toNativeSeparators(user));
    QCOMPARE(TConfig_GUI_Fixture::Message(Form_GEN), message.isEmpty() ? shown_before : message);
    const bool passes = name != "other.hex";
    QCOMPARE(Form_GEN->Button_LDR_Load->isEnabled(), passes);
    QCOMPARE(Form_GEN->Label_ECU_Caption->text(),
             passes ? LDR_File_Caption() : QString(LDR_Caption_Not_Compatible));
    QCOMPARE(KV.HEX_FileFullPath, chosen.isEmpty() ? source : Get_PathCombine(user, chosen));
    if (!chosen.isEmpty()) QCOMPARE(Test_Read_File(KV.HEX_FileFullPath), image);
    if (already == "other") QCOMPARE(Test_Read_File(own), QByteArray("another file"));
    // Only a file that passes is kept, and only once.
    const QStringList kept = QDir(user).entryList(QDir::Files);
    QCOMPARE(kept.size(), chosen.isEmpty() ? 0 : already == "other" ? 2 : 1);
}

void Test_GUI_Picklist::firmware_update_from_the_window_data() {
    QTest::addColumn<int>("lost_at_block");
    QTest::addColumn<bool>("other_file"); // a maker's file picked through the file browser
    QTest::newRow("clean") << 0 << false;
    QTest::newRow("link lost in the middle") << 20 << false;
    QTest::newRow("a maker's file") << 0 << true;
}

void Test_GUI_Picklist::firmware_update_from_the_window() {
    QFETCH(int, lost_at_block);
    QFETCH(bool, other_file);
    Sim_Settings device;
    device.Loader.Lost_At_Block = lost_at_block;
    const QString name = QString::fromUtf8("обновление 固件.hex");
    QVERIFY(Start(other_file ? QStringList{} : QStringList{name}, device));
    const QString maker = Test_Temp_Folder() + name;
    if (other_file) Write_Firmware(maker);
    QVERIFY(Open_File_List());
    QCOMPARE(Form_GEN->Button_LDR_Connect->text(), QString("Disconnect"));
    QVERIFY(other_file ? Choose_Other_File(maker) : Pick(0));
    QVERIFY(Form_GEN->Button_LDR_Load->isEnabled());
    if (other_file) { // kept in the user's folder, the list offers it from now on
        QTest::mouseClick(Form_GEN->Button_LDR_Select, Qt::LeftButton);
        QCOMPARE(ComboCheckBox.StrList, QStringList({name, Other_File}));
        QTest::mouseClick(ComboCheckBox.ExitBtn, Qt::LeftButton);
        F.Clock->Advance(100);
        QVERIFY(Form_GEN->Button_LDR_Load->isEnabled());
    }

    QTest::mouseClick(Form_GEN->Button_LDR_Load, Qt::LeftButton);
    QVERIFY(F.Run_Until([] { return Form_GEN->ProgressBar_LDR->isVisible(); }));
    QCOMPARE(Form_GEN->Label_ECU_Caption->text(), QString(LDR_Caption_Programming));
    // Bar and warning both seen: the bar on top, along the foot of the caption's place,
    // clear of the caption's text.
    const QProgressBar* bar = Form_GEN->ProgressBar_LDR;
    const QLabel* caption = Form_GEN->Label_ECU_Caption;
    QCOMPARE(Form_GEN->Panel_ECU->childAt(bar->geometry().center()), bar);
    QCOMPARE(bar->geometry().left(), caption->geometry().left());
    QCOMPARE(bar->width(), caption->width());
    QCOMPARE(bar->geometry().bottom(), caption->geometry().bottom());
    QVERIFY(caption->contentsRect().bottom() + caption->y() < bar->y());
    // The bar says how far it is.
    QVERIFY(F.Run_Until([&] { return bar->value() > bar->maximum() / 4; }, 600000));
    const QRegularExpressionMatch percent = QRegularExpression("^(\\d+) %$").match(bar->text());
    QVERIFY2(percent.hasMatch(), qPrintable(bar->text()));
    QVERIFY(qAbs(percent.captured(1).toInt() - bar->value() * 100 / bar->maximum()) <= 1);
    auto shown = [] { return MSG_Box.Name ? MSG_Box.Name->text() : QString(); };
    if (lost_at_block) {
        const QString port = Settings.ComPort_Name;
        const QString interrupted = QString(LDR_Message_Interrupted).arg(port);
        QVERIFY(F.Run_Until([&] { return shown() == interrupted; }, 60000));
        // Kept while the port search has its say.
        GEN_View().MSG_Create(MSG_Parent_GEN, MSG_Num_Port_Error,
                              QStringLiteral("The port %1 does not exist").arg(port),
                              MSG_Color_Error);
        QCOMPARE(shown(), interrupted);
        // The device came back in its program: nothing goes to it before the user says yes.
        const QString question = QString(LDR_Message_Restart).arg(port, port) + '?';
        QVERIFY(F.Run_Until([&] { return shown() == question; }, 60000));
        QCOMPARE(F.Device->Loader().Restarts(), 1);
        QCOMPARE(F.Device->Loader().Entries(), 1);
        QVERIFY(!F.Device->Loader().Active());
        QVERIFY(MSG_Box.Btn[1]);
        QCOMPARE(MSG_Box.Btn[1]->text(), QString("Yes"));
        QTest::mouseClick(MSG_Box.Btn[1], Qt::LeftButton);
        QVERIFY(F.Run_Until([&] { return F.Device->Loader().Entries() == 2; }, 60000));
    }
    QVERIFY(!Form_GEN->Button_LDR_Select->isEnabled());
    QVERIFY(!Form_GEN->Button_LDR_Load->isEnabled());
    QVERIFY(F.Run_Until([] { return Form_GEN->Label_ECU_Caption->text() == LDR_Caption_Completed; },
                        600000));
    QCOMPARE(F.Device->Loader().Restarts(), lost_at_block ? 1 : 0);
    QCOMPARE(F.Device->Loader().Program_Image().toHex(), Program_Image().toHex());
    QVERIFY(!Form_GEN->ProgressBar_LDR->isVisible());
    QCOMPARE(shown(), QString(LDR_Caption_Completed));

    // Two seconds later the button comes up and the device protocol returns.
    F.Clock->Advance(LDR_Timer_Interval - 100);
    QVERIFY(Form_GEN->Button_LDR_Connect->isChecked());
    F.Clock->Advance(100);
    QVERIFY(!Form_GEN->Button_LDR_Connect->isChecked());
    QCOMPARE(Form_GEN->Button_LDR_Connect->text(), QString("Connect"));
    QVERIFY(F.Run_Until([] { return KV.Device_Connect && !KV.Loader_Connect; }));
    // The result stays on screen until dismissed.
    QCOMPARE(shown(), QString(LDR_Caption_Completed));
}

void Test_GUI_Picklist::closing_during_an_update_asks_first() {
    QVERIFY(Start_Update());
    auto ask = [] { return Form_GEN->close() ? nullptr : Question("Transfer_Close_Box"); };

    // No: the update goes on to its end.
    QMessageBox* box = ask();
    QVERIFY(box);
    QVERIFY(box->text().contains("incomplete program"));
    QCOMPARE(ask(), box); // asked once
    box->button(QMessageBox::No)->click();
    const int taken = Blocks();
    QVERIFY(F.Run_Until([&] { return Blocks() > taken + 3; }));
    QVERIFY(Form_GEN->isVisible());

    // Yes: the program ends at once, the settings saved.
    QFile::remove(KV.Settings_File_Path);
    box = ask();
    QVERIFY(box);
    box->button(QMessageBox::Yes)->click();
    QVERIFY(!Form_GEN->isVisible());
    QVERIFY(QFile::exists(KV.Settings_File_Path));
    QVERIFY(F.Device->Loader().Program_Image() != Program_Image());
}

// Ended by the system during an update: nobody is asked, the program ends at once with the
// settings saved, and standard error says what the question would have.
void Test_GUI_Picklist::a_signal_during_an_update_closes_without_asking() {
    QVERIFY(Start_Update());
    QFile::remove(KV.Settings_File_Path);
    std::FILE* report = std::tmpfile();
    QVERIFY(report);
    Form_GEN->Close_On_Signal("SIGTERM", report);
    QVERIFY(!Form_GEN->isVisible());
    QVERIFY(!Question("Transfer_Close_Box"));
    QVERIFY(QFile::exists(KV.Settings_File_Path));
    QVERIFY(F.Device->Loader().Program_Image() != Program_Image());
    std::rewind(report);
    QFile said;
    QVERIFY(said.open(report, QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(said.readAll());
    said.close();
    std::fclose(report);
    QVERIFY2(text.startsWith("KV-R4: SIGTERM received, closing\n"), qPrintable(text));
    QVERIFY2(text.contains("incomplete program"), qPrintable(text));
}

void Test_GUI_Picklist::a_list_left_open_never_stops_an_update() {
    QVERIFY(Start({"a.hex", "b.hex"}));
    QVERIFY(Open_File_List());
    QVERIFY(Pick(0));
    // The list opened again and an entry clicked; Load pressed before the list closes.
    QTest::mouseClick(Form_GEN->Button_LDR_Select, Qt::LeftButton);
    QListWidgetItem* item = List()->item(1);
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->visualItemRect(item).center());
    QTest::mouseClick(Form_GEN->Button_LDR_Load, Qt::LeftButton);
    QVERIFY(!ComboCheckBox.Panel);
    QVERIFY(F.Run_Until([] { return Form_GEN->Label_ECU_Caption->text() == LDR_Caption_Completed; },
                        600000));
    QCOMPARE(F.Device->Loader().Restarts(), 0);
    QCOMPARE(F.Device->Loader().Program_Image().toHex(), Program_Image().toHex());
}

void Test_GUI_Picklist::releasing_connect_during_an_update_asks_first() {
    QVERIFY(Start_Update());
    auto release = [] {
        QTest::mouseClick(Form_GEN->Button_LDR_Connect, Qt::LeftButton);
        return Question("Transfer_Release_Box");
    };

    // No: still connected, the update goes on.
    QMessageBox* box = release();
    QVERIFY(box);
    QVERIFY(Form_GEN->Button_LDR_Connect->isChecked());
    box->button(QMessageBox::No)->click();
    const int taken = Blocks();
    QVERIFY(F.Run_Until([&] { return Blocks() > taken + 3; }));
    QVERIFY(Form_GEN->Button_LDR_Connect->isChecked());

    // Yes: released, and told what the device may hold and how to finish.
    box = release();
    QVERIFY(box);
    box->button(QMessageBox::Yes)->click();
    QVERIFY(!Form_GEN->Button_LDR_Connect->isChecked());
    QVERIFY(MSG_Box.Name && MSG_Box.Name->text().contains("incomplete program"));
    QVERIFY(F.Run_Until([] { return KV.Device_Connect && !KV.Loader_Connect; }));
    QVERIFY(!LDR.LDR_Programming);
    QVERIFY(F.Device->Loader().Program_Image() != Program_Image());
}

QTEST_MAIN(Test_GUI_Picklist)
#include "tst_gui_picklist.moc"
