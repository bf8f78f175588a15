// The command editor and listening as a user meets them: the whole program against the
// simulated device, on a manual clock.

#include "config/Config_GUI_Fixture.h"

#include "commands/Kv_CAN_Command.h"
#include "ui/commands/Kv_Add_Cmd.h"
#include "ui/commands/Kv_CAN.h"
#include "ui/commands/Kv_LSN.h"
#include "ui/widgets/Unit_Objects.h"
#include "util/IniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>

namespace {

constexpr std::uint32_t Unknown_Code = 0x0201FE00;

// A slot's code in the device's configuration block, as the device stores it.
void Put_Slot_Code(QByteArray& io_Block, int in_Slot, std::uint32_t in_Code) {
    const int at = 6 + 4 * (in_Slot - 1);
    io_Block[at] = static_cast<char>(in_Code >> 16);
    io_Block[at + 1] = static_cast<char>(in_Code >> 24);
    io_Block[at + 2] = static_cast<char>(in_Code);
    io_Block[at + 3] = static_cast<char>(in_Code >> 8);
}

std::uint32_t Slot_Code(const QByteArray& in_Block, int in_Slot) {
    const int at = 6 + 4 * (in_Slot - 1);
    const auto b = [&](int i) {
        return static_cast<std::uint32_t>(static_cast<Byte>(in_Block[i]));
    };
    return b(at + 1) << 24 | b(at) << 16 | b(at + 3) << 8 | b(at + 2);
}

// Lines of every listen data file of the command folder.
qint64 Recorded_Lines() {
    qint64 lines = 0;
    QDirIterator files(KV.CMD_File_Path, {"*.cmd"}, QDir::Files);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        if (file.fileName() != QFileInfo(KV.LOG_File_Path).fileName())
            lines += file.size() / LSN_Line_Size;
    }
    return lines;
}

// The identifiers of the listen index file, and those of the data files beside it.
QStringList Index_IDs() {
    const TIniFile index(KV.LOG_File_Path);
    QStringList ids;
    for (int n = 1; n <= index.ReadInteger("ID", "Cnt", 0); ++n)
        ids << index.ReadString("ID", QString::number(n), "");
    ids.sort();
    return ids;
}
QStringList Data_File_IDs() {
    QStringList ids;
    for (const QString& name : QDir(KV.CMD_File_Path).entryList({"????????.cmd"}, QDir::Files))
        if (name != QFileInfo(KV.LOG_File_Path).fileName()) ids << name.left(8);
    return ids;
}

} // namespace

class Test_GUI_Command_Scenarios : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { F.Stop(); }
    void add_new_leaves_every_slot_on_its_command();
    void j1939_device_slots_show_named_values();
    void listening_records_every_frame_with_the_scanning_window_closed();
    void a_listen_file_that_cannot_be_written_is_told_and_ends_listening();
    void every_identifier_recorded_is_indexed_however_listening_ends_data();
    void every_identifier_recorded_is_indexed_however_listening_ends();

private:
    void Open_Scanning() {
        if (!Form_SCN->isVisible()) Form_GEN->Button_Config->click();
        QVERIFY(Form_SCN->isVisible());
    }
    // A J1939 device on the internal bus, listening at the user's "Launch Listen".
    void Start_Listening() {
        Sim_Settings settings;
        settings.J1939 = true;
        QVERIFY(F.Start(settings, "AB123"));
        QVERIFY(F.Run_Until([] { return KV.BUS_Connect && CFG.Bus; }));
        Open_Scanning();
        QTest::mouseClick(Form_SCN->Button_Start_Listen, Qt::LeftButton);
        QVERIFY(F.Run_Until([this] { return F.Device->Listen_Mode(); }));
    }
    TConfig_GUI_Fixture F;
};

