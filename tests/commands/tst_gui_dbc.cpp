// CAN databases in the windows: the commands editor's import and export, and the names the
// listen window gives the identifiers it lists.

#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "commands/Kv_DBC.h"
#include "common/Test_Common.h"
#include "common/Test_GUI.h"
#include "config/Kv_CFG.h"
#include "ui/commands/Kv_Add_Cmd.h"
#include "ui/commands/Kv_DBC_Import.h"
#include "ui/commands/Kv_LSN.h"
#include "ui/widgets/Unit_Message.h"
#include "util/IniFile.h"
#include "util/Unit_Timers.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The macro must expand to a string literal, since it is joined to the path at compile time. The
// counts, identifiers and names expected below come from this shipped database, so editing it
// means editing the tests too.
const QString Demo = QStringLiteral(KVR4_TESTS_DIR "/../resources/Database/KV-R4 demo.dbc");

} // namespace

// Drives the real editor, import and listen windows through their global pointers, which init
// fills anew for each test and cleanup empties. The checks look at three places that have to
// agree: the widgets, the command table in memory (CMD, CFG) and the files on disk.
class Test_GUI_DBC : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void import_lists_the_database_and_appends_the_chosen_signals();
    // Qt Test calls a slot ending in _data to fill a table, then runs the slot of the same name
    // without the ending once per row, with init and cleanup around each run.
    void search_shows_the_matching_messages_and_signals_data();
    void search_shows_the_matching_messages_and_signals();
    void import_beyond_the_room_is_refused_whole();
    void import_that_cannot_be_saved_changes_nothing();
    void malformed_database_is_told_and_nothing_opens();
    void export_writes_the_table_and_tells_what_it_skipped();
    void editor_messages_are_green_for_success_and_red_for_errors_data();
    void editor_messages_are_green_for_success_and_red_for_errors();
    void run_time_entries_stay_out_of_files_data();
    void run_time_entries_stay_out_of_files();
    void import_window_fits_at_its_design_and_smallest_size_data();
    void import_window_fits_at_its_design_and_smallest_size();
    void listen_window_names_the_identifiers();

private:
    // The row of a signal under its message.
    static QTreeWidgetItem* Row(const QString& in_Message, const QString& in_Signal) {
        // Without the recursive flag only the top level is searched, so a signal that shares a
        // message's name is not found here. The result is null when the message or the signal is
        // missing.
        const auto found = Form_DBC->Tree_DBC->findItems(in_Message, Qt::MatchExactly);
        if (found.isEmpty()) return nullptr;
        // A row reads "EngSpeed (Engine speed)", or just the name when there is no long one.
        // Asking for the space or the whole text keeps "EngSpeed" from matching a longer name that
        // begins the same way.
        for (int k = 0; k < found[0]->childCount(); ++k)
            if (found[0]->child(k)->text(0).startsWith(in_Signal + QLatin1Char(' ')) ||
                found[0]->child(k)->text(0) == in_Signal)
                return found[0]->child(k);
        return nullptr;
    }
    // The timers run on this clock by reference, so it has to outlive them.
    std::unique_ptr<TManual_Clock> FClock;
};

// The order matters: records and the command folder are reset before a window can read them, the
// clock exists before the timers that take it, and Form_CMD before Form_DBC, which is built on it.
void Test_GUI_DBC::init() {
    Test_Reset_GUI_Records();
    Test_Use_Command_Folder();
    FClock = std::make_unique<TManual_Clock>();
    Create_Timers(*FClock);
    Form_CMD = new TForm_CMD;
    Form_DBC = new TForm_DBC(Form_CMD);
    Form_LSN = new TForm_LSN;
}

// Takes things down in the reverse order of init: Form_DBC before the Form_CMD it was given, the
// timers before their clock. The globals are set to null so that no pointer to a deleted window is
// left between tests.
void Test_GUI_DBC::cleanup() {
    // The message label can sit inside Form_CMD, as the colour test below checks, so it goes while
    // that window still exists.
    MSG_Destroy();
    delete Form_LSN;
    Form_LSN = nullptr;
    delete Form_DBC;
    Form_DBC = nullptr;
    delete Form_CMD;
    Form_CMD = nullptr;
    Destroy_Timers();
    FClock.reset();
}

