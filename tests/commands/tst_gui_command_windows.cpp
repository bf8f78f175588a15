// The commands editor, the listen window and the byte view, offscreen on a manual clock.

#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "common/Test_Common.h"
#include "config/Kv_CFG.h"
#include "config/Kv_SCN_Command.h"
#include "ui/commands/Kv_Add_Cmd.h"
#include "ui/commands/Kv_Byte.h"
#include "ui/commands/Kv_LSN.h"
#include "ui/widgets/Unit_Message.h"
#include "util/IniFile.h"
#include "util/Unit_Timers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextBlock>
#include <QToolButton>
#include <QtTest>

// Takes the URLs the program asks the system to open.
class TUrl_Catcher : public QObject {
    Q_OBJECT

public:
    // Kept in order of arrival, so a comparison with the whole list also fails on a URL opened
    // twice.
    QList<QUrl> Opened;

public slots:
    // QDesktopServices calls the handler by the name given to setUrlHandler, so this must stay a
    // slot named Open that takes a single QUrl.
    void Open(const QUrl& in_Url) { Opened << in_Url; }
};

namespace {
// One recorded line: eight groups of two digits and a blank make 24 bytes, the line end makes 26.
// The listen tests count lines by file size, so the length has to match LSN_Line_Size.
const QByteArray Line = "10 20 30 40 50 60 70 80 \r\n";
} // namespace

// The forms, the timers and the records are globals that the program's own functions reach
// directly. Each test therefore sets its state through KV, CFG and CMD, opens a window with its
// show function and reads the widgets.
class Test_GUI_Command_Windows : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each data row as well, so no row sees the table, files
    // or windows of the one before.
    void init();
    void cleanup();

    // A slot ending in _data only fills the table of rows; Qt Test then runs the test of the same
    // name once for each row.
    void editor_code_tracking_and_undo_data();
    void editor_code_tracking_and_undo();
    void editor_new_on_each_bus_data();
    void editor_new_on_each_bus();
    void editor_add_new_appends_with_the_files_count();
    void editor_add_new_does_nothing_when_the_table_was_empty_at_show();
    void editor_edit_old_changes_one_entry_and_no_other_byte();
    void editor_code_that_does_not_convert_changes_nothing();
    void editor_opens_a_nonsense_file_without_writing();
    void editor_refuses_a_formula_that_leaves_a_bracket_open_data();
    void editor_refuses_a_formula_that_leaves_a_bracket_open();

    void listen_list_order_and_counts();
    void listen_missing_files();
    void listen_refresh_reorders_rows_and_follows_the_chosen_identifier();
    void listen_timer_follows_listen_mode_data();
    void listen_timer_follows_listen_mode();
    void listen_directory_and_capture();
    void listen_refresh_and_click_show_the_selected_files_new_lines();
    void listen_timer_goes_off_when_listening_stops_by_itself_data();
    void listen_timer_goes_off_when_listening_stops_by_itself();
    void listen_file_of_any_size_shows_its_last_lines();

    void byte_caption_and_bits();
    void byte_one_channel_only();
    void byte_close_and_reopen_builds_the_boxes_once();

private:
    // Replaces the whole index. The keys are numbered from 1 up to Cnt, in the order given, so a
    // test can choose an order that differs from the one the list should show.
    void Write_Index(const QStringList& in_IDs) {
        QByteArray text = "[ID]\r\nCnt=" + QByteArray::number(in_IDs.size()) + "\r\n";
        for (int k = 0; k < in_IDs.size(); ++k)
            text += QByteArray::number(k + 1) + "=" + in_IDs[k].toLatin1() + "\r\n";
        Test_Write_File(KV.LOG_File_Path, text);
    }
    // Replaces the data file rather than adding to it: in_Lines is the new total, not the number
    // of new lines.
    void Write_Lines(const QString& in_ID, int in_Lines) {
        Test_Write_File(KV.CMD_File_Path + in_ID + ".cmd", Line.repeated(in_Lines));
    }
    QStringList List_Texts() const {
        QStringList texts;
        for (int k = 0; k < Form_LSN->ListBox_LSN->count(); ++k)
            texts << Form_LSN->ListBox_LSN->item(k)->text();
        return texts;
    }
    // The keys go through the field one at a time, so the editor's check runs after each one, as
    // it does for a user. Setting the text in one go would skip the steps in between.
    void Type_Code(const QString& in_Text) {
        Form_CMD->Edit_Code->clear();
        QTest::keyClicks(Form_CMD->Edit_Code, in_Text);
    }

    // The timers are created on a reference to this clock, so it has to outlive them.
    std::unique_ptr<TManual_Clock> FClock;
};

