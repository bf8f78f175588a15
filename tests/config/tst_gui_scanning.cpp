// The scanning and configuration window against the simulated device.

#include "config/Config_GUI_Fixture.h"
#include "ui/widgets/Unit_Objects.h"
#include "util/IniFile.h"
#include <QMessageBox>
#include <QPushButton>

#include "commands/Kv_CAN_Command.h"
#include "link/Kv_SCR_Answer.h"
#include "ui/commands/Kv_CAN.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

namespace {

// A frame's bytes by frame position (1-based), as the device received them.
Byte At(const QByteArray& in_Frame, int in_Pos) {
    // Turns the 1-based position into an index, so At(frame, 4) reads in_Frame.at(3).
    // QByteArray::at wants a valid index, so the position must lie from 1 to the frame's size.
    return static_cast<Byte>(in_Frame.at(in_Pos - 1));
}

// Writes a command code as two 16-bit halves, the high half first and the low byte first within
// each half. in_Pos is 1-based and names the first of four positions: at position 1, 0x02010D00
// becomes the bytes 01 02 00 0D. The array must already hold all four.
void Put_Code(QByteArray& io_Frame, int in_Pos, std::uint32_t in_Code) {
    // in_Pos is 1-based but used as an index here, so this byte lands at position in_Pos + 1,
    // after the one written next.
    io_Frame[in_Pos] = static_cast<char>(in_Code >> 24);
    io_Frame[in_Pos - 1] = static_cast<char>(in_Code >> 16);
    io_Frame[in_Pos + 2] = static_cast<char>(in_Code >> 8);
    io_Frame[in_Pos + 1] = static_cast<char>(in_Code);
}

} // namespace

// Drives the window as a user would, by clicks and values set in its boxes, and checks three ends:
// the request frames the simulated device received, the configuration block it holds and what the
// window shows. Each test begins with F.Start, which builds a fresh program and device. Slots
// ending in _data supply the rows for the test of the same name, and QtTest runs that test once
// per row. Time passes only through F's manual clock, so a result of a request is awaited with
// Run_Until or Settle.
class Test_GUI_Scanning : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls this after each test and each data row, also when a check failed. A failed
    // QVERIFY returns from the test at once, so teardown at the end of the test bodies would be
    // skipped.
    void cleanup() { F.Stop(); }
    void opening_fills_the_window_from_the_device();
    void set_sends_the_edited_configuration_data();
    void set_sends_the_edited_configuration();
    void get_refills_the_window();
    void read_back_names_what_the_device_did_not_keep_data();
    void read_back_names_what_the_device_did_not_keep();
    void load_sends_the_chosen_file();
    void load_refuses_what_is_not_a_configuration_data();
    void load_refuses_what_is_not_a_configuration();
    void bit_command_buttons_data();
    void bit_command_buttons();
    void full_filters_are_sent_at_once();
    void a_set_keeps_the_vehicle_data_of_the_file();
    void a_file_not_named_by_a_vehicle_number_is_not_loaded_data();
    void a_file_not_named_by_a_vehicle_number_is_not_loaded();
    void set_keeps_what_the_user_did_not_change();
    void a_write_waits_for_a_device_that_does_not_answer();
    void a_set_before_the_last_one_is_read_back_goes_out_too();
    void a_file_loaded_without_a_device_is_kept_and_sent_later();
    void indices_past_the_table_are_found_by_their_code_data();
    void indices_past_the_table_are_found_by_their_code();
    void set_without_a_number_asks_the_vehicle_window_for_one();

private:
    // A failed QVERIFY here returns from Open alone: the failure is recorded, but the calling test
    // goes on.
    void Open() {
        Form_GEN->Button_Config->click();
        QVERIFY(Form_SCN->isVisible());
    }
    // One fixture serves all tests, since QtTest runs them on a single object. Start replaces the
    // device and the program, but Before_Show stays set until a test clears it.
    TConfig_GUI_Fixture F;
};

void Test_GUI_Scanning::opening_fills_the_window_from_the_device() {
    // The empty braces mean the default Sim_Settings. The values checked below are therefore the
    // simulated device's defaults, which other tests here rely on as the state before their edits.
    QVERIFY(F.Start({}, "AB123"));
    Open();
    QVERIFY(Form_GEN->Button_Config->isChecked());
    QCOMPARE(Form_SCN->ComboBox_Bus->currentText(), QString("OBD connector"));
    QCOMPARE(Form_SCN->ComboBox_Protocol->currentText(), QString("OBD J1979"));
    QCOMPARE(Form_SCN->ComboBox_Speed->currentText(), QString("500k"));
    QCOMPARE(Form_SCN->ComboBox_Format->currentText(), QString("Extendet (29bit)"));
    QCOMPARE(Form_SCN->GroupBox_Mode->title(), QString("Mode [9E]"));
    QVERIFY(Form_SCN->CheckBox_Mode_Request->isChecked());
    QCOMPARE(Form_SCN->NumberBox_TMR_Start->value(), 2);
    QCOMPARE(Form_SCN->NumberBox_TMR_Transmit->value(), 0.05);
    QCOMPARE(Form_SCN->NumberBox_TMR_Scanning->value(), 1);
    QVERIFY(Form_SCN->ComboBox_Command_1->currentText().startsWith("02010D00 Vehicle speed"));
    QVERIFY(Form_SCN->ComboBox_Command_2->currentText().startsWith("02010C00 Engine speed"));
    // The slider holds a power of two: 6 gives the divisor 64 in the formula on the next line, and
    // 9 gives 512 in the test of Set.
    QCOMPARE(Form_SCN->TrackBar_CLV_Speed->value(), 6);
    QCOMPARE(Form_SCN->CheckBox_CLV_Speed->text(), QString("Ch1=(Ch1*Ch2)/64"));
    QVERIFY(Form_SCN->Button_Show_Config->isEnabled());

    // The answers keep the status line and memo up to date while the window is open.
    QVERIFY(F.Run_Until([] { return Form_SCN->Memo_Answer->toPlainText().contains("Channel 1"); }));
    const QStringList memo = Form_SCN->Memo_Answer->toPlainText().split('\n');
    // Skips the memo's first line and compares the next five, so their order counts as well as
    // their text.
    QCOMPARE(memo.mid(1, 5),
             QStringList({"CAN module: Turn On", "BUS condition: connected", "BUS protocol: found",
                          "Scanning mode: Turn Off", "Listen mode: Turn Off"}));
    QVERIFY(memo.contains("Name: Vehicle speed"));
    QCOMPARE(Form_SCN->Label_CAN_Bus_Status->text(),
             QString("Format: 29 bit extendet  Bit rate: 500 kbaud File: AB123"));

    // Closing must undo both signs of an open window, the pressed button and the flag. Otherwise
    // the main window would still show it as open.
    Form_SCN->close();
    QVERIFY(!Form_GEN->Button_Config->isChecked());
    QVERIFY(!Form_SCN_Falg);
}

