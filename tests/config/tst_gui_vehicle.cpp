// The vehicle, owner and configuration window against the simulated device.

#include "commands/Kv_Byte_View.h"
#include "commands/Kv_LSN_View.h"
#include "config/Config_GUI_Fixture.h"
#include "config/Kv_CAR_View.h"
#include "config/Kv_SCN_View.h"
#include "link/Kv_GEN_View.h"
#include "link/Kv_Port_View.h"
#include "loader/Kv_LDR_View.h"
#include "util/IniFile.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The number goes into the path as given, with nothing dropped and no change of case, so a caller
// names the file as the program is expected to save it: "AB123" gives AB123.cfg in
// KV.Config_File_Path.
QString Config_File(const QString& in_Number) {
    return QDir(KV.Config_File_Path).filePath(in_Number + ".cfg");
}

} // namespace

// Drives the vehicle window through its widgets while a simulated device answers behind it. A test
// starts both with Open or F.Start, types or clicks, lets the link run with Run_Until or Settle,
// and compares places that must agree: the fields and message on screen, the .cfg file on disk,
// and the configuration frames the device received. The forms and the KV, CFG and CAR records are
// globals shared with the program code, so the fixture has to be stopped before the next test
// starts it again.
class Test_GUI_Vehicle : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this after each test function and each data row, also when a failed check left
    // the test early, so the next row does not start on top of a running device.
    void cleanup() { F.Stop(); }
    void number_edit_keeps_what_a_file_name_may_hold_data();
    void number_edit_keeps_what_a_file_name_may_hold();
    void set_with_the_same_number_only_rewrites_the_file();
    void set_with_a_new_number_sends_and_saves_under_it();
    void a_file_that_cannot_be_saved_is_said_and_kept();
    void comments_are_kept_as_one_line();
    void summary_of_the_configuration();
    void without_a_file_the_dates_are_today();
    void a_file_loaded_from_another_folder_keeps_its_vehicle_data();
    void a_device_that_takes_another_number_leaves_the_typed_fields();
    void a_read_of_the_device_leaves_the_typed_fields();
    void results_show_where_the_user_acted_data();
    void results_show_where_the_user_acted();
    void destroyed_windows_leave_no_flag_and_no_view();
    void closing_with_typed_data_asks_data();
    void closing_with_typed_data_asks();
    void closing_the_program_with_typed_data_asks_once();

private:
    // The button is in the scanning window, which need not be visible: click() works on a hidden
    // button as long as it is enabled. Tests that expect AB123.cfg, or a Set that counts as "the
    // same number", rely on the default number here.
    void Open(const QByteArray& in_Number = "AB123") {
        QVERIFY(F.Start({}, in_Number));
        Form_SCN->Button_Show_Config->click();
        QVERIFY(Form_CAR->isVisible());
        QVERIFY(Form_CAR_Flag);
    }
    TConfig_GUI_Fixture F;
};

void Test_GUI_Vehicle::number_edit_keeps_what_a_file_name_may_hold_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // The blank stays, the slash goes. In a file name a slash would be taken as the border of a
    // folder.
    QTest::newRow("slash dropped") << "AB 12/3"
                                   << "AB 123";
    QTest::newRow("slash alone") << "/"
                                 << "";
    QTest::newRow("only dropped characters") << "..:*"
                                             << "";
    // Twenty letters are typed, A to T, and the field stops at P, the sixteenth. The number has 16
    // bytes in the configuration payload as well.
    QTest::newRow("16 characters at most") << "ABCDEFGHIJKLMNOPQRST"
                                           << "ABCDEFGHIJKLMNOP";
}