// The records and the folder come first, because the windows read from them. The timers are there
// before the forms, as the listen window switches one of them.
void Test_GUI_Command_Windows::init() {
    Test_Reset_Records();
    Test_Use_Command_Folder();
    FClock = std::make_unique<TManual_Clock>();
    Create_Timers(*FClock);
    Form_CMD = new TForm_CMD;
    Form_LSN = new TForm_LSN;
    Form_Byte = new TForm_Byte;
}

// Undoes init from the end: the message bar, the forms, the timers, and the clock last.
void Test_GUI_Command_Windows::cleanup() {
    MSG_Destroy();
    for (QWidget** form :
         {reinterpret_cast<QWidget**>(&Form_CMD), reinterpret_cast<QWidget**>(&Form_LSN),
          reinterpret_cast<QWidget**>(&Form_Byte)}) {
        delete *form;
        *form = nullptr;
    }
    Destroy_Timers();
    FClock.reset();
}

// ---------------------------------------------------------------- commands editor

void Test_GUI_Command_Windows::editor_code_tracking_and_undo_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("decimal");
    // G is no hexadecimal digit, so the field goes back to what it held before that key. 1F is 16
    // + 15 = 31.
    QTest::newRow("1f then G") << "1fG"
                               << "0000001F"
                               << "31";
    // The label shows the code as a signed 32-bit number, so with all bits set it reads -1 and not
    // 4294967295.
    QTest::newRow("top bit: signed") << "FFFFFFFF"
                                     << "FFFFFFFF"
                                     << "-1";
    // Eight digits fill the 32 bits. The ninth key is undone and the first eight stay, rather than
    // the digits moving left.
    QTest::newRow("nine digits") << "123456789"
                                 << "12345678"
                                 << "305419896";
    // A blank is refused like any other character that is no digit, and the 1 typed before it
    // stays.
    QTest::newRow("blank") << "1 "
                           << "00000001"
                           << "1";
}

void Test_GUI_Command_Windows::editor_code_tracking_and_undo() {
    QFETCH(QString, typed);
    QFETCH(QString, code);
    QFETCH(QString, decimal);
    QVERIFY(Test_Write_Commands(2));
    CMD_Show();
    QCOMPARE(Form_CMD->Edit_Code->text(), QString("18FEF101"));
    QCOMPARE(Form_CMD->Label_Code->text(), QString("419361025"));
    Type_Code(typed);
    QCOMPARE(Form_CMD->Edit_Code->text(), code);
    QCOMPARE(Form_CMD->Label_Code->text(), decimal);
    // Emptying the field is undone as well.
    QTest::keyClick(Form_CMD->Edit_Code, Qt::Key_A, Qt::ControlModifier);
    // Select all and Delete is an edit by the user, so it is undone and the last good code
    // returns. The clear() in Type_Code is a call from the program and does leave the field empty.
    QTest::keyClick(Form_CMD->Edit_Code, Qt::Key_Delete);
    QCOMPARE(Form_CMD->Edit_Code->text(), code);
}

void Test_GUI_Command_Windows::editor_new_on_each_bus_data() {
    QTest::addColumn<bool>("bus");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("byte");
    // On OBD a new entry starts with the first digits of the code and byte 4 filled in. On the
    // internal bus both have to be entered, and byte 0 stands for not chosen.
    QTest::newRow("OBD") << false << "0201" << 4;
    QTest::newRow("internal CAN") << true << "" << 0;
}

void Test_GUI_Command_Windows::editor_new_on_each_bus() {
    QFETCH(bool, bus);
    QFETCH(QString, code);
    QFETCH(int, byte);
    QVERIFY(Test_Write_Commands(3));
    CFG.Bus = bus;
    // Ticks the box through entry 1, which the window shows first. The last check then proves that
    // "New" leaves this one field as it was while it resets the others.
    CMD.Int[1] = true;
    CMD_Show();
    QVERIFY(Form_CMD->CheckBox_Int->isChecked());
    QTest::mouseClick(Form_CMD->Button_New, Qt::LeftButton);
    QCOMPARE(Form_CMD->Edit_Name->text(), QString());
    QCOMPARE(Form_CMD->Label_Code->text(), QString());
    QCOMPARE(Form_CMD->Edit_Code->text(), code);
    QCOMPARE(Form_CMD->NumB_Byte->value(), byte);
    // A spin box can show a text that differs from its value, for instance after its field was
    // emptied, so both are checked.
    QCOMPARE(Form_CMD->NumB_Byte->text(), QString::number(byte));
    QCOMPARE(Form_CMD->Edit_Math->text(), QString("()"));
    QCOMPARE(Form_CMD->Edit_Dim->text(), QString());
    // No row is chosen and the edit index is 0. Entries count from 1, so 0 means that no entry is
    // being edited.
    QCOMPARE(Form_CMD->ComboBox_List->currentIndex(), -1);
    QCOMPARE(Form_CMD->CMD_Edit_Index, 0);
    QVERIFY(Form_CMD->CheckBox_Int->isChecked());
}