void Test_GUI_DBC::import_lists_the_database_and_appends_the_chosen_signals() {
    // Three entries to begin with, so the imported signals must become entries 4 and 5.
    QVERIFY(Test_Write_Commands(3));
    CMD_Show();
    // The editor's "Database" button holds the two actions.
    QCOMPARE(Form_CMD->Action_DBC_Import->text(), QStringLiteral("Import from database\u2026"));
    QCOMPARE(Form_CMD->Action_DBC_Export->text(), QStringLiteral("Export to database\u2026"));
    QVERIFY(Form_CMD->Button_DBC->menu()->actions().contains(Form_CMD->Action_DBC_Import));
    // The spy has to be connected before the import, or the signal would be missed.
    QSignalSpy appended(Form_CMD, &TForm_CMD::Commands_Appended);
    Form_CMD->DBC_Import_Open(Demo);
    QVERIFY(Form_DBC->isVisible());
    QCOMPARE(Form_DBC->Label_DBC_File->text(),
             QStringLiteral("KV-R4 demo.dbc: 5 messages, 24 signals, 16 of them can be imported"));

    // What the device cannot report is listed with its reason and cannot be ticked.
    QTreeWidgetItem* obd = Row("OBD2_Answer", "EngineSpeed");
    QVERIFY(obd);
    // The reason stands in the column where a signal that can be imported shows its identifier,
    // first byte, formula and unit.
    QCOMPARE(obd->text(1), QStringLiteral("multiplexed: sent only when the multiplexor is 12"));
    QVERIFY(!(obd->flags() & Qt::ItemIsUserCheckable));
    QTreeWidgetItem* speed = Row("EEC1", "EngSpeed");
    QVERIFY(speed);
    QCOMPARE(speed->text(0), QStringLiteral("EngSpeed (Engine speed)"));
    QCOMPARE(speed->text(1), QStringLiteral("0CF00400 byte 4: (B*256)+(A)/(8) rpm"));
    // With nothing ticked there is nothing to import, so the button stays off until a choice is
    // made.
    QVERIFY(!Form_DBC->Button_DBC_Import->isEnabled());
    speed->setCheckState(0, Qt::Checked);
    Row("ET1", "EngCoolantTemp")->setCheckState(0, Qt::Checked);
    // The room is what the table has free before the import, not reduced by the choice: 128
    // entries at most less the 3 present gives 125, although 2 are ticked.
    QCOMPARE(Form_DBC->Label_DBC_Chosen->text(),
             QStringLiteral("Chosen: 2. Room in the command table: 125."));

    QTest::mouseClick(Form_DBC->Button_DBC_Import, Qt::LeftButton);
    QVERIFY(!Form_DBC->isVisible());
    // One signal for the whole batch, not one for each entry added.
    QCOMPARE(appended.size(), 1);
    QCOMPARE(int(CMD.Cnt), 5);
    // Saved whole, in the database's order, and shown in the editor from the first new one.
    const TIniFile ini(CMD_Get_File_Path());
    // Read back from disk, so this proves the save and not just the table in memory.
    QCOMPARE(ini.ReadInteger("CMD", "Cnt", 0), 5);
    // The entry takes the signal's long name, "Engine speed", rather than its short one, EngSpeed.
    QCOMPARE(ini.ReadString("CMD 4", "Name", {}), QStringLiteral("Engine speed"));
    QCOMPARE(ini.ReadInteger("CMD 4", "Code", 0), 0x0CF00400);
    QCOMPARE(ini.ReadInteger("CMD 4", "Byte", 0), 4);
    QCOMPARE(ini.ReadString("CMD 4", "Math", {}), QStringLiteral("(B*256)+(A)/(8)"));
    QCOMPARE(ini.ReadString("CMD 5", "Name", {}), QStringLiteral("Engine coolant temperature"));
    // The list counts from 0 and the table from 1, so index 3 is entry 4, the first new one.
    QCOMPARE(Form_CMD->ComboBox_List->currentIndex(), 3);
    QCOMPARE(Form_CMD->Edit_Name->text(), QStringLiteral("Engine speed"));
    QCOMPARE(MSG_Box.Name->text(), QStringLiteral("Signals imported from the database: 2"));
    // The listen window names what it hears from the database just opened.
    QCOMPARE(DBC_Names.Path, Demo);
}