// The rows lie on different sides of the firmware limits the test uses: 110 for the vehicle
// number, 111 for the CLV limits, 112 for the long block and cruise, 113 for the divisor, 114 for
// the speed limit and 120 for Mul2, which needs the internal bus too.
void Test_GUI_Scanning::set_sends_the_edited_configuration_data() {
    QTest::addColumn<int>("firmware");
    QTest::addColumn<bool>("j1939");
    QTest::newRow("1.05, short block, no speed functions") << 105 << false;
    QTest::newRow("1.12, long block, cruise and CLV speed") << 112 << false;
    QTest::newRow("1.20, internal bus, every function") << 120 << true;
}

// Makes the same edits for each firmware, builds the expected frame byte by byte and compares it
// whole. A function the firmware lacks must leave its default in the frame, even though its box
// was changed.
void Test_GUI_Scanning::set_sends_the_edited_configuration() {
    QFETCH(int, firmware);
    QFETCH(bool, j1939);
    Sim_Settings settings;
    settings.Firmware = firmware;
    settings.J1939 = j1939;
    // Below firmware 110 the device gets no number, and Set is still expected to send a frame.
    // With the default settings a missing number stops the write, as the last test shows.
    const QByteArray number = firmware >= 110 ? QByteArray("AB123") : QByteArray();
    QVERIFY(F.Start(settings, number));
    Open();
    TForm_SCN* w = Form_SCN;
    QCOMPARE(w->CheckBox_CLV_Limit->isEnabled(), firmware >= 111);
    QCOMPARE(w->CheckBox_CLV_Cruise->isEnabled(), firmware >= 112);
    QCOMPARE(w->CheckBox_Speed_Limit->isEnabled(), firmware >= 114);
    QCOMPARE(w->CheckBox_CLV_Mul2->isEnabled(), firmware >= 120 && j1939);

    // The list index is one less than the value sent: index 2 goes out as 3.
    w->ComboBox_Speed->setCurrentIndex(2); // 125k
    w->ComboBox_Format->setCurrentIndex(0);
    w->CheckBox_Mode_Scan->setChecked(false);
    w->CheckBox_Mode_Connect->setChecked(true);
    w->CheckBox_Mode_Request->setChecked(false);
    w->NumberBox_TMR_Start->setValue(3);
    w->NumberBox_TMR_Transmit->setValue(0.005);
    w->NumberBox_TMR_Scanning->setValue(4);
    w->ComboBox_Command_1->setCurrentIndex(3);
    w->ComboBox_Command_2->setCurrentIndex(2); // coolant temperature, (A-40) in both tables
    // Setters called from code work on disabled boxes too, so these edits are made in the 1.05 row
    // as well. There they must not reach the frame. The order matters: the limit is set to 20
    // first, so that 30 in the next box pushes it up to 31.
    w->CheckBox_CLV_Limit->setChecked(true);
    w->NumberBox_CLV_Limit->setValue(20);
    w->NumberBox_CLV_Off->setValue(30); // above the limit: the limit follows it
    w->CheckBox_CLV_Speed->setChecked(true);
    w->TrackBar_CLV_Speed->setValue(9);
    w->CheckBox_Speed_Limit->setChecked(true);
    w->NumberBox_Speed_Limit->setValue(90);
    w->CheckBox_CLV_Cruise->setChecked(true);
    w->RadioButton_CLV_Cruise_OnOff->setChecked(true);
    w->NumberBox_CLV_Cruise_On->setValue(0.5);
    w->NumberBox_CLV_Cruise_Off->setValue(1.99);
    w->CheckBox_CLV_Mul2->setChecked(true);
    // Forgets the frames received so far, so that the first one found below belongs to this click.
    F.Device->Clear_Received();
    QTest::mouseClick(w->Button_Set_Config, Qt::LeftButton);
    QVERIFY(F.Run_Until([this] { return !F.Received(Set_Block_CFG_Command).isEmpty(); }));
    const QByteArray frame = F.Received(Set_Block_CFG_Command).first();

    // The frame is two leading bytes, the block and a checksum: 2 + 128 + 1 = 131 bytes for the
    // long block, 2 + 64 + 1 = 67 for the short one. A byte at frame index n is at index n - 2 in
    // the device's block, so the start pause is expected[5] here and Config_Block().at(3)
    // elsewhere.
    const bool long_block = firmware >= 112;
    QByteArray expected(long_block ? 131 : 67, '\0');
    expected[0] = char(0x2C);
    // The second byte is the command, the one F.Received compares to pick out frames.
    expected[1] = char(0x27);
    // The first 64 bytes of the block default to 0xFF, which is what unused command slots and the
    // rest of a short vehicle number must contain. The second half of a long block stays zero
    // unless set below.
    for (int p = 3; p <= 66; ++p)
        expected[p - 1] = char(0xFF);
    // Only Connect is left of the mode boxes, since Scan and Request were cleared, and format
    // index 0 adds no flag. The other flags come from the bus, the firmware and the vehicle
    // number.
    Byte mode = CFG_Mode_Connect;
    if (j1939) mode |= CFG_Mode_Bus;
    if (firmware >= 111) mode |= CFG_Mode_CLV_FAC;
    if (!number.isEmpty()) mode |= CFG_Mode_Number;
    expected[2] = char(mode);
    expected[3] = 3;  // 125k
    expected[4] = 3;  // slots 1 and 2
    expected[5] = 30; // 3 s in tenths
    expected[6] = 5;  // ms
    expected[7] = 40;
    // The list index is also the index in the command table, so slot 1 takes entry 3 and slot 2
    // entry 2. Each code takes four positions, hence 9 and 13.
    Put_Code(expected, 9, CMD.Code[3]);
    Put_Code(expected, 13, CMD.Code[2]);
    // Positions 41 to 48 hold one entry per slot. Unlike the codes, the entries of unused slots
    // are 0 and not 0xFF.
    for (int k = 1; k <= 8; ++k)
        expected[40 + k - 1] = char(k == 1 ? CMD.Byte[3] : k == 2 ? CMD.Byte[2] : 0);
    // The number starts at index 48, and the places it does not use, up to index 63, keep their
    // 0xFF.
    for (int i = 0; i < number.size(); ++i)
        expected[48 + i] = number[i];
    // Raw limits through the inverse of: minimum 70, limit raised to 71.
    expected[64] = char(firmware >= 111 ? 71 : 80);
    // A raw limit is the shown value plus 40: 30 gives 70, and the limit pushed up to 31 gives 71.
    // Below firmware 111 the edits are not sent, and the bytes are 80 and 40.
    expected[65] = char(firmware >= 111 ? 70 : 40);
    // The short block ends before these bytes. On firmware 1.05 index 66 is already the checksum.
    if (long_block) {
        Byte s = CFG_CLV_Switch_Speed | CFG_CLV_Switch_Cruise | CFG_CLV_Switch_CruiseBy;
        // The box was checked in all rows, but the flag may go out only to firmware that has the
        // function. The same holds for Mul2 below.
        if (firmware >= 114) s |= CFG_CLV_Switch_Max_Speed;
        if (firmware >= 120 && j1939) s |= CFG_CLV_Switch_Mul2;
        expected[66] = char(s);
        expected[68] = 64;        // 0.50 * 128
        // The factor is cut, not rounded: 1.99 * 128 = 254.72 is sent as 254.
        expected[69] = char(254); // 1.99 * 128
        // Firmware below 113 gets the default 6 although the slider stands at 9.
        expected[70] = char(firmware >= 113 ? 9 : 6);
        expected[71] = char(firmware >= 114 ? 90 : 0);
    }
    // The checksum is the low byte of the sum of all bytes before it, the two leading ones
    // included. It has to be worked out last, once the rest is final.
    unsigned sum = 0;
    for (int i = 0; i < expected.size() - 1; ++i)
        sum += static_cast<Byte>(expected[i]);
    expected[expected.size() - 1] = char(sum & 0xFF);
    // Compared as spaced hex, so that a failure prints bytes that can be read and counted.
    QCOMPARE(frame.toHex(' '), expected.toHex(' '));
    if (firmware >= 111) QCOMPARE(w->NumberBox_CLV_Limit->value(), 31);
    QCOMPARE(w->CheckBox_CLV_Speed->text(), QString("Ch1=(Ch1*Ch2)/512"));

    // The write is read back: the device kept it all.
    QVERIFY(F.Run_Until([w] { return !TConfig_GUI_Fixture::Message(w).isEmpty(); }));
    QCOMPARE(TConfig_GUI_Fixture::Message(w), QString("The device kept the configuration."));
    QCOMPARE(w->ComboBox_Speed->currentText(), QString("125k"));
}