void Test_GUI_Command_Windows::editor_add_new_appends_with_the_files_count() {
    QVERIFY(Test_Write_Commands(12));
    CMD_Show();
    // Connected after the window is shown, so the count holds only what "Add" emits.
    QSignalSpy appended(Form_CMD, &TForm_CMD::Commands_Appended);
    QTest::mouseClick(Form_CMD->Button_New, Qt::LeftButton);
    QTest::keyClicks(Form_CMD->Edit_Name, "Oil");
    Type_Code("18FEEE00");
    Form_CMD->NumB_Byte->setValue(3);
    QTest::keyClicks(Form_CMD->Edit_Dim, "C");
    // Set as a whole, because "New" has left "()" in the field and typed keys would be added to
    // that.
    Form_CMD->Edit_Math->setText("(A-40)");
    QTest::mouseClick(Form_CMD->Button_Add, Qt::LeftButton);

    QCOMPARE(CMD.Cnt, 13);
    QCOMPARE(appended.count(), 1);
    QCOMPARE(Form_CMD->ComboBox_List->count(), 13);
    // Rows count from 0 and entries from 1, so the new entry 13 is row 12.
    QCOMPARE(Form_CMD->ComboBox_List->currentIndex(), 12);
    QCOMPARE(Form_CMD->ComboBox_List->currentText(), QString("18FEEE00 Oil"));
    QCOMPARE(Form_CMD->CMD_Edit_Index, 13);
    TIniFile ini(CMD_Get_File_Path());
    QCOMPARE(ini.ReadInteger("CMD", "Cnt", 0), 13);
    QCOMPARE(ini.ReadString("CMD 13", "Name", ""), QString("Oil"));
    // The file keeps the code in decimal: 18FEEE00 is stored as 419360256.
    QCOMPARE(ini.ReadString("CMD 13", "Code", ""), QString::number(0x18FEEE00));
    QCOMPARE(ini.ReadString("CMD 13", "Byte", ""), QString("3"));
    QCOMPARE(ini.ReadString("CMD 13", "Math", ""), QString("(A-40)"));
    QCOMPARE(ini.ReadString("CMD 13", "Dim", ""), QString("C"));
}

void Test_GUI_Command_Windows::editor_add_new_does_nothing_when_the_table_was_empty_at_show() {
    CMD_Show();
    QVERIFY(!SCN_Command.CAN_Old_Cmd_Flag);
    // The table fills after the window was shown: the flag is still that of the show.
    QVERIFY(Test_Write_Commands(2));
    // With the file gone, anything "Add" writes would bring it back, which the last check would
    // see.
    QFile::remove(CMD_Get_File_Path());
    Type_Code("1AB");
    // The code and the byte are both valid, so the flag is the only thing left that can stop the
    // entry.
    Form_CMD->NumB_Byte->setValue(1);
    QTest::mouseClick(Form_CMD->Button_Add, Qt::LeftButton);
    QCOMPARE(CMD.Cnt, 2);
    QVERIFY(!QFile::exists(CMD_Get_File_Path()));
}

void Test_GUI_Command_Windows::editor_edit_old_changes_one_entry_and_no_other_byte() {
    QVERIFY(Test_Write_Commands(3));
    const QByteArray before = Test_Read_File(CMD_Get_File_Path());
    CMD_Show();
    Form_CMD->ComboBox_List->setCurrentIndex(1);
    QCOMPARE(Form_CMD->Edit_Name->text(), QString("Value 2"));
    Form_CMD->Edit_Name->setText("Boost");
    QTest::mouseClick(Form_CMD->Button_Old, Qt::LeftButton);
    QCOMPARE(CMD.Name[2], QString("Boost"));
    QCOMPARE(CMD.Cnt, 3);
    // The expected file is made from the bytes read before. The order of the keys, the line ends
    // and the other entries must therefore survive the save, not just the values.
    QByteArray expected = before;
    expected.replace("Name=Value 2\r\n", "Name=Boost\r\n");
    QCOMPARE(Test_Read_File(CMD_Get_File_Path()), expected);
    // Byte 0 is not a first byte: nothing happens.
    Form_CMD->NumB_Byte->setValue(0);
    // A name the file does not hold, so that a save through either button would show in the
    // comparison.
    Form_CMD->Edit_Name->setText("Lost");
    QTest::mouseClick(Form_CMD->Button_Old, Qt::LeftButton);
    QTest::mouseClick(Form_CMD->Button_Add, Qt::LeftButton);
    QCOMPARE(Test_Read_File(CMD_Get_File_Path()), expected);
    QCOMPARE(CMD.Cnt, 3);
}