void Test_GUI_DBC::search_shows_the_matching_messages_and_signals_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown"); // message: shown signals
    // The search ignores case, and a match inside a name is enough: "coolant" finds both
    // CoolantTemp and EngCoolantTemp, in two messages.
    QTest::newRow("a signal's name")
        << "coolant" << QStringList{"OBD2_Answer: CoolantTemp", "ET1: EngCoolantTemp"};
    QTest::newRow("a long name") << "pedal" << QStringList{"EEC2: AccelPedalPos1"};
    // None of these signals has "eec1" in its own name. They stay because their message matches.
    QTest::newRow("a message: all of it")
        << "eec1"
        << QStringList{"EEC1: DriversDemandEngPercentTorque", "EEC1: ActualEngPercentTorque",
                       "EEC1: EngSpeed"};
    // An identifier is found by its eight hexadecimal digits and, like a message's name, brings
    // all signals of that message.
    QTest::newRow("an identifier") << "18FEEE00"
                                   << QStringList{"ET1: EngCoolantTemp", "ET1: EngFuelTemp",
                                                  "ET1: EngOilTemp", "ET1: EngIntercoolerTemp"};
    QTest::newRow("nothing") << "no such signal" << QStringList{};
}

void Test_GUI_DBC::search_shows_the_matching_messages_and_signals() {
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    QVERIFY(Test_Write_Commands(1));
    Form_CMD->DBC_Import_Open(Demo);
    // The keys arrive one at a time, so the filter passes through each shorter text first, and
    // rows hidden for "c" or "co" must be right again at the end.
    QTest::keyClicks(Form_DBC->Edit_DBC_Search, text);
    QStringList seen;
    for (int i = 0; i < Form_DBC->Tree_DBC->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* message = Form_DBC->Tree_DBC->topLevelItem(i);
        // Each item reports only its own hidden flag, so a signal counts as shown only if its
        // message is shown too. The text is cut at the first space, which turns "EngSpeed (Engine
        // speed)" into "EngSpeed".
        for (int k = 0; k < message->childCount(); ++k)
            if (!message->isHidden() && !message->child(k)->isHidden())
                seen << message->text(0) + ": " + message->child(k)->text(0).section(' ', 0, 0);
    }
    // The comparison includes the order, so filtering must leave the database's order as it was.
    QCOMPARE(seen, shown);
    // Clearing the search shows everything again; the ticks stay.
    Form_DBC->Edit_DBC_Search->clear();
    QVERIFY(!Form_DBC->Tree_DBC->topLevelItem(0)->isHidden());
}

void Test_GUI_DBC::import_beyond_the_room_is_refused_whole() {
    // One entry short of full: the first tick still fits, the second is one too many.
    QVERIFY(Test_Write_Commands(OBD_Command_Max - 1));
    const QByteArray file = Test_Read_File(CMD_Get_File_Path());
    Form_CMD->DBC_Import_Open(Demo);
    Row("EEC1", "EngSpeed")->setCheckState(0, Qt::Checked);
    QVERIFY(Form_DBC->Button_DBC_Import->isEnabled());
    Row("EEC1", "ActualEngPercentTorque")->setCheckState(0, Qt::Checked);
    QCOMPARE(Form_DBC->Label_DBC_Chosen->text(),
             QStringLiteral("Entries chosen: 2; the command table has room for 1 more."));
    QVERIFY(!Form_DBC->Button_DBC_Import->isEnabled());
    // A disabled button ignores mouse clicks, so the handler is called directly to show that it
    // checks the room itself and does not import just the one entry that would fit.
    Form_DBC->Button_DBC_ImportClick();
    QCOMPARE(int(CMD.Cnt), OBD_Command_Max - 1);
    QCOMPARE(Test_Read_File(CMD_Get_File_Path()), file);
}