// Checks both answers to the question that Get asks when there are unsent edits: No keeps the
// typed 9, Yes brings back the device's 2.
void Test_GUI_Scanning::get_refills_the_window() {
    QVERIFY(F.Start({}, "AB123"));
    Open();
    Form_SCN->NumberBox_TMR_Start->setValue(9);
    // What was typed and not sent is dropped only when the user says so.
    auto ask = [] {
        // The click returns while the question is still open, so the test can look for the box and
        // press its buttons itself.
        QTest::mouseClick(Form_SCN->Button_Get_Config, Qt::LeftButton);
        // Looks through all boxes of that name and takes a visible one, so that one already
        // answered is not mistaken for the new question. The text must also name the edited field.
        for (auto* box : Form_SCN->findChildren<QMessageBox*>("Discard_Edit_Box"))
            if (box->isVisible() && box->text().contains("Start pause")) return box;
        // The cast gives both returns the same type, which a lambda without a declared return type
        // needs.
        return static_cast<QMessageBox*>(nullptr);
    };
    QMessageBox* box = ask();
    QVERIFY(box);
    box->button(QMessageBox::No)->click();
    // Lets the device answer at least three more requests, so that a read started in spite of No
    // would have had time to overwrite the 9.
    QVERIFY(F.Settle());
    QCOMPARE(Form_SCN->NumberBox_TMR_Start->value(), 9);
    QVERIFY(OBJ_Unsent(Form_SCN->NumberBox_TMR_Start));
    box = ask();
    QVERIFY(box);
    box->button(QMessageBox::Yes)->click();
    QVERIFY(F.Run_Until([] { return Form_SCN->NumberBox_TMR_Start->value() == 2; }));
    QVERIFY(!OBJ_Unsent(Form_SCN->NumberBox_TMR_Start));
    // Nothing was cleared since Start, so this covers the whole test: reading must not cause a
    // write.
    QVERIFY(F.Received(Set_Block_CFG_Command).isEmpty());
}