void Test_GUI_Command_Windows::editor_code_that_does_not_convert_changes_nothing() {
    QVERIFY(Test_Write_Commands(3));
    const QByteArray before = Test_Read_File(CMD_Get_File_Path());
    // A copy of the whole table, to compare with after the refusals.
    const CMD_Data_Record table = CMD;
    CMD_Show();
    Form_CMD->show(); // the message bar needs a shown window of its size
    QTest::mouseClick(Form_CMD->Button_New, Qt::LeftButton);
    // Byte 0 would stop the entry by itself. With byte 5 the refusal can only come from the code.
    Form_CMD->NumB_Byte->setValue(5);
    QTest::keyClicks(Form_CMD->Edit_Name, "No code");
    QTest::mouseClick(Form_CMD->Button_Add, Qt::LeftButton);
    QCOMPARE(CMD.Cnt, table.Cnt);
    // Entry 4 is where a fourth command would go. Checking it catches an entry that was filled in
    // but not counted, which Cnt alone would miss.
    QCOMPARE(CMD.Name[4], table.Name[4]);
    QCOMPARE(Test_Read_File(CMD_Get_File_Path()), before);
    QVERIFY(MSG_Box.Name);
    QCOMPARE(MSG_Box.Name->text(), QString("Type the ID code in hexadecimal"));
    // An unwritable file: the table goes back to what it was, the count included.
    MSG_Destroy();
    // This code converts, so "Add" gets as far as the save. The earlier message is gone by now, so
    // the one checked below must be new.
    Type_Code("7E8");
    // The path now runs through J1939.ini as if it were a folder, so the command file cannot be
    // created there.
    KV.User_File_Path = KV.User_File_Path + "J1939.ini/";
    QTest::mouseClick(Form_CMD->Button_Add, Qt::LeftButton);
    QCOMPARE(CMD.Cnt, table.Cnt);
    QCOMPARE(CMD.Code[4], table.Code[4]);
    QVERIFY(MSG_Box.Name);
    QVERIFY(MSG_Box.Name->text().startsWith("Could not save " +
                                             QDir::toNativeSeparators(CMD_Get_File_Path())));
}

void Test_GUI_Command_Windows::editor_opens_a_nonsense_file_without_writing() {
    // A count far above the table's size, no section for entry 1, a code too long for any integer
    // type, and a word where a yes or no belongs.
    const QByteArray nonsense = "[CMD]\r\nCnt=4000\r\n[CMD 2]\r\nName=Two\r\n"
                                "Code=99999999999999999999\r\nByte=100000\r\nInt=maybe\r\n"
                                "[CMD 300]\r\nName=Far\r\n";
    Test_Write_File(CMD_Get_File_Path(), nonsense);
    QVERIFY(Load_CAN_Command());
    CMD_Show();
    // The count of 4000 is cut to the size of the table, which keeps the list and the loops over
    // entries inside its arrays.
    QCOMPARE(CMD.Cnt, OBD_Command_Max);
    QCOMPARE(Form_CMD->ComboBox_List->count(), OBD_Command_Max);
    Form_CMD->ComboBox_List->setCurrentIndex(1);
    QCOMPARE(Form_CMD->Edit_Name->text(), QString("Two"));
    // Choosing a row fills the fields from the program's side. That must not pass for an edit, so
    // the file still has to be the same byte for byte.
    Form_CMD->ComboBox_List->setCurrentIndex(Form_CMD->ComboBox_List->count() - 1);
    QCOMPARE(Test_Read_File(CMD_Get_File_Path()), nonsense);
}

void Test_GUI_Command_Windows::editor_refuses_a_formula_that_leaves_a_bracket_open_data() {
    QTest::addColumn<QString>("math");
    QTest::addColumn<bool>("saved");
    // The first group is closed and the second is not, so a check that only looks for some closing
    // bracket would let this through.
    QTest::newRow("last group open") << "(A*256+B)/(4" << false;
    QTest::newRow("only an open bracket") << "(A" << false;
    // Two brackets open and one closes: the check has to count them, not just find a pair.
    QTest::newRow("nested, one left open") << "((A*256)+B" << false;
    QTest::newRow("closed groups") << "(A*256+B)/(4)" << true;
    QTest::newRow("nested groups") << "((A*256)+B)d(4)" << true;
    // Only an open bracket without its partner is refused; a closing one too many is accepted.
    QTest::newRow("a closing bracket alone") << "A-40)" << true;
    // This is what "New" puts in the field, so an entry whose formula was not filled in can still
    // be saved.
    QTest::newRow("new entry's start") << "()" << true;
}