void Test_GUI_DBC::import_that_cannot_be_saved_changes_nothing() {
    QVERIFY(Test_Write_Commands(3));
    // Slot 1 is put in use on entry 2, so that a failed import which reloads or renumbers the
    // table would show in the slot's choice.
    CFG.Access = 0x01;
    CFG.Cmd_Idx[1] = 2;
    // A full copy of the table, taken before the import can touch it.
    const CMD_Data_Record before = CMD;
    const QByteArray file = Test_Read_File(CMD_Get_File_Path());
    Form_CMD->DBC_Import_Open(Demo);
    Row("EEC1", "EngSpeed")->setCheckState(0, Qt::Checked);
    {
        // Limits files to 64 bytes, too few for the table. The limit ends with this block, so the
        // checks after it run with normal writing.
        const TFull_Disk disk(64);
        QTest::mouseClick(Form_DBC->Button_DBC_Import, Qt::LeftButton);
    }
    // The window stays open with the error in its own label, so the user's choice is not lost.
    QVERIFY(Form_DBC->isVisible());
    QVERIFY2(Form_DBC->Label_DBC_Chosen->text().startsWith("Could not save "),
             qPrintable(Form_DBC->Label_DBC_Chosen->text()));
    QCOMPARE(int(CMD.Cnt), int(before.Cnt));
    // Entry 4 is where the new signal would have gone. It must be as before, not merely left out
    // of the count.
    QCOMPARE(CMD.Name[4], before.Name[4]);
    QCOMPARE(CFG.Cmd_Idx[1], 2);
    QCOMPARE(Test_Read_File(CMD_Get_File_Path()), file);
}

void Test_GUI_DBC::malformed_database_is_told_and_nothing_opens() {
    QVERIFY(Test_Write_Commands(1));
    CMD_Show();
    const QString path = KV.User_File_Path + "bad.dbc";
    Test_Write_File(path, "BO_ 100 Frame: 8 X\n SG_ S : 0|8@1 (1,0) [0|0] \"\" X\n");
    Form_CMD->DBC_Import_Open(path);
    QVERIFY(!Form_DBC->isVisible());
    QCOMPARE(MSG_Box.Name->text(),
             path + ": line 2: a signal is written SG_ Name : START|LENGTH@ORDER SIGN "
                    "(FACTOR,OFFSET) [MIN|MAX] \"UNIT\" Receivers");
    // A database that failed to load must not become the source of the listen window's names.
    QVERIFY(DBC_Names.Path.isEmpty());
}

void Test_GUI_DBC::export_writes_the_table_and_tells_what_it_skipped() {
    QVERIFY(Test_Write_Commands(3));
    // A product of two raw bytes cannot be written as the factor and offset a database signal has.
    // The change is made in memory only, so the export must work from the table and not from the
    // command file.
    CMD.Math[3] = QStringLiteral("(A*B)");
    CMD_Show();
    const QString path = KV.User_File_Path + "table.dbc";
    Form_CMD->DBC_Export_Save(path);
    QCOMPARE(MSG_Box.Name->text(),
             QStringLiteral("Entries exported to table.dbc: 2. Skipped: 1 (3 Value 3: "
                            "its formula is not linear in the raw value)"));
    // Reading the result with the program's own reader shows that the file is well formed and that
    // code and name survive the round trip: entry 1's code is the message's identifier, its name
    // the signal's long name.
    const DBC_Database db = DBC_Read_File(path);
    QCOMPARE(db.Error, QString());
    QCOMPARE(db.Messages.size(), 2);
    QCOMPARE(db.Messages[0].ID, 0x18FEF101u);
    QCOMPARE(db.Messages[0].Signals[0].Long_Name, QStringLiteral("Value 1"));
}