void Test_GUI_Vehicle::number_edit_keeps_what_a_file_name_may_hold() {
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    Open();
    // The field already shows the device's number, so it is emptied first. Key clicks then go
    // through the field's input handling one character at a time, as they do for a user.
    Form_CAR->Edit_CAR_Number->clear();
    QTest::keyClicks(Form_CAR->Edit_CAR_Number, typed);
    QCOMPARE(Form_CAR->Edit_CAR_Number->text(), kept);
    QCOMPARE(Form_CAR->Button_Set_Config->isEnabled(), !kept.isEmpty());
    if (kept.isEmpty()) {
        // Pressed anyway (the keyboard cannot, a script could): refused with the message.
        F.Device->Clear_Received();
        // The handler is called directly because a click on a disabled button does nothing. The
        // received frames were cleared just before, so the last check speaks for this press alone.
        Form_CAR->Button_Set_Config_Click();
        QCOMPARE(TConfig_GUI_Fixture::Message(Form_CAR),
                 QString("Enter file name or car number up to 16 characters"));
        // Gives a frame the time to reach the device; without it the list could be empty just
        // because nothing had arrived yet.
        QVERIFY(F.Settle());
        QVERIFY(F.Received(Set_Block_CFG_Command).isEmpty());
    }
}

void Test_GUI_Vehicle::set_with_the_same_number_only_rewrites_the_file() {
    Open();
    QVERIFY(!QFile::exists(Config_File("AB123")));
    // Lower case on purpose: it must count as the device's own AB123, so the press saves to
    // AB123.cfg, leaves CFG.CAR_Data_Num in capitals and sends no configuration.
    Form_CAR->Edit_CAR_Number->setText("ab123");
    Form_CAR->Edit_CAR_Model->setText("Sprinter");
    F.Device->Clear_Received();
    QTest::mouseClick(Form_CAR->Button_Set_Config, Qt::LeftButton);
    QVERIFY(QFile::exists(Config_File("AB123")));
    QCOMPARE(TIniFile(Config_File("AB123")).ReadString("CAR", "Model", {}), QString("Sprinter"));
    QCOMPARE(CFG.CAR_Data_Num, QString("AB123"));
    QVERIFY(F.Settle());
    QVERIFY(F.Received(Set_Block_CFG_Command).isEmpty());
}

void Test_GUI_Vehicle::set_with_a_new_number_sends_and_saves_under_it() {
    Open();
    Form_GEN->Button_Config->click(); // the scanning window open beneath
    QVERIFY(Form_SCN->isVisible());
    // The number is still the device's here, so this press only saves. The file it leaves lets the
    // end of the test show that a new number does not remove or rename the old vehicle's file.
    QTest::mouseClick(Form_CAR->Button_Set_Config, Qt::LeftButton); // writes AB123.cfg
    Form_CAR->Edit_CAR_Number->setText("NEW-7");
    F.Device->Clear_Received();
    QTest::mouseClick(Form_CAR->Button_Set_Config, Qt::LeftButton);
    QVERIFY(F.Run_Until([this] { return !F.Received(Set_Block_CFG_Command).isEmpty(); }));
    // The vehicle number starts at payload byte 46, and header and command come before the
    // payload, so it sits at 48 in the frame. NEW-7 fills five places and FF follows as the end
    // mark.
    QCOMPARE(F.Received(Set_Block_CFG_Command).first().mid(48, 6), QByteArray("NEW-7\xFF"));
    // The read-back confirms it in the window the user is in, not in the one beneath; the
    // vehicle file is written once the device has kept it.
    QVERIFY(F.Run_Until([] {
        return TConfig_GUI_Fixture::Message(Form_CAR) == "The device kept the configuration.";
    }));
    QVERIFY(QFile::exists(Config_File("NEW-7")));
    QVERIFY(QFile::exists(Config_File("AB123")));
    QCOMPARE(Form_CAR->Edit_CAR_Number->text(), QString("NEW-7"));
}