void Test_GUI_Command_Windows::editor_refuses_a_formula_that_leaves_a_bracket_open() {
    QFETCH(QString, math);
    QFETCH(bool, saved);
    QVERIFY(Test_Write_Commands(3));
    const QByteArray before = Test_Read_File(CMD_Get_File_Path());
    const CMD_Data_Record table = CMD;
    CMD_Show();
    Form_CMD->show(); // the message bar needs a shown window of its size
    const QString refused("Close every bracket of the formula: each ( needs its )");
    // Both ways into the table: "Edit old" of entry 2 and "Add new".
    Form_CMD->ComboBox_List->setCurrentIndex(1);
    Form_CMD->Edit_Math->setText(math);
    QTest::mouseClick(Form_CMD->Button_Old, Qt::LeftButton);
    QCOMPARE(CMD.Math[2], saved ? math : table.Math[2]);
    // The pointer is null while no message is shown, which counts here as an empty text.
    QCOMPARE(MSG_Box.Name ? MSG_Box.Name->text() : QString(), saved ? QString() : refused);
    // Removes the message of "Edit old"; otherwise it could pass for the one "Add" has to show.
    MSG_Destroy();
    QTest::mouseClick(Form_CMD->Button_Add, Qt::LeftButton);
    // "Add" takes the same fields as a new entry, so a good formula gives entry 4 and a refused
    // one leaves 3.
    QCOMPARE(int(CMD.Cnt), saved ? 4 : 3);
    QCOMPARE(MSG_Box.Name ? MSG_Box.Name->text() : QString(), saved ? QString() : refused);
    if (!saved)
        QCOMPARE(Test_Read_File(CMD_Get_File_Path()), before);
    else
        QCOMPARE(TIniFile(CMD_Get_File_Path()).ReadString("CMD 4", "Math", ""), math);
}

// ---------------------------------------------------------------- listen window

void Test_GUI_Command_Windows::listen_list_order_and_counts() {
    // The index order, 10, 30, 20, is neither rising nor falling, so the order checked below can
    // only come from sorting by line count, the longest first.
    Write_Index({"00000010", "00000030", "00000020"});
    Write_Lines("00000010", 10);
    Write_Lines("00000030", 30);
    Write_Lines("00000020", 20);
    LSN_Show();
    QCOMPARE(List_Texts(), QStringList({"00000030 = 30", "00000020 = 20", "00000010 = 10"}));
    QCOMPARE(Form_LSN->Label_LSN_CmdCnt->text(), QString("Commands: 3"));
    QCOMPARE(Form_LSN->Label_LSN_FileCnt->text(), QString());
    Form_LSN->ListBox_LSN->setCurrentRow(1);
    QCOMPARE(Form_LSN->Label_LSN_FileCnt->text(), QString("Lines countner: 20"));
    // Exactly 20 parts: the line end after the last line must not add an empty line to the view.
    QCOMPARE(Form_LSN->Memo_LSN->toPlainText().split('\n').size(), 20);
    QCOMPARE(Form_LSN->Memo_LSN->toPlainText().split('\n').first(),
             QString("10 20 30 40 50 60 70 80 "));
}

void Test_GUI_Command_Windows::listen_missing_files() {
    LSN_Show();
    QCOMPARE(Form_LSN->ListBox_LSN->count(), 0);
    QCOMPARE(Form_LSN->Label_LSN_CmdCnt->text(), QString("Commands: 0"));
    // An identifier whose data file is missing is listed with 0 lines.
    Write_Index({"18FEF100", "0CF00400"});
    // The second identifier of the index has the only data, so it moves ahead of the first one,
    // which counts 0.
    Write_Lines("0CF00400", 2);
    Form_LSN->Form_Show();
    QCOMPARE(List_Texts(), QStringList({"0CF00400 = 2", "18FEF100 = 0"}));
    Form_LSN->ListBox_LSN->setCurrentRow(0);
    QCOMPARE(Form_LSN->Label_LSN_FileCnt->text(), QString("Lines countner: 2"));
    Form_LSN->ListBox_LSN->setCurrentRow(1);
    QCOMPARE(Form_LSN->Memo_LSN->toPlainText(), QString());
    QCOMPARE(Form_LSN->Label_LSN_FileCnt->text(), QString("Lines countner: 2"));
}