// Positions are 1-based in the frame, as for At. The vehicle number starts at 49, so position 50
// is its second character, and altering it turns AB123 into AC123. The message then also gives the
// number the device took.
void Test_GUI_Scanning::read_back_names_what_the_device_did_not_keep_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("alter");
    QTest::addColumn<QString>("message");
    QTest::newRow("bit rate dropped") << 4 << false << "The device did not keep: Bit rate";
    QTest::newRow("start pause altered") << 6 << true << "The device did not keep: Start pause";
    QTest::newRow("a vehicle number character altered")
        << 50 << true
        << "The device did not keep: Vehicle number\nThe device took the vehicle number AC123.";
    QTest::newRow("speed divisor dropped")
        << 71 << false << "The device did not keep: Speed divisor";
}

// The simulated device spoils one byte of the configuration it is sent. The window has to notice
// on reading it back and name the field that byte belongs to.
void Test_GUI_Scanning::read_back_names_what_the_device_did_not_keep() {
    QFETCH(int, position);
    QFETCH(bool, alter);
    QFETCH(QString, message);
    Sim_Settings settings;
    settings.CFG_Fault_Byte = position;
    settings.CFG_Fault_Alter = alter;
    QVERIFY(F.Start(settings, "AB123"));
    Open();
    // A dropped byte shows only if the new value differs from the one the device had. The rate
    // therefore leaves 500k, the pause goes from 2 to 4 and the slider from 6 to 3.
    Form_SCN->ComboBox_Speed->setCurrentIndex(1);
    Form_SCN->NumberBox_TMR_Start->setValue(4);
    Form_SCN->TrackBar_CLV_Speed->setValue(3);
    QTest::mouseClick(Form_SCN->Button_Set_Config, Qt::LeftButton);
    QVERIFY(F.Run_Until([] { return !TConfig_GUI_Fixture::Message(Form_SCN).isEmpty(); }));
    QCOMPARE(TConfig_GUI_Fixture::Message(Form_SCN), message);
}

// Goes through the file dialog as a user does, then checks that the file reaches the window, the
// device and the program's record of the device.
void Test_GUI_Scanning::load_sends_the_chosen_file() {
    QVERIFY(F.Start({}, "AB123"));
    Open();
    const QString path = QDir(KV.Config_File_Path).filePath("XY7.cfg");
    // Pauses are stored in the device's units, so Start=50 is 5 s. Codes are decimal: 33623296 is
    // 0x02010D00 and 33623040 is 0x02010C00.
    Test_Write_File(path,
                    "[CFG]\r\nMode=14\r\nSpeed=1\r\nStart=50\r\nTransmit=20\r\nScanning=30\r\n"
                    "[CMD1]\r\nCmd=33623296\r\nIdx=1\r\n[CMD2]\r\nCmd=33623040\r\nIdx=3\r\n"
                    "[CAR]\r\nModel=Van\r\n");
    F.Device->Clear_Received();
    QTest::mouseClick(Form_SCN->Button_Load_Config, Qt::LeftButton);
    auto* dialog = Form_SCN->findChild<QFileDialog*>("OpenDialog");
    QVERIFY(dialog);
    QCOMPARE(dialog->nameFilters(), QStringList({"Configuration files (*.cfg)", "All files (*)"}));
    // Canonical paths are compared, because one folder can be spelled in several ways, through a
    // symbolic link for instance.
    QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(KV.Config_File_Path).canonicalPath());
    dialog->selectFile(path);
    // QFileDialog makes accept() protected while QDialog has it public. The call is virtual, so
    // the file dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();

    // The vehicle data and the boxes are checked before the clock moves: they come straight from
    // the file, without waiting for the device.
    QCOMPARE(CAR.Data_Model, QString("Van"));
    QCOMPARE(Form_SCN->NumberBox_TMR_Start->value(), 5);
    QVERIFY(F.Run_Until([this] { return !F.Received(Set_Block_CFG_Command).isEmpty(); }));
    // The device's record follows the device, once it has kept the file's configuration.
    QVERIFY(F.Run_Until([] { return !SCR_Answer.CFG_Write_Pending; }));
    QCOMPARE(CFG.CAR_Data_Num, QString("XY7"));
    const QByteArray frame = F.Received(Set_Block_CFG_Command).first();
    QCOMPARE(At(frame, 4), Byte(1));
    QCOMPARE(At(frame, 6), Byte(50));
    // The number comes from the file's name. The 0xFF after XY7 shows that the fourth character of
    // the former AB123 is gone.
    QCOMPARE(frame.mid(48, 4), QByteArray("XY7\xFF"));
}