void Test_GUI_Vehicle::a_file_that_cannot_be_saved_is_said_and_kept() {
    Open();
    // Compared byte for byte later, so even a rewrite with the same keys in another layout would
    // be noticed.
    const QByteArray old = "[CAR]\r\nModel=Sprinter\r\n[CFG]\r\nMode=1\r\n";
    Test_Write_File(Config_File("AB123"), old);
    // The same number on a full disk: the file only, kept as it was.
    {
        // The braces end this object right after the click, so the second half of the test saves
        // without it.
        const TFull_Disk full(8);
        QTest::mouseClick(Form_CAR->Button_Set_Config, Qt::LeftButton);
    }
    QCOMPARE(Test_Read_File(Config_File("AB123")), old);
    const QString could_not = "Could not save " + QDir::toNativeSeparators(Config_File("AB123"));
    QVERIFY(TConfig_GUI_Fixture::Message(Form_CAR).startsWith(could_not));

    // A new number whose file is a folder: the device takes the configuration, and the
    // read-back's word says both.
    QVERIFY(QDir().mkpath(Config_File("NEW-7")));
    Form_CAR->Edit_CAR_Number->setText("NEW-7");
    QTest::mouseClick(Form_CAR->Button_Set_Config, Qt::LeftButton);
    QVERIFY(F.Run_Until(
        [] { return TConfig_GUI_Fixture::Message(Form_CAR).startsWith("The device kept"); }));
    QCOMPARE(TConfig_GUI_Fixture::Message(Form_CAR),
             "The device kept the configuration.\nCould not save " +
                 QDir::toNativeSeparators(Config_File("NEW-7")) +
                 ": it could not be read (it is not a regular file), so it is kept as it is");
    QVERIFY(QFileInfo(Config_File("NEW-7")).isDir());
}

void Test_GUI_Vehicle::comments_are_kept_as_one_line() {
    Open();
    Form_CAR->Memo_CAR_Comments->setPlainText("first\nsecond");
    QTest::mouseClick(Form_CAR->Button_Set_Config, Qt::LeftButton);
    QCOMPARE(TIniFile(Config_File("AB123")).ReadString("CAR", "Inst_Comments", {}),
             QString("first second")); // the INI layer trims the leading space
    // In memory a blank stands in front of each line and takes the place of the line break. An INI
    // value ends with its line, so a kept break would cut off "second".
    QCOMPARE(CAR.Inst_Comments, QString(" first second"));
    // Showing the window again fills the memo from what was stored, so the two typed lines come
    // back as one.
    Form_CAR->close();
    Form_CAR->show();
    QCOMPARE(Form_CAR->Memo_CAR_Comments->toPlainText(), QString("first second"));
}

void Test_GUI_Vehicle::summary_of_the_configuration() {
    Open();
    CFG.Bus = false;
    CFG.ADR_Filters = 0;
    CFG.Speed = 1;
    CFG.Start = 20;
    CFG.Transmit = 250;
    CFG.Scanning = 50;
    // Fills the summary from the fields set above, without a frame from the device. Their units
    // differ: Start 20 and Scanning 50 are tenths of a second and read as 2 and 5 sec, Transmit
    // 250 is milliseconds and reads as 0.25, and Speed 1 is the code for 250 kbaud.
    Form_CAR->CAR_Data_Show_CFG();
    const QStringList lines = Form_CAR->Memo_CAR_Config->toPlainText().split('\n');
    for (const QString& line : QStringList{
             "Type: OBD J1979", "Full Filters: Off", "Bit rate: 250 kbaud", "Start pause: 2 sec",
             "Transmit pause: " + QLocale::system().toString(0.25, 'f', 2) + " sec",
             "Scanning pause: 5 sec"})
        QVERIFY2(lines.contains(line), qPrintable(line));
    QCOMPARE(Form_CAR->Label_CFG_Bus_Commands->text(), QString("Commands: 2"));
    QCOMPARE(Form_CAR->Label_CFG_Firmware->text(),
             QString("Firmware: Version: 1.20 Date: 2021.03.24"));
}

void Test_GUI_Vehicle::without_a_file_the_dates_are_today() {
    QVERIFY(F.Start({}));
    Form_CAR->show();
    const QString today = QLocale::system().toString(Timers_Today(), QLocale::ShortFormat);
    QCOMPARE(Form_CAR->Edit_CAR_Last->text(), today);
    QCOMPARE(Form_CAR->Edit_CAR_Install->text(), today);
    QVERIFY(Form_CAR->Edit_CAR_Model->text().isEmpty());
    QCOMPARE(Form_CAR->focusWidget(), Form_CAR->Edit_CAR_Number);
    // Closing reads the device's configuration back.
    Form_CAR->close();
    QVERIFY(!Form_CAR_Flag);
    // Looked at before any time passes, so the request is still waiting in the queue and not yet
    // sent.
    QCOMPARE(SCR.SCR_Event_Command[1], Event_Get_CFG);
}