void Test_GUI_Command_Windows::listen_refresh_reorders_rows_and_follows_the_chosen_identifier() {
    Write_Index({"00000010", "00000020", "00000030"});
    Write_Lines("00000010", 3);
    Write_Lines("00000020", 2);
    Write_Lines("00000030", 1);
    LSN_Show();
    // Row 2 is 00000030, the shortest file at this point.
    Form_LSN->ListBox_LSN->setCurrentRow(2);
    // The chosen identifier grows to the top; a shorter index drops the last rows.
    Write_Lines("00000030", 9);
    Form_LSN->Form_Show();
    QCOMPARE(List_Texts(), QStringList({"00000030 = 9", "00000010 = 3", "00000020 = 2"}));
    // The selection belongs to the identifier, not to the row number: it moves from row 2 to row 0
    // along with 00000030.
    QCOMPARE(Form_LSN->ListBox_LSN->currentRow(), 0);
    QCOMPARE(Form_LSN->Label_LSN_FileCnt->text(), QString("Lines countner: 9"));
    Write_Index({"00000020"});
    Form_LSN->Form_Show();
    QCOMPARE(List_Texts(), QStringList({"00000020 = 2"}));
    // The chosen identifier has left the index, so nothing is selected; the selection does not
    // fall to the row that remains.
    QCOMPARE(Form_LSN->ListBox_LSN->currentRow(), -1);
}

void Test_GUI_Command_Windows::listen_timer_follows_listen_mode_data() {
    QTest::addColumn<bool>("listening");
    QTest::newRow("listen mode on") << true;
    QTest::newRow("listen mode off") << false;
}

void Test_GUI_Command_Windows::listen_timer_follows_listen_mode() {
    QFETCH(bool, listening);
    // The link is up in both rows, so listen mode alone decides whether the timer runs.
    KV.Device_Connect = true;
    KV.CAN_Listen_Mode = listening;
    Write_Index({"18FEF100"});
    Write_Lines("18FEF100", 1);
    LSN_Show();
    QCOMPARE(Form_LSN->Switch_LSN_Timer->isEnabled(), listening);
    QCOMPARE(Form_LSN->Switch_LSN_Timer->isChecked(), listening);
    QCOMPARE(Timers.Timer_LSN->Enabled(), listening);
    QCOMPARE(Timers.Timer_LSN->Interval(), 3000);
    Form_LSN->ListBox_LSN->setCurrentRow(0);

    // New frames show on the next tick, the selection stays.
    Write_Lines("18FEF100", 5);
    // One millisecond short of the interval nothing may change yet; the next millisecond brings
    // the tick.
    FClock->Advance(2999);
    QCOMPARE(List_Texts(), QStringList({"18FEF100 = 1"}));
    FClock->Advance(1);
    QCOMPARE(List_Texts(), QStringList({listening ? "18FEF100 = 5" : "18FEF100 = 1"}));
    QCOMPARE(Form_LSN->ListBox_LSN->currentRow(), 0);

    if (listening) {
        Form_LSN->Switch_LSN_Timer->click();
        QVERIFY(!Timers.Timer_LSN->Enabled());
        Form_LSN->Switch_LSN_Timer->click();
        QVERIFY(Timers.Timer_LSN->Enabled());
    }
    // Closing has to stop the timer, or it would go on reading the files for a window nobody sees.
    // The clicks above have left it running in the listening row.
    Form_LSN->close();
    QVERIFY(!Timers.Timer_LSN->Enabled());
}

void Test_GUI_Command_Windows::listen_directory_and_capture() {
    TUrl_Catcher catcher;
    // From here on, file URLs go to the catcher and no file manager opens on the machine running
    // the test.
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    LSN_Show();
    QCOMPARE(Form_LSN->Label_LSN_Capture->text(), QString("No capture"));
    QTest::mouseClick(Form_LSN->Button_LSN_Show_Dir, Qt::LeftButton);
    // The handler holds for the whole application, and a QCOMPARE that fails leaves the function
    // at once, so it is removed before the comparison.
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(catcher.Opened, QList<QUrl>({QUrl::fromLocalFile(KV.CMD_File_Path)}));

    // Both frames go into one capture file, named after the time on the manual clock, which is why
    // the name can be given in full.
    QVERIFY(LSN_Capture_Frame("18FEF100", "10 20 30 40 50 60 70 80 "));
    QVERIFY(LSN_Capture_Frame("18FEF100", "10 20 30 40 50 60 70 80 "));
    Form_LSN->Form_Show();
    QCOMPARE(Form_LSN->Label_LSN_Capture->text(),
             QString("Capture: 2024-01-01_00-00-00.log, frames: 2"));
    QVERIFY(QFile::exists(KV.CMD_File_Path + "2024-01-01_00-00-00.log"));
}