void Test_GUI_Scanning::load_refuses_what_is_not_a_configuration_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::newRow("empty") << QByteArray();
    // The length is passed because the text begins with a zero byte, and a plain C string would
    // end there and make this row empty. The data contains [CFG], so finding that text is not
    // enough to accept a file.
    QTest::newRow("binary") << QByteArray("\x00\x01\x02\xFF\xFE[CFG]\x00Mode", 14);
    // Has a Mode key as a configuration does, but in another section.
    QTest::newRow("another program's INI") << QByteArray("[Settings]\r\nMode=3\r\n");
    QTest::newRow("no configuration section") << QByteArray("[CAN]\r\nType=OBD J1979\r\n");
}

// Calls the loader directly, without the dialog. A refused file must leave the record as it was,
// name the file in the message and send nothing.
void Test_GUI_Scanning::load_refuses_what_is_not_a_configuration() {
    QFETCH(QByteArray, contents);
    QVERIFY(F.Start({}, "AB123"));
    Open();
    const CFG_Record before = CFG;
    const QString path = QDir(KV.Config_File_Path).filePath("Other.cfg");
    Test_Write_File(path, contents);
    F.Device->Clear_Received();
    QVERIFY(!Form_SCN->Load_Config_File(path));
    QCOMPARE(TConfig_GUI_Fixture::Message(Form_SCN),
             QString("Not a configuration file: Other.cfg"));
    QVERIFY(CFG == before);
    // Gives a wrongly queued write time to go out before the check that none did.
    QVERIFY(F.Settle());
    QVERIFY(F.Received(Set_Block_CFG_Command).isEmpty());
}

// The column connected is the vehicle bus, not the link to the device. Reading PIDs needs a
// connected OBD bus, and Launch Listen a connected internal one; where that is missing, the row
// expects nothing to be sent.
void Test_GUI_Scanning::bit_command_buttons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("j1939");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("bit"); // -1: nothing is sent
    QTest::newRow("RESET") << "Button_Reset" << false << true << 32;
    QTest::newRow("Start scanning") << "Button_Start_Scan" << false << true << 2;
    QTest::newRow("Stop scanning") << "Button_Stop_Scan" << false << false << 4;
    QTest::newRow("Read PIDs, OBD connected") << "Button_Read_PIDs" << false << true << 1;
    QTest::newRow("Read PIDs, no bus") << "Button_Read_PIDs" << false << false << -1;
    QTest::newRow("Read PIDs, internal bus") << "Button_Read_PIDs" << true << true << -1;
    QTest::newRow("Launch Listen, internal bus") << "Button_Start_Listen" << true << true << 8;
    QTest::newRow("Launch Listen, OBD") << "Button_Start_Listen" << false << true << -1;
    QTest::newRow("Launch Listen, no bus") << "Button_Start_Listen" << true << false << -1;
    QTest::newRow("Stop Listen, internal bus") << "Button_Stop_Listen" << true << true << 16;
    QTest::newRow("Stop Listen, no bus") << "Button_Stop_Listen" << true << false << -1;
}

void Test_GUI_Scanning::bit_command_buttons() {
    QFETCH(QString, button);
    QFETCH(bool, j1939);
    QFETCH(bool, connected);
    QFETCH(int, bit);
    Sim_Settings settings;
    settings.J1939 = j1939;
    settings.Bus = connected ? Sim_Bus::Connected : Sim_Bus::NotFound;
    settings.Search_Steps = 2;
    QVERIFY(F.Start(settings, "AB123"));
    // Start already returns once the link polls. What the buttons do depends on the bus state the
    // program knows, so the test waits for that as well.
    QVERIFY(F.Run_Until([connected] { return KV.BUS_Connect == connected; }));
    QVERIFY(F.Settle());
    Open();
    F.Device->Clear_Received();
    // The buttons are found by object name. Renaming one makes findChild return null here instead
    // of failing to compile.
    QTest::mouseClick(Form_SCN->findChild<QToolButton*>(button), Qt::LeftButton);
    // Settling twice lets at least six more answers pass, enough time for a second, unwanted
    // command to show up in the count below.
    QVERIFY(F.Settle());
    QVERIFY(F.Settle());
    const QList<QByteArray> sent = F.Received(Set_Block_CMD_Command);
    if (bit < 0) {
        QVERIFY(sent.isEmpty());
    } else {
        QCOMPARE(sent.size(), 1);
        // The command takes two bytes, and the bits tested here are all in the second: RESET sends
        // 0 and then 32.
        QCOMPARE(At(sent.first(), 3), Byte(0));
        QCOMPARE(At(sent.first(), 4), Byte(bit));
    }
}

void Test_GUI_Scanning::a_file_not_named_by_a_vehicle_number_is_not_loaded_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("loaded");
    // Saved under the number after the write: a longer name would lose characters on the
    // device, a second dot would put it under another vehicle's file.
    QTest::newRow("a number") << "XY 7-a_b.cfg" << true;
    // The longest name allowed, since the number has 16 places in the block. The next row is one
    // character over.
    QTest::newRow("16 characters") << "ABCDEFGHIJKLMNOP.cfg" << true;
    QTest::newRow("17 characters") << "ABCDEFGHIJKLMNOPQ.cfg" << false;
    QTest::newRow("a second dot") << "AB123.second.cfg" << false;
    QTest::newRow("a backup") << "AB123.old.cfg" << false;
    QTest::newRow("another ending") << "AB123.ini" << false;
}