void Test_GUI_Vehicle::destroyed_windows_leave_no_flag_and_no_view() {
    QVERIFY(F.Start({}));
    Form_SCN->show();
    Form_CAR->show();
    // Both flags have to be up here, or finding them down after Destroy_Forms would prove nothing.
    QVERIFY(Form_SCN_Falg && Form_CAR_Flag);
    // Gone without a close, as at the end of a run: the link must not reach them.
    Destroy_Forms();
    QVERIFY(!Form_SCN_Falg);
    QVERIFY(!Form_CAR_Flag);
    QVERIFY(!SCN_View().Form_SCN_Flag());
    QVERIFY(!CAR_View().Form_CAR_Flag());
    for (bool set : {SCN_View.Is_Set(), CAR_View.Is_Set(), Byte_View.Is_Set(), LSN_View.Is_Set(),
                     Port_View.Is_Set(), GEN_View.Is_Set(), LDR_View.Is_Set()})
        QVERIFY(!set);
    // The answers go on without windows.
    QVERIFY(F.Settle());
}

void Test_GUI_Vehicle::a_file_loaded_from_another_folder_keeps_its_vehicle_data() {
    Open();
    // This folder is not KV.Config_File_Path, so the copy found later under Config_File("XY7")
    // must have been written by the program. The file's text holds no vehicle number: XY7 comes
    // from its name.
    const QString path = QDir(Test_Temp_Folder()).filePath("elsewhere/XY7.cfg");
    Test_Write_File(path, "[CFG]\r\nMode=14\r\nStart=50\r\n"
                          "[CAR]\r\nModel=Van\r\nOwner_Name=Jane\r\nInst_Comments=blue door\r\n");
    QVERIFY(Form_SCN->Load_Config_File(path));
    QCOMPARE(Form_CAR->Edit_CAR_Number->text(), QString("XY7"));
    QCOMPARE(Form_CAR->Edit_CAR_Model->text(), QString("Van"));
    QCOMPARE(Form_CAR->Edit_CAR_Owner_Name->text(), QString("Jane"));
    QCOMPARE(Form_CAR->Memo_CAR_Comments->toPlainText(), QString("blue door"));

    // Sent, kept in the configuration folder with its vehicle data, and still shown.
    QVERIFY(F.Run_Until([] { return !TConfig_GUI_Fixture::Message(Form_CAR).isEmpty(); }));
    QCOMPARE(TConfig_GUI_Fixture::Message(Form_CAR), QString("The device kept the configuration."));
    QCOMPARE(TIniFile(Config_File("XY7")).ReadString("CAR", "Owner_Name", {}), QString("Jane"));
    QCOMPARE(Form_CAR->Edit_CAR_Model->text(), QString("Van"));
}