void Test_GUI_Command_Windows::listen_refresh_and_click_show_the_selected_files_new_lines() {
    KV.Device_Connect = true;
    KV.CAN_Listen_Mode = true;
    Write_Index({"18FEF100", "0CF00400"});
    Write_Lines("18FEF100", 3);
    Write_Lines("0CF00400", 1);
    LSN_Show();
    Form_LSN->ListBox_LSN->setCurrentRow(0);
    QCOMPARE(Form_LSN->Memo_LSN->blockCount(), 3);
    const QByteArray last = "01 02 03 04 05 06 07 08 \r\n";
    // The refresh: the list, the lines and the count of the identifier selected.
    QFile file(KV.CMD_File_Path + "18FEF100.cmd");
    QVERIFY(file.open(QIODevice::Append));
    file.write(last);
    // The file stays open for the second line, so the first has to be flushed before the window
    // can read it.
    file.flush();
    FClock->Advance(3000);
    QCOMPARE(List_Texts(), QStringList({"18FEF100 = 4", "0CF00400 = 1"}));
    QCOMPARE(Form_LSN->Label_LSN_FileCnt->text(), QString("Lines countner: 4"));
    QCOMPARE(Form_LSN->Memo_LSN->blockCount(), 4);
    QCOMPARE(Form_LSN->Memo_LSN->document()->lastBlock().text(),
             QString("01 02 03 04 05 06 07 08 "));
    // A click on the row already selected reads the file again, without the timer.
    Form_LSN->Switch_LSN_Timer->click();
    file.write(last);
    file.close();
    const QListWidget* list = Form_LSN->ListBox_LSN;
    // A click on the current row does not change the selection, so a handler for that change alone
    // would not run. The click itself has to read the file again.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    QCOMPARE(Form_LSN->Label_LSN_FileCnt->text(), QString("Lines countner: 5"));
    QCOMPARE(Form_LSN->Memo_LSN->blockCount(), 5);
}

void Test_GUI_Command_Windows::listen_timer_goes_off_when_listening_stops_by_itself_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("listening");
    // Each row drops one of the two conditions and keeps the other, so losing either must be
    // enough to stop the timer.
    QTest::newRow("a session's cap ends listen mode") << true << false;
    QTest::newRow("the link is lost") << false << true;
}

void Test_GUI_Command_Windows::listen_timer_goes_off_when_listening_stops_by_itself() {
    QFETCH(bool, connected);
    QFETCH(bool, listening);
    KV.Device_Connect = true;
    KV.CAN_Listen_Mode = true;
    Write_Index({"18FEF100"});
    Write_Lines("18FEF100", 1);
    LSN_Show();
    QVERIFY(Form_LSN->Switch_LSN_Timer->isChecked());
    KV.Device_Connect = connected;
    KV.CAN_Listen_Mode = listening;
    Write_Lines("18FEF100", 2);
    // One tick does both jobs: it reads the files first, so the second line still shows, and only
    // then finds listening over.
    FClock->Advance(3000);
    // The last refresh still shows what was recorded; then the timer is off.
    QCOMPARE(List_Texts(), QStringList({"18FEF100 = 2"}));
    QVERIFY(!Timers.Timer_LSN->Enabled());
    QVERIFY(!Form_LSN->Switch_LSN_Timer->isChecked());
    // The switch is disabled too, so the user cannot start a refresh while nothing is being
    // recorded.
    QVERIFY(!Form_LSN->Switch_LSN_Timer->isEnabled());
}

void Test_GUI_Command_Windows::listen_file_of_any_size_shows_its_last_lines() {
    Write_Index({"18FEF100"});
    // Two hundred million lines' worth: a hole on the disk (zeros, as a crash may leave),
    // then the last lines but one, then the last.
    const qint64 lines = 200'000'000;
    // One line less than the view holds, so the tail it reads takes in exactly one line's worth of
    // the zeros before them.
    const qint64 written = LSN_Lines_Max - 1;
    QFile file(KV.CMD_File_Path + "18FEF100.cmd");
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Growing the file this way leaves a hole that reads as zeros, and a file system with sparse
    // files stores next to nothing for it. The size, 200,000,000 times 26 bytes, is 5,200,000,000
    // and no longer fits in 32 bits, so sizes and offsets must be 64-bit.
    QVERIFY(file.resize((lines - written) * LSN_Line_Size));
    QVERIFY(file.seek((lines - written) * LSN_Line_Size));
    file.write(Line.repeated(written - 1) + "01 02 03 04 05 06 07 08 \r\n");
    file.close();
    LSN_Show();
    QCOMPARE(List_Texts(), QStringList({"18FEF100 = 200000000"}));
    // Only its tail is read: the whole file is over 5 GB.
    Form_LSN->ListBox_LSN->setCurrentRow(0);
    QCOMPARE(Form_LSN->Label_LSN_FileCnt->text(), QString("Lines countner: 200000000"));
    // The zeros contain no line end, so they run into the first real line and the view has one
    // block less than LSN_Lines_Max.
    QCOMPARE(Form_LSN->Memo_LSN->blockCount(), written);
    // The one line's worth of zeros shows, without hiding the line it runs into.
    QCOMPARE(Form_LSN->Memo_LSN->document()->firstBlock().text(),
             QString(LSN_Line_Size, u'?') + "10 20 30 40 50 60 70 80 ");
    QCOMPARE(Form_LSN->Memo_LSN->document()->lastBlock().text(),
             QString("01 02 03 04 05 06 07 08 "));
}