// Loads a file under each name and compares the result, the frames sent and, for a refused name,
// the device's block and the file of vehicle AB123.
void Test_GUI_Scanning::a_file_not_named_by_a_vehicle_number_is_not_loaded() {
    QFETCH(QString, name);
    QFETCH(bool, loaded);
    QVERIFY(F.Start({}, "AB123"));
    Open();
    // This file must survive: a name such as AB123.second, taken only up to its first dot, would
    // lead to it and replace Truck with Van.
    const QString other = QDir(KV.Config_File_Path).filePath("AB123.cfg");
    Test_Write_File(other, "[CFG]\r\nMode=14\r\nStart=90\r\n[CAR]\r\nModel=Truck\r\n");
    const QString path = QDir(Test_Temp_Folder()).filePath(name);
    Test_Write_File(path, "[CFG]\r\nMode=14\r\nStart=50\r\n[CAR]\r\nModel=Van\r\n");
    const QByteArray before = F.Device->Config_Block();
    F.Device->Clear_Received();
    QCOMPARE(Form_SCN->Load_Config_File(path), loaded);
    QVERIFY(F.Settle());
    // A loaded file must cause a write and a refused one must not, so one comparison serves both
    // kinds of row.
    QCOMPARE(F.Received(Set_Block_CFG_Command).isEmpty(), !loaded);
    if (loaded) return;
    QVERIFY(TConfig_GUI_Fixture::Message(Form_SCN).startsWith(name +
                                                              " is not named by a vehicle number"));
    QCOMPARE(F.Device->Config_Block(), before);
    QCOMPARE(TIniFile(other).ReadString("CAR", "Model", {}), QString("Truck"));
}

void Test_GUI_Scanning::a_set_keeps_the_vehicle_data_of_the_file() {
    // The vehicle window never opened: its empty fields are no data of the vehicle.
    F.Before_Show = [] {
        // Before_Show runs before the windows exist, and the configuration folder may not be there
        // yet, so it is made first.
        QDir().mkpath(KV.Config_File_Path);
        Test_Write_File(QDir(KV.Config_File_Path).filePath("AB123.cfg"),
                        "[CFG]\r\nMode=142\r\nStart=20\r\n[CAR]\r\nModel=Truck\r\n"
                        "Owner_Name=Jane\r\n");
    };
    QVERIFY(F.Start({}, "AB123"));
    // The fixture outlives this test, and a hook left in place would write the file into the
    // folders of the tests that follow.
    F.Before_Show = nullptr;
    Open();
    Form_SCN->NumberBox_TMR_Start->setValue(4);
    QTest::mouseClick(Form_SCN->Button_Set_Config, Qt::LeftButton);
    QVERIFY(F.Run_Until([] { return !TConfig_GUI_Fixture::Message(Form_SCN).isEmpty(); }));
    QCOMPARE(TConfig_GUI_Fixture::Message(Form_SCN), QString("The device kept the configuration."));
    const TIniFile ini(QDir(KV.Config_File_Path).filePath("AB123.cfg"));
    // 4 s is stored as 40 tenths. It proves that Set rewrote the file, without which finding Truck
    // and Jane again would mean nothing.
    QCOMPARE(ini.ReadInteger("CFG", "Start", 0), 40);
    QCOMPARE(ini.ReadString("CAR", "Model", {}), QString("Truck"));
    QCOMPARE(ini.ReadString("CAR", "Owner_Name", {}), QString("Jane"));
}

// This box needs no press of Set: one click on it writes the configuration at once.
void Test_GUI_Scanning::full_filters_are_sent_at_once() {
    QVERIFY(F.Start({}, "AB123"));
    Open();
    QVERIFY(Form_SCN->CheckBox_Mode_Filters->isEnabled());
    F.Device->Clear_Received();
    QTest::mouseClick(Form_SCN->CheckBox_Mode_Filters, Qt::LeftButton);
    QVERIFY(F.Run_Until([this] { return !F.Received(Set_Block_CFG_Command).isEmpty(); }));
    // 255 has all eight filter bits set.
    QCOMPARE(At(F.Received(Set_Block_CFG_Command).first(), CFG_ADR_Filter_b), Byte(255));
    QVERIFY(F.Run_Until([] { return !TConfig_GUI_Fixture::Message(Form_SCN).isEmpty(); }));
    QCOMPARE(TConfig_GUI_Fixture::Message(Form_SCN), QString("The device kept the configuration."));
    // The live boxes show the filters the device holds.
    for (int k = 1; k <= Max_CAN_Num; ++k)
        QVERIFY(OBD_Scan[k].Filter->isChecked());
    QVERIFY(Form_SCN->CheckBox_Mode_Filters->isChecked());
}