void Test_GUI_DBC::editor_messages_are_green_for_success_and_red_for_errors_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("text"); // how the message begins
    QTest::addColumn<QColor>("colour");
    const QColor green(0, 0xFF, 0);
    const QColor red(0xFF, 0, 0);
    QTest::newRow("export") << "export" << "Entries exported to table.dbc: 3" << green;
    // Written, though without the entry no database can hold.
    QTest::newRow("export, one skipped")
        << "export skipping" << "Entries exported to table.dbc: 2. Skipped: 1" << green;
    // The path given is the folder itself, which cannot be opened as a file for writing.
    QTest::newRow("export not written") << "export to a folder" << "Could not save " << red;
    QTest::newRow("import") << "import" << "Signals imported from the database: 1" << green;
    QTest::newRow("a code that is no number") << "Add new" << "Type the ID code in hexadecimal"
                                              << red;
}

void Test_GUI_DBC::editor_messages_are_green_for_success_and_red_for_errors() {
    QFETCH(QString, action);
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    QVERIFY(Test_Write_Commands(3));
    // Changed before the editor is shown, in the table in memory, so that entry 3 is the one
    // skipped.
    if (action == "export skipping") CMD.Math[3] = QStringLiteral("(A*B)");
    CMD_Show();
    if (action.startsWith("export")) {
        Form_CMD->DBC_Export_Save(action == "export to a folder" ? KV.User_File_Path
                                                                 : KV.User_File_Path + "table.dbc");
    } else if (action == "import") {
        Form_CMD->DBC_Import_Open(Demo);
        Row("EEC1", "EngSpeed")->setCheckState(0, Qt::Checked);
        QTest::mouseClick(Form_DBC->Button_DBC_Import, Qt::LeftButton);
    } else {
        QTest::mouseClick(Form_CMD->Button_New, Qt::LeftButton);
        Form_CMD->NumB_Byte->setValue(4);
        Form_CMD->Label_Code->clear();
        QTest::mouseClick(Form_CMD->Button_Add, Qt::LeftButton);
    }
    QVERIFY(MSG_Box.Name);
    QVERIFY2(MSG_Box.Name->text().startsWith(text), qPrintable(MSG_Box.Name->text()));
    // The message belongs to the editor even when the import was started from the other window,
    // which closes on success.
    QCOMPARE(MSG_Box.Name->window(), Form_CMD);
    // Polishing applies the widget's style to its palette. Without it the colour read next could
    // be the one from before.
    MSG_Box.Name->ensurePolished();
    QCOMPARE(MSG_Box.Name->palette().color(QPalette::WindowText), colour);
}

void Test_GUI_DBC::run_time_entries_stay_out_of_files_data() {
    QTest::addColumn<QString>("action");
    // Empty for the export, which adds no entry. The test uses this to choose the counts it
    // expects.
    QTest::addColumn<QString>("added"); // the entry the action saves, after the run-time one
    QTest::newRow("Add new") << "Add new" << "Oil pressure";
    QTest::newRow("import") << "import" << "Engine speed";
    QTest::newRow("export") << "export" << "";
}