// ---------------------------------------------------------------- byte view

void Test_GUI_Command_Windows::byte_caption_and_bits() {
    BYTE_Show();
    QVERIFY(Form_Byte->Form_Byte_Flag);
    // Element 0 is a filler: the data bytes are elements 1 to 8, numbered like the boxes.
    Form_Byte->BYTE_Show_Data(1, {0, 0x3C, 0x00, 0xFF, 0x01, 0x80, 0x10, 0x20, 0xA5});
    const Byte_Box_Record& box = Form_Byte->Byte_Box[1][1];
    QCOMPARE(box.Group->title(), QString("CH 1 byte 1 [3C]"));
    QStringList bits;
    for (QLabel* bit : box.Bits)
        bits << bit->text();
    // 3C is 00111100, which reads the same from both ends, so this checks the values but not the
    // direction.
    QCOMPARE(bits, QStringList({"0", "0", "1", "1", "1", "1", "0", "0"}));
    QCOMPARE(Form_Byte->Byte_Box[1][8].Group->title(), QString("CH 1 byte 8 [A5]"));
    // Byte 4 is 01, so a 1 in Bits[0] settles that index 0 is the least significant bit.
    QCOMPARE(Form_Byte->Byte_Box[1][4].Bits[0]->text(), QString("1"));
    // The most significant bit is at the left.
    QVERIFY(box.Group->layout()->indexOf(box.Bits[7]) < box.Group->layout()->indexOf(box.Bits[0]));
}

void Test_GUI_Command_Windows::byte_one_channel_only() {
    BYTE_Show();
    Form_Byte->BYTE_Show_Data(2, {0, 1, 2, 3, 4, 5, 6, 7, 8});
    // There is no channel 3. The call must build nothing and leave the boxes of channel 2 alone.
    Form_Byte->BYTE_Show_Data(3, {});
    for (int b = 1; b <= 8; ++b) {
        QVERIFY(!Form_Byte->Byte_Box[1][b].Group);
        QVERIFY(Form_Byte->Byte_Box[2][b].Group);
    }
    QCOMPARE(Form_Byte->Byte_Box[2][5].Group->title(), QString("CH 2 byte 5 [05]"));
    QCOMPARE(Form_Byte->size(), QSize(242, 384));
    // Channel 2 keeps to the right half although channel 1 is empty: at a width of 242 its layout
    // must start beyond 120.
    QVERIFY(Form_Byte->Layout_CH2->x() > Form_Byte->width() / 2 - 1);
}

void Test_GUI_Command_Windows::byte_close_and_reopen_builds_the_boxes_once() {
    // The second round shows that a closed window can build its boxes again from nothing.
    for (int round = 0; round < 2; ++round) {
        BYTE_Show();
        Form_Byte->BYTE_Show_Data(1, {0, 1, 2, 3, 4, 5, 6, 7, 8});
        QGroupBox* first = Form_Byte->Byte_Box[1][1].Group;
        Form_Byte->BYTE_Show_Data(1, {0, 9, 9, 9, 9, 9, 9, 9, 9});
        // New data goes into the boxes already there. The same pointer shows that they were not
        // replaced.
        QCOMPARE(Form_Byte->Byte_Box[1][1].Group, first);
        QCOMPARE(Form_Byte->findChildren<QGroupBox*>().size(), 8);
        // Eight boxes of eight bits each; more labels would mean that the second call had built
        // another set.
        QCOMPARE(Form_Byte->findChildren<QLabel*>().size(), 64);
        QVERIFY(Form_Byte->close());
        QVERIFY(!Form_Byte->Form_Byte_Flag);
        // No event loop runs after the close, so boxes merely marked for later deletion would
        // still be found here.
        QCOMPARE(Form_Byte->findChildren<QGroupBox*>().size(), 0);
        QCOMPARE(Form_Byte->findChildren<QLabel*>().size(), 0);
        // The pointer has to be cleared as well, since a null Group is how a box that is not built
        // is told apart.
        QVERIFY(!Form_Byte->Byte_Box[1][1].Group);
    }
}

QTEST_MAIN(Test_GUI_Command_Windows)
#include "tst_gui_command_windows.moc"