void Test_GUI_Scanning::set_keeps_what_the_user_did_not_change() {
    // A device whose values the boxes cannot show exactly: pauses in tenths and past the
    // boxes' range, a speed limit kept while it is off. Cruise factors with cruise control
    // off are not applied by the device: shown and sent as the neutral 1.00.
    QVERIFY(F.Start({}, "AB123"));
    // The values are put straight into the device, past the program, so the window learns of them
    // only through Get below. Indices count from the start of the block.
    QByteArray block = F.Device->Config_Block();
    block[3] = 25;        // start pause 2.5 s
    block[4] = 0;         // transmit pause 0 ms
    block[5] = char(255); // scanning pause 25.5 s
    block[66] = 64;       // cruise factors 0.50 and 1.50
    block[67] = char(192);
    block[69] = 120; // the speed limit, off
    F.Device->Set_Config_Block(block);
    Open();
    QTest::mouseClick(Form_SCN->Button_Get_Config, Qt::LeftButton);
    // The default here is 1, so 25 is the sign that the new block has arrived. The device holds
    // 255, which is 25.5 s.
    QVERIFY(F.Run_Until([] { return Form_SCN->NumberBox_TMR_Scanning->value() == 25; }));
    QCOMPARE(Form_SCN->NumberBox_CLV_Cruise_On->value(), 1.0);
    QVERIFY(!Form_SCN->CheckBox_Speed_Limit->isChecked());
    QVERIFY(!Form_SCN->CheckBox_CLV_Cruise->isChecked());

    // Sets without a single edit. The pauses must go back as the raw bytes 25, 0 and 255; worked
    // out from the box, the last would be 25 * 10 = 250.
    QTest::mouseClick(Form_SCN->Button_Set_Config, Qt::LeftButton);
    QVERIFY(F.Run_Until([] { return !TConfig_GUI_Fixture::Message(Form_SCN).isEmpty(); }));
    QCOMPARE(TConfig_GUI_Fixture::Message(Form_SCN), QString("The device kept the configuration."));
    // 128 stands for the factor 1.00. These two bytes are the only ones in which the device's
    // block may differ from what the test put there.
    block[66] = char(128);
    block[67] = char(128);
    QCOMPARE(F.Device->Config_Block().toHex(' '), block.toHex(' '));
    QCOMPARE(Form_SCN->NumberBox_Speed_Limit->value(), 120);
    QCOMPARE(Form_SCN->NumberBox_CLV_Cruise_Off->value(), 1.0);

    // What the user changes is sent, with the function off too.
    Form_SCN->NumberBox_TMR_Start->setValue(4);
    Form_SCN->NumberBox_Speed_Limit->setValue(90);
    // A user could not do this, as the box is disabled, but setValue still works. 0.75 would be
    // sent as 96, so the 128 found below shows that it was ignored.
    Form_SCN->NumberBox_CLV_Cruise_On->setValue(0.75);
    QTest::mouseClick(Form_SCN->Button_Set_Config, Qt::LeftButton);
    QVERIFY(F.Run_Until([this] { return F.Device->Config_Block().at(69) == 90; }));
    QCOMPARE(F.Device->Config_Block().at(3), char(40));
    // Not applied with cruise control off: sent neutral, and the box cannot be changed then.
    QCOMPARE(F.Device->Config_Block().at(66), char(128));
    QVERIFY(!Form_SCN->NumberBox_CLV_Cruise_On->isEnabled());
    QCOMPARE(F.Device->Config_Block().at(64), char(0)); // both functions still off
}

// Follows a write that finds no device: it is announced as waiting, takes in later edits and goes
// out when the device answers again.
void Test_GUI_Scanning::a_write_waits_for_a_device_that_does_not_answer() {
    QVERIFY(F.Start({}, "AB123"));
    Open();
    TForm_SCN* w = Form_SCN;
    F.Device->Settings().Silent = true;
    w->NumberBox_TMR_Start->setValue(4);
    QTest::mouseClick(w->Button_Set_Config, Qt::LeftButton);
    // The program notices the silence only after some time on the clock, so the loss of the
    // connection is awaited.
    QVERIFY(F.Run_Until([] { return !KV.Device_Connect; }));
    QCOMPARE(TConfig_GUI_Fixture::Message(w),
             QString("The device does not answer. The configuration will be sent when it "
                     "answers again."));

    // Asked again without a device: said at once, and the newer edits go out.
    w->NumberBox_TMR_Scanning->setValue(3);
    QTest::mouseClick(w->Button_Set_Config, Qt::LeftButton);
    QCOMPARE(TConfig_GUI_Fixture::Message(w),
             QString("The device is not connected. The configuration will be sent when it "
                     "answers."));

    // The device answers again: the user's configuration is written over the device's and
    // confirmed, and the window never shows the device's old one meanwhile.
    F.Device->Settings().Silent = false;
    bool old_shown = false;
    QVERIFY(F.Run_Until([w, &old_shown] {
        // Looked at inside the condition, while the clock runs. A check made only at the end would
        // miss the device's old 2 s appearing for a moment before the write.
        old_shown = old_shown || w->NumberBox_TMR_Start->value() != 4;
        return TConfig_GUI_Fixture::Message(w).startsWith("The device kept");
    }));
    QVERIFY(!old_shown);
    QCOMPARE(F.Device->Config_Block().at(3), char(40));
    // The second edit, 3 s, was made while the device was gone. Finding 30 here shows that the
    // waiting write carried the newer edits and not only those of the first click.
    QCOMPARE(F.Device->Config_Block().at(5), char(30));
    QCOMPARE(w->NumberBox_TMR_Start->value(), 4);
    QCOMPARE(w->NumberBox_TMR_Scanning->value(), 3);
}

void Test_GUI_Scanning::a_set_before_the_last_one_is_read_back_goes_out_too() {
    QVERIFY(F.Start({}, "AB123"));
    Open();
    TForm_SCN* w = Form_SCN;
    w->NumberBox_TMR_Start->setValue(4);
    F.Device->Clear_Received();
    QTest::mouseClick(w->Button_Set_Config, Qt::LeftButton);
    // Stops as soon as the device has the first frame, before the window confirms it. The second
    // Set then falls between the write and its reading back.
    QVERIFY(F.Run_Until([this] { return !F.Received(Set_Block_CFG_Command).isEmpty(); }));
    w->NumberBox_TMR_Start->setValue(5);
    QTest::mouseClick(w->Button_Set_Config, Qt::LeftButton);
    // Counts both frames: the second must neither be lost nor merged into the first.
    QVERIFY(F.Run_Until([this] { return F.Received(Set_Block_CFG_Command).size() == 2; }));
    QVERIFY(F.Settle());
    QCOMPARE(F.Device->Config_Block().at(3), char(50));
    QCOMPARE(w->NumberBox_TMR_Start->value(), 5);
    QCOMPARE(TConfig_GUI_Fixture::Message(w), QString("The device kept the configuration."));
}