void Test_GUI_Command_Scenarios::add_new_leaves_every_slot_on_its_command() {
    QVERIFY(F.Start({}, "AB123"));
    // Slot 2 of the device holds a code the command file does not know.
    QByteArray block = F.Device->Config_Block();
    Put_Slot_Code(block, 2, Unknown_Code);
    F.Device->Set_Config_Block(block);
    Open_Scanning();
    QTest::mouseClick(Form_SCN->Button_Get_Config, Qt::LeftButton);
    QVERIFY(F.Run_Until([] { return CFG.Cmd_Code[2] == Unknown_Code; }));
    QVERIFY(F.Settle());
    const int file_cnt = TIniFile(CMD_Get_File_Path()).ReadInteger("CMD", "Cnt", 0);
    const int noname = CFG.Cmd_Idx[2];
    QCOMPARE(noname, file_cnt + 1);
    // Opening the window again reads the command file again: the slot keeps its entry.
    Form_SCN->close();
    Open_Scanning();
    QCOMPARE(Form_SCN->ComboBox_Command_2->currentIndex(), noname);
    QCOMPARE(Form_SCN->ComboBox_Command_2->currentText(), QString("0201FE00 Noname"));
    // The user's own pick for slot 1, not sent yet.
    Form_SCN->ComboBox_Command_1->setCurrentIndex(3);
    const QString pick = Form_SCN->ComboBox_Command_1->currentText();

    QTest::mouseClick(Form_SCN->Button_Add_Cmd, Qt::LeftButton);
    QVERIFY(Form_CMD->isVisible());
    QTest::mouseClick(Form_CMD->Button_New, Qt::LeftButton);
    QTest::keyClicks(Form_CMD->Edit_Name, "Oil temperature");
    Form_CMD->Edit_Code->clear();
    QTest::keyClicks(Form_CMD->Edit_Code, "02015C00");
    Form_CMD->Edit_Math->setText("(A-40)");
    QTest::mouseClick(Form_CMD->Button_Add, Qt::LeftButton);

    // The new entry comes after the one slot 2 holds; the file gets only the user's entry.
    QCOMPARE(int(CMD.Cnt), noname + 1);
    QCOMPARE(CMD.Name[noname + 1], QString("Oil temperature"));
    QCOMPARE(CFG.Cmd_Idx[2], std::uint8_t(noname));
    QCOMPARE(CMD.Code[noname], Unknown_Code);
    const TIniFile file(CMD_Get_File_Path());
    QCOMPARE(file.ReadInteger("CMD", "Cnt", 0), file_cnt + 1);
    QCOMPARE(file.ReadString(QString("CMD %1").arg(noname), "Name", {}),
             QString("Oil temperature"));
    QVERIFY(!file.SectionExists(QString("CMD %1").arg(noname + 1)));
    // Both lists offer the new entry and stay on their slot's choice.
    QCOMPARE(Form_SCN->ComboBox_Command_2->count(), noname + 2);
    QCOMPARE(Form_SCN->ComboBox_Command_1->currentText(), pick);
    QCOMPARE(Form_SCN->ComboBox_Command_2->currentText(), QString("0201FE00 Noname"));

    // "Set" sends slot 2 as the device had it, slot 1 as the user picked it.
    QTest::mouseClick(Form_SCN->Button_Set_Config, Qt::LeftButton);
    QVERIFY(F.Run_Until([this] { return !F.Received(Set_Block_CFG_Command).isEmpty(); }));
    QVERIFY(F.Settle());
    QCOMPARE(Slot_Code(F.Device->Config_Block(), 2), Unknown_Code);
    QCOMPARE(Slot_Code(F.Device->Config_Block(), 1), CMD.Code[3]);
    // The read-back loads the changed file: every entry keeps its number in the run.
    QCOMPARE(CFG.Cmd_Idx[2], std::uint8_t(noname));
    QCOMPARE(CMD.Name[noname], QString("Noname"));
    QCOMPARE(CMD.Name[noname + 1], QString("Oil temperature"));
    QCOMPARE(Form_SCN->ComboBox_Command_2->currentText(), QString("0201FE00 Noname"));
}

// Out of the box the J1939 device's slots are entries of the shipped table, with values.
void Test_GUI_Command_Scenarios::j1939_device_slots_show_named_values() {
    Sim_Settings settings;
    settings.J1939 = true;
    QVERIFY(F.Start(settings));
    QVERIFY(F.Run_Until([] { return KV.BUS_Connect && CFG.Bus; }));
    QVERIFY(F.Settle());
    const QStringList shown = {"Wheel-based vehicle speed, km/h", "Engine speed, rpm"};
    for (int k = 1; k <= 2; ++k) {
        const int entry = CFG.Cmd_Idx[k];
        QVERIFY(entry >= 1 && entry <= TIniFile(CMD_Get_File_Path()).ReadInteger("CMD", "Cnt", 0));
        QCOMPARE(OBD_Scan[k].Group->title(), shown[k - 1]);
        bool number = false;
        OBD_Scan[k].Data->text().toDouble(&number);
        QVERIFY2(number, qPrintable(OBD_Scan[k].Data->text()));
    }
}