// Slot 2 of the device holds a code the table lacks: the run keeps an entry for it, no file
// does.
void Test_GUI_DBC::run_time_entries_stay_out_of_files() {
    QFETCH(QString, action);
    QFETCH(QString, added);
    QVERIFY(Test_Write_Commands(3));
    // Bit 1 marks slot 2 as in use, as 0x01 does for slot 1 in the test of a failed save.
    CFG.Access = 0x02;
    CFG.Cmd_Code[2] = 0x18FEEE00;
    CFG.Cmd_Byte[2] = 1;
    // The lookup finds no entry for this code and byte, so it appends one named "Noname": 3
    // entries from the file, then number 4 for this run only.
    CFG.Cmd_Idx[2] = static_cast<std::uint8_t>(CFG_Cmd_Entry(CFG.Cmd_Code[2], CFG.Cmd_Byte[2]));
    QCOMPARE(CFG.Cmd_Idx[2], 4);
    CMD_Show();
    // Taken after the run-time entry was made, to compare byte for byte once the export is done.
    const QByteArray file = Test_Read_File(CMD_Get_File_Path());
    const QString database = KV.User_File_Path + "table.dbc";
    if (action == "Add new") {
        QTest::mouseClick(Form_CMD->Button_New, Qt::LeftButton);
        QTest::keyClicks(Form_CMD->Edit_Name, added);
        QTest::keyClicks(Form_CMD->Edit_Code, "18FEEF00");
        Form_CMD->NumB_Byte->setValue(4);
        Form_CMD->Edit_Math->setText("(A*4)");
        QTest::mouseClick(Form_CMD->Button_Add, Qt::LeftButton);
    } else if (action == "import") {
        Form_CMD->DBC_Import_Open(Demo);
        Row("EEC1", "EngSpeed")->setCheckState(0, Qt::Checked);
        QTest::mouseClick(Form_DBC->Button_DBC_Import, Qt::LeftButton);
    } else {
        Form_CMD->DBC_Export_Save(database);
        // The text must match exactly: the run-time entry is left out without being reported as
        // skipped, so 3 are exported although the table holds 4.
        QCOMPARE(MSG_Box.Name->text(), QStringLiteral("Entries exported to table.dbc: 3"));
        const DBC_Database db = DBC_Read_File(database);
        QCOMPARE(db.Messages.size(), 3);
        for (const DBC_Message& message : db.Messages)
            QVERIFY(message.ID != 0x18FEEE00u);
    }
    const TIniFile ini(CMD_Get_File_Path());
    QCOMPARE(ini.ReadInteger("CMD", "Cnt", 0), added.isEmpty() ? 3 : 4);
    // The added entry is number 5 in memory but 4 in the file. A "CMD 5" section would mean that
    // the run's numbering had reached the file.
    QVERIFY(!ini.SectionExists("CMD 5"));
    QVERIFY(!Test_Read_File(CMD_Get_File_Path()).contains("Noname"));
    if (added.isEmpty())
        QCOMPARE(Test_Read_File(CMD_Get_File_Path()), file);
    else
        QCOMPARE(ini.ReadString("CMD 4", "Name", {}), added);
    // The next configuration answer reads the file again: the slot keeps its entry, the new
    // one its number.
    QVERIFY(Load_CAN_Command());
    // The file's entry 4 and the run-time entry now claim the same number. The run-time one keeps
    // 4, because slot 2 refers to it, and the file's entry is moved to 5.
    QCOMPARE(CFG.Cmd_Idx[2], 4);
    QCOMPARE(CMD.Name[4], QStringLiteral("Noname"));
    QCOMPARE(CMD.Code[4], 0x18FEEE00u);
    // Without an added entry 3 from the file and 1 of the run make 4; with one, 4 and 1 make 5.
    QCOMPARE(int(CMD.Cnt), added.isEmpty() ? 4 : 5);
    if (!added.isEmpty()) QCOMPARE(CMD.Name[5], added);
}

void Test_GUI_DBC::import_window_fits_at_its_design_and_smallest_size_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("design") << QSize(520, 440);
    // Equal to the window's minimum size checked below. A smaller one would be raised to it, and
    // the comparison of sizes would fail.
    QTest::newRow("smallest") << QSize(360, 300);
}