void Test_GUI_Vehicle::a_device_that_takes_another_number_leaves_the_typed_fields() {
    Sim_Settings settings;
    // Counted from 1, the number starts at byte 49, so byte 50 is its second place. With the
    // altering fault E is stored as F, and NEW-7 comes back as NFW-7.
    settings.CFG_Fault_Byte = 50; // the number's second character is stored one higher
    settings.CFG_Fault_Alter = true;
    QVERIFY(F.Start(settings, "AB123"));
    Form_SCN->Button_Show_Config->click();
    Form_CAR->Edit_CAR_Number->setText("NEW-7");
    Form_CAR->Edit_CAR_Model->setText("Sprinter");
    Form_CAR->Edit_CAR_Owner_Phone->setText("555 12");
    Form_CAR->Memo_CAR_Comments->setPlainText("note");
    QTest::mouseClick(Form_CAR->Button_Set_Config, Qt::LeftButton);
    QVERIFY(F.Run_Until([] { return !TConfig_GUI_Fixture::Message(Form_CAR).isEmpty(); }));
    QCOMPARE(TConfig_GUI_Fixture::Message(Form_CAR),
             QString("The device did not keep: Vehicle number\n"
                     "The device took the vehicle number NFW-7."));
    QCOMPARE(CFG.CAR_Data_Num, QString("NFW-7"));
    QCOMPARE(Form_CAR->Edit_CAR_Number->text(), QString("NEW-7"));
    QCOMPARE(Form_CAR->Edit_CAR_Model->text(), QString("Sprinter"));
    QCOMPARE(Form_CAR->Edit_CAR_Owner_Phone->text(), QString("555 12"));
    QCOMPARE(Form_CAR->Memo_CAR_Comments->toPlainText(), QString("note"));
    // The file is the device's: named as the device took the number, with the typed data.
    QVERIFY(!QFile::exists(Config_File("NEW-7")));
    QCOMPARE(TIniFile(Config_File("NFW-7")).ReadString("CAR", "Model", {}), QString("Sprinter"));
}

void Test_GUI_Vehicle::results_show_where_the_user_acted_data() {
    QTest::addColumn<QByteArray>("file"); // loaded with the window's Load; empty: its Set
    QTest::addColumn<QString>("message"); // how the vehicle window's message begins
    // The second place keeps the B of AB123, so NEW-7 ends up in the device as NBW-7.
    QTest::newRow("set, a byte refused")
        << QByteArray() << "The device did not keep: Vehicle number\nThe device took";
    QTest::newRow("load, not a configuration")
        << QByteArray("\x01\x02 junk") << "Not a configuration file: junk.cfg";
    // The file is accepted this time. Its number comes from the name junk.cfg, and the device
    // keeps its old B in the second place, so the read-back differs in the number.
    QTest::newRow("load, its write refused")
        << QByteArray("[CFG]\r\nMode=14\r\n") << "The device did not keep: Vehicle number";
}

// A Set or Load pressed in the vehicle window is answered there, not in the scanning window
// open beneath it.
void Test_GUI_Vehicle::results_show_where_the_user_acted() {
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    Sim_Settings settings;
    settings.CFG_Fault_Byte = 50; // the number's second character keeps its old value
    QVERIFY(F.Start(settings, "AB123"));
    Form_GEN->Button_Config->click();
    Form_SCN->Button_Show_Config->click();
    QVERIFY(Form_SCN->isVisible() && Form_CAR->isVisible());
    if (file.isEmpty()) {
        Form_CAR->Edit_CAR_Number->setText("NEW-7");
        QTest::mouseClick(Form_CAR->Button_Set_Config, Qt::LeftButton);
    } else {
        const QString path = QDir(Test_Temp_Folder()).filePath("junk.cfg");
        Test_Write_File(path, file);
        QTest::mouseClick(Form_CAR->Button_Load_Config, Qt::LeftButton);
        // The dialog is looked up after the click has returned, so it must be shown without
        // blocking; a call of exec() would hold the test here.
        auto* dialog = Form_CAR->findChild<QFileDialog*>("OpenDialog");
        QVERIFY(dialog);
        dialog->selectFile(path);
        // accept() is protected in QFileDialog but public in QDialog. The cast makes the call
        // possible, and as accept() is virtual the file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    }
    QVERIFY(F.Run_Until([] { return !TConfig_GUI_Fixture::Message(Form_CAR).isEmpty(); }));
    QVERIFY2(TConfig_GUI_Fixture::Message(Form_CAR).startsWith(message),
             qPrintable(TConfig_GUI_Fixture::Message(Form_CAR)));
    QVERIFY(TConfig_GUI_Fixture::Message(Form_SCN).isEmpty());
}

void Test_GUI_Vehicle::closing_with_typed_data_asks_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("shown"); // the owner field when the window is shown again
    QTest::addColumn<QString>("file");  // the owner in AB123.cfg, "-" for no file
    QTest::newRow("save") << int(QMessageBox::Save) << true << "Jane"
                          << "Jane";
    // "-" tells a missing file apart from a file with an empty owner.
    QTest::newRow("discard") << int(QMessageBox::Discard) << true << ""
                             << "-";
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << "Jane"
                            << "-";
}