void Test_GUI_Command_Scenarios::listening_records_every_frame_with_the_scanning_window_closed() {
    Start_Listening();
    Form_SCN->close();
    LSN_Show();
    QVERIFY(Form_LSN->Switch_LSN_Timer->isChecked());
    QVERIFY(F.Run_Until([] { return LSN_Capture.Frames >= 40; }));
    QCOMPARE(Recorded_Lines(), LSN_Capture.Frames);
    // The capture writes each frame in the configured format.
    const QList<QByteArray> capture = Test_Read_File(LSN_Capture.Path).trimmed().split('\n');
    QCOMPARE(capture.size(), LSN_Capture.Frames);
    const QByteArray id = capture.first().split(' ').at(2).split('#').first();
    QCOMPARE(id.size(), CFG.Format ? 8 : 3);

    // The listen window's refresh shows them.
    QVERIFY(F.Run_Until([] { return Form_LSN->ListBox_LSN->count() == 5; }));

    // Stop Listen ends the session: nothing more is recorded.
    Open_Scanning();
    QTest::mouseClick(Form_SCN->Button_Stop_Listen, Qt::LeftButton);
    QVERIFY(F.Run_Until([this] { return !F.Device->Listen_Mode(); }));
    QVERIFY(F.Settle());
    const qint64 recorded = Recorded_Lines();
    QVERIFY(F.Settle());
    QCOMPARE(Recorded_Lines(), recorded);
    QCOMPARE(LSN_Capture.Frames, qint64(0));

    // The link lost while listening: the listen window's timer goes off with it.
    QTest::mouseClick(Form_SCN->Button_Start_Listen, Qt::LeftButton);
    QVERIFY(F.Run_Until([this] { return F.Device->Listen_Mode(); }));
    Form_LSN->close();
    LSN_Show();
    QVERIFY(Timers.Timer_LSN->Enabled());
    F.Device->Settings().Silent = true;
    QVERIFY(F.Run_Until([] { return !KV.Device_Connect; }));
    QVERIFY(F.Run_Until([] { return !Timers.Timer_LSN->Enabled(); }, 3000));
    QVERIFY(!Form_LSN->Switch_LSN_Timer->isChecked());
    // The device answers again and listens still: the open window follows it again.
    F.Device->Settings().Silent = false;
    QVERIFY(F.Run_Until([] { return KV.Device_Connect; }));
    QVERIFY(Timers.Timer_LSN->Enabled());
    QVERIFY(Form_LSN->Switch_LSN_Timer->isEnabled());
    QVERIFY(Form_LSN->Switch_LSN_Timer->isChecked());
}

void Test_GUI_Command_Scenarios::a_listen_file_that_cannot_be_written_is_told_and_ends_listening() {
    Start_Listening();
    Form_SCN->close();
    QVERIFY(F.Run_Until([] { return LSN_Capture.Frames > 0; }));
    // The command folder becomes a plain file.
    const QString folder = KV.CMD_File_Path;
    QDir(folder).removeRecursively();
    Test_Write_File(QDir::cleanPath(folder), "x");
    // Told in the main window, the scanning window being closed.
    QVERIFY(F.Run_Until([folder] {
        return TConfig_GUI_Fixture::Message(Form_GEN).startsWith("Could not save " +
                                                                 QDir::toNativeSeparators(folder));
    }));
    QVERIFY(!KV.CAN_Listen_Mode);
    QVERIFY(F.Run_Until([this] { return !F.Device->Listen_Mode(); }));
}

void Test_GUI_Command_Scenarios::
    every_identifier_recorded_is_indexed_however_listening_ends_data() {
    QTest::addColumn<QString>("end");
    QTest::newRow("Stop Listen") << "stop";
    QTest::newRow("link lost") << "lost";
    QTest::newRow("program closed") << "close";
}

void Test_GUI_Command_Scenarios::every_identifier_recorded_is_indexed_however_listening_ends() {
    QFETCH(QString, end);
    Start_Listening();
    // Every identifier of the device heard, the index file a batch behind.
    QVERIFY(F.Run_Until([] { return LSN_Index.IDs.size() == 5 && LSN_Index.Dirty; }));
    QVERIFY(Index_IDs().size() < 5);
    if (end == "stop") {
        QTest::mouseClick(Form_SCN->Button_Stop_Listen, Qt::LeftButton);
        QVERIFY(F.Run_Until([this] { return !F.Device->Listen_Mode(); }));
        QVERIFY(F.Settle());
    } else if (end == "lost") {
        F.Device->Settings().Silent = true;
        QVERIFY(F.Run_Until([] { return !KV.Device_Connect; }));
    } else {
        Form_GEN->close();
        QVERIFY(F.Run_Until([] { return !Form_GEN->isVisible(); }));
    }
    QCOMPARE(Data_File_IDs().size(), 5);
    QCOMPARE(Index_IDs(), Data_File_IDs());
}

QTEST_MAIN(Test_GUI_Command_Scenarios)
#include "tst_gui_command_scenarios.moc"