void Test_GUI_DBC::import_window_fits_at_its_design_and_smallest_size() {
    QFETCH(QSize, size);
    QVERIFY(Test_Write_Commands(1));
    Form_CMD->DBC_Import_Open(Demo);
    Form_DBC->resize(size);
    QVERIFY(QTest::qWaitForWindowExposed(Form_DBC));
    QCOMPARE(Form_DBC->minimumSize(), QSize(360, 300));
    // The window system may apply a new size later, so this waits for it before the controls are
    // measured.
    QTRY_COMPARE(Form_DBC->size(), size);
    // Every control inside the window and as large as its text needs.
    for (QWidget* w : Form_DBC->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible()) continue;
        // A widget's geometry is in its parent's coordinates, so it can be compared with the
        // window's own rectangle only because the loop takes direct children.
        QVERIFY2(Form_DBC->rect().contains(w->geometry()), qPrintable(w->objectName()));
        if (qobject_cast<QToolButton*>(w) || qobject_cast<QLineEdit*>(w)) {
            QVERIFY2(w->width() >= w->minimumSizeHint().width(), qPrintable(w->objectName()));
            QVERIFY2(w->height() >= w->minimumSizeHint().height(), qPrintable(w->objectName()));
        }
    }
    // The list is what gives way when the window shrinks, and it must still show about three lines
    // of text.
    QVERIFY(Form_DBC->Tree_DBC->height() >= 3 * Form_DBC->Tree_DBC->fontMetrics().height());
    // The wrapped texts get the height their lines need.
    for (QLabel* label : {Form_DBC->Label_DBC_File, Form_DBC->Label_DBC_Chosen})
        QVERIFY2(label->height() >= label->heightForWidth(label->width()),
                 qPrintable(label->objectName()));
}

void Test_GUI_DBC::listen_window_names_the_identifiers() {
    QByteArray index = "[ID]\r\nCnt=3\r\n1=0CF00400\r\n2=18FEF1AB\r\n3=00000123\r\n";
    Test_Write_File(KV.LOG_File_Path, index);
    // Eight bytes as hexadecimal pairs with a space after each, then the line end: 26 bytes a
    // line. Repeating it 3, 2 and 1 times gives the counts expected after the identifiers.
    const QByteArray line = "10 20 30 40 50 60 70 80 \r\n";
    Test_Write_File(KV.CMD_File_Path + "0CF00400.cmd", line.repeated(3));
    Test_Write_File(KV.CMD_File_Path + "18FEF1AB.cmd", line.repeated(2));
    Test_Write_File(KV.CMD_File_Path + "00000123.cmd", line);
    // The index and data files must exist before the window is shown, as its list is checked
    // straight away.
    LSN_Show();
    QCOMPARE(Form_LSN->Label_LSN_Database->text(),
             QStringLiteral("No database names the identifiers"));
    QCOMPARE(Form_LSN->ListBox_LSN->item(0)->text(), QStringLiteral("0CF00400 = 3"));

    Form_LSN->LSN_Load_Database(Demo);
    QCOMPARE(Form_LSN->Label_LSN_Database->text(), QStringLiteral("Names from KV-R4 demo.dbc"));
    // The identifier itself, else its J1939 parameter group whatever its source address.
    QStringList texts;
    for (int k = 0; k < Form_LSN->ListBox_LSN->count(); ++k)
        texts << Form_LSN->ListBox_LSN->item(k)->text();
    // In 18FEF1AB the last byte, AB, is the source address and FEF1 the parameter group, which the
    // database knows as CCVS1. 00000123 matches neither way and keeps its plain text.
    QCOMPARE(texts, QStringList({"0CF00400 = 3 EEC1", "18FEF1AB = 2 CCVS1", "00000123 = 1"}));
    Form_LSN->ListBox_LSN->setCurrentRow(1);
    QCOMPARE(Form_LSN->Label_LSN_FileCnt->text(), QStringLiteral("Lines countner: 2"));

    // A malformed database is told; the names from before stay.
    const QString bad = KV.User_File_Path + "bad.dbc";
    // The first line is a valid message, so this also shows that a file which fails halfway does
    // not replace the names already loaded.
    Test_Write_File(bad, "BO_ 1 A: 8 X\nnonsense\n");
    Form_LSN->LSN_Load_Database(bad);
    QCOMPARE(Form_LSN->Label_LSN_Database->text(), bad + ": line 2: unknown statement 'nonsense'");
    QCOMPARE(Form_LSN->ListBox_LSN->item(0)->text(), QStringLiteral("0CF00400 = 3 EEC1"));
}

// Creates a full QApplication, which widgets need; a main without a GUI would not do here.
QTEST_MAIN(Test_GUI_DBC)
#include "tst_gui_dbc.moc"