void Test_GUI_Vehicle::closing_with_typed_data_asks() {
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(QString, shown);
    QFETCH(QString, file);
    Open();
    Form_CAR->Edit_CAR_Owner_Name->setText("Jane");
    F.Device->Clear_Received();
    // Esc closes the window: typed data are never dropped unasked.
    QTest::keyClick(Form_CAR, Qt::Key_Escape);
    QVERIFY(Form_CAR->isVisible());
    QMessageBox* box = nullptr;
    // A box that was closed may still exist as a child of the window, so the name alone is not
    // enough and the visible one is taken.
    for (auto* each : Form_CAR->findChildren<QMessageBox*>("Vehicle_Close_Box"))
        if (each->isVisible()) box = each;
    QVERIFY(box);
    box->button(static_cast<QMessageBox::StandardButton>(answer))->click();
    QCOMPARE(Form_CAR->isVisible(), !closed);
    // Save brings the owner back from the file and Discard leaves the field empty. After Cancel
    // the window was not closed, so it still holds the typed text.
    if (closed) Form_SCN->Button_Show_Config->click();
    QCOMPARE(Form_CAR->Edit_CAR_Owner_Name->text(), shown);
    if (file == "-")
        QVERIFY(!QFile::exists(Config_File("AB123")));
    else
        QCOMPARE(TIniFile(Config_File("AB123")).ReadString("CAR", "Owner_Name", {}), file);
    // Saving the vehicle data writes the file only, never the device.
    QVERIFY(F.Settle());
    QVERIFY(F.Received(Set_Block_CFG_Command).isEmpty());
}

void Test_GUI_Vehicle::closing_the_program_with_typed_data_asks_once() {
    Open();
    Form_CAR->Edit_CAR_Owner_Name->setText("Jane");
    // close() returns false while the question is open. This box belongs to the main window and
    // has its own name, apart from the vehicle window's Vehicle_Close_Box.
    QVERIFY(!Form_GEN->close());
    QMessageBox* box = nullptr;
    for (auto* each : Form_GEN->findChildren<QMessageBox*>("Vehicle_Data_Close_Box"))
        if (each->isVisible()) box = each;
    QVERIFY(box);
    QVERIFY(Form_GEN->isVisible());
    // Yes: the program closes, and the vehicle window does not ask again.
    box->button(QMessageBox::Yes)->click();
    QVERIFY(!Form_GEN->isVisible());
    QVERIFY(Form_CAR->findChildren<QMessageBox*>("Vehicle_Close_Box").isEmpty());
}

void Test_GUI_Vehicle::a_read_of_the_device_leaves_the_typed_fields() {
    Open();
    // Written after the window was opened, so it has to be closed and shown once more before the
    // fields can show Van and V6.
    Test_Write_File(Config_File("AB123"), "[CAR]\r\nModel=Van\r\nEngine=V6\r\n");
    Form_CAR->close();
    Form_CAR->show();
    QCOMPARE(Form_CAR->Edit_CAR_Engine->text(), QString("V6"));
    // Model is typed over and Engine is left as loaded. Both must stand after the device is read:
    // Van coming back would mean that the vehicle file was loaded over the user's text.
    Form_CAR->Edit_CAR_Model->setText("Sprinter");
    QTest::mouseClick(Form_CAR->Button_Get_Config, Qt::LeftButton);
    QVERIFY(F.Settle());
    QVERIFY(F.Settle());
    QCOMPARE(Form_CAR->Edit_CAR_Model->text(), QString("Sprinter"));
    QCOMPARE(Form_CAR->Edit_CAR_Engine->text(), QString("V6"));
    QCOMPARE(Form_CAR->Edit_CAR_Number->text(), QString("AB123"));
}

// The tests use real widgets, so this main creates a QApplication. The .moc include is needed
// because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(Test_GUI_Vehicle)
#include "tst_gui_vehicle.moc"