void Test_GUI_Scanning::a_file_loaded_without_a_device_is_kept_and_sent_later() {
    QVERIFY(F.Start({}, "AB123"));
    F.Device->Settings().Silent = true;
    // The loss has to be noticed before the file is loaded, as this test is about loading with no
    // device connected from the start.
    QVERIFY(F.Run_Until([] { return !KV.Device_Connect; }));
    Open();
    // The internal bus with the Honda protocol and modes of its own, unlike its preset.
    const QString path = QDir(KV.Config_File_Path).filePath("HN1.cfg");
    Test_Write_File(path, "[CFG]\r\nMode=11\r\nStart=30\r\n"
                          "[CMD1]\r\nCmd=33623296\r\nIdx=1\r\nByte=4\r\n");
    CFG.Protocol = CAN_ISO15765_Number; // chosen before; a file does not keep the protocol
    // Loading succeeds without a device; only the sending is put off.
    QVERIFY(Form_SCN->Load_Config_File(path));
    QCOMPARE(TConfig_GUI_Fixture::Message(Form_SCN),
             QString("The device is not connected. The configuration will be sent when it "
                     "answers."));
    QCOMPARE(Form_SCN->ComboBox_Protocol->currentText(), QString("Honda ISO 15765-4 CAN"));
    QVERIFY(Form_SCN->CheckBox_Mode_Connect->isChecked());
    QVERIFY(!Form_SCN->CheckBox_Mode_Scan->isChecked());
    // Start=30 in the file is 3 s.
    QCOMPARE(Form_SCN->NumberBox_TMR_Start->value(), 3);

    // Closed and opened again, the window still shows the file.
    Form_SCN->close();
    Open();
    QVERIFY(Form_SCN->CheckBox_Mode_Connect->isChecked());

    F.Device->Settings().Silent = false;
    QVERIFY(F.Run_Until(
        [] { return TConfig_GUI_Fixture::Message(Form_SCN).startsWith("The device kept"); }));
    // The device still held the AB123 configuration when it came back. Its mode byte and number
    // must now be those of the file, with HN1 taken from the file's name and ended by 0xFF.
    QCOMPARE(Byte(F.Device->Config_Block().at(0)),
             Byte(CFG_Mode_Bus | CFG_Mode_Format | CFG_Mode_Connect | CFG_Mode_Number));
    QCOMPARE(F.Device->Config_Block().mid(46, 4), QByteArray("HN1\xFF"));
}

void Test_GUI_Scanning::indices_past_the_table_are_found_by_their_code_data() {
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a code of the table") << 0x02010D00u << "02010D00 Vehicle speed";
    QTest::newRow("a code the table lacks") << 0x00001234u << "00001234 Noname";
}

void Test_GUI_Scanning::indices_past_the_table_are_found_by_their_code() {
    QFETCH(quint32, code);
    QFETCH(QString, shown);
    QVERIFY(F.Start({}, "AB123"));
    // Changes the program's record directly, after Start has connected and before the window is
    // filled from it. Code and index disagree on purpose: the index leads nowhere, so only the
    // code can identify the command.
    CFG.Cmd_Code[1] = code;
    CFG.Cmd_Byte[1] = 4;
    CFG.Cmd_Idx[1] = 120; // past the 33 commands of the table
    Open();
    QCOMPARE(Form_SCN->ComboBox_Command_1->currentText(), shown);
    // Slot 2 was left alone and must still show its own command.
    QCOMPARE(Form_SCN->ComboBox_Command_2->currentText().left(8), QString("02010C00"));
    F.Device->Clear_Received();
    QTest::mouseClick(Form_SCN->Button_Set_Config, Qt::LeftButton);
    QVERIFY(F.Run_Until([this] { return !F.Received(Set_Block_CFG_Command).isEmpty(); }));
    const QByteArray frame = F.Received(Set_Block_CFG_Command).first();
    QByteArray expected(4, '\0');
    // Lays the code out in four bytes as it is in the frame: 0x00001234 becomes 00 00 34 12. A
    // code missing from the table must be sent unchanged, not replaced by an entry of the table.
    Put_Code(expected, 1, code);
    QCOMPARE(frame.mid(8, 4).toHex(), expected.toHex());
    QCOMPARE(At(frame, CFG_Cmd_Byte_1_b), Byte(4));
}

// Without a number there is no name for the file, so Set opens the vehicle window with a request
// for one instead of writing to the device.
void Test_GUI_Scanning::set_without_a_number_asks_the_vehicle_window_for_one() {
    QVERIFY(F.Start({}));
    Open();
    F.Device->Clear_Received();
    QTest::mouseClick(Form_SCN->Button_Set_Config, Qt::LeftButton);
    QVERIFY(Form_CAR->isVisible());
    QCOMPARE(TConfig_GUI_Fixture::Message(Form_CAR),
             QString("Enter file name or car number up to 16 characters"));
    // The vehicle window's own Set stays disabled too while the number is missing.
    QVERIFY(!Form_CAR->Button_Set_Config->isEnabled());
    QVERIFY(F.Settle());
    QVERIFY(F.Received(Set_Block_CFG_Command).isEmpty());
}

// Creates the application object the windows need and runs the private slots as tests. The moc
// file is included below because a class with Q_OBJECT defined in a .cpp file needs its generated
// code in the same unit.
QTEST_MAIN(Test_GUI_Scanning)
#include "tst_gui_scanning.moc"
