// Firmware transfer against the simulated device, through the sequencer and the frame
// layer, on virtual time: the loader connection, the blocks on the wire, progress,
// completion and the return to the device, lost blocks, a lost link, a released connect
// button, a file that changes after its check, and a transfer cut off that starts again on its
// own device only, or after the user's yes on another.

#include "Loader_Test_View.h"
#include "app/Kv_Paths.h"
#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "commands/Scan_Types.h"
#include "common/Test_Common.h"
#include "common/Test_View.h"
#include "config/Kv_CFG.h"
#include "config/Kv_SCN_Command.h"
#include "link/Kv_ECU.h"
#include "link/Kv_SCR.h"
#include "link/Kv_SCR_Answer.h"
#include "link/Unit_ComPort.h"
#include "loader/Kv_LDR.h"
#include "loader/Kv_LDR_Writer.h"
#include "sim/Sim_ComPort.h"
#include "util/Unit_Timers.h"

#include <QFile>
#include <QtTest>
#include <map>

namespace {

QByteArray Bytes(std::initializer_list<int> in_Values) {
    QByteArray out;
    for (int v : in_Values)
        out.append(static_cast<char>(v));
    return out;
}

QByteArray With_Sum(QByteArray in_Frame) {
    unsigned sum = 0;
    for (const char c : in_Frame)
        sum += static_cast<Byte>(c);
    in_Frame.append(static_cast<char>(sum & 0xFF));
    return in_Frame;
}

Byte Command(const QByteArray& in_Frame) {
    return static_cast<Byte>(in_Frame.at(1));
}

// What the file says must go over the wire, worked out from the file's bytes and the
// lengths of its blocks: per block its announce and data frame, and the progress values
// (after the header byte, after the rest of the block).
struct Expected_Transfer {
    QList<QByteArray> Frames;
    QList<int> Progress{1};
};

Expected_Transfer Expected(const QByteArray& in_File,
                           const std::vector<LDR_Writer_Block>& in_Blocks) {
    Expected_Transfer out;
    int offset = 1;
    for (const LDR_Writer_Block& block : in_Blocks) {
        const int n = static_cast<int>(block.Body.size());
        const bool data = block.Type == HEX_Data_Type;
        const int length = n + (data ? 4 : 3);
        out.Frames << With_Sum(Bytes({0xFC, 0x83, 0x03 | block.Type, length}));
        QByteArray frame = Bytes({0xFC, 0x86});
        if (data)
            frame += in_File.mid(offset + 2, n) + in_File.mid(offset + 1, 1); // body, then K
        else
            frame += in_File.mid(offset + 1, n); // check byte not sent
        out.Frames << With_Sum(frame);
        out.Progress << offset + 1 << offset + n + 2;
        offset += n + 2;
    }
    return out;
}

QList<Sim_Loader_Block> Device_Blocks(const std::vector<LDR_Writer_Block>& in_Blocks) {
    QList<Sim_Loader_Block> out;
    for (const LDR_Writer_Block& block : in_Blocks)
        out.append({block.Type, block.Body});
    return out;
}

QList<QByteArray> Without_Connects(const QList<QByteArray>& in_Frames) {
    QList<QByteArray> out;
    for (const QByteArray& frame : in_Frames)
        if (Command(frame) != LDR_Connect_Command) out << frame;
    return out;
}

LDR_Writer_Description Program_File(int in_Bytes, quint32 in_Seed) {
    LDR_Writer_Description d;
    d.Info = true;
    d.Name = QStringLiteral("Transfer");
    d.Date = QStringLiteral("2024.06.01");
    d.Version = QStringLiteral("1.20");
    d.Config = {Bytes({0x01, 0x02, 0x03})};
    d.Program = LDR_Writer_Random_Payload(in_Bytes, in_Seed);
    d.EEPROM = LDR_Writer_Random_Payload(40, in_Seed + 1);
    return d;
}

} // namespace

class Test_Transfer : public QObject {
    Q_OBJECT

    std::unique_ptr<TManual_Clock> FClock;
    TTest_View FView;
    TLoader_Test_View FLDR;
    QString FFolder;
    std::shared_ptr<TSim_Device> FDevice;
    // The device behind each port name; "SIM" starts with FDevice.
    std::map<QString, std::shared_ptr<TSim_Device>> FPlugged;
    std::vector<LDR_Writer_Block> FBlocks; // the blocks of the last file written
    QByteArray FFile;

    void Reset(const Sim_Settings& in_Device = {}) {
        Done();
        Test_Reset_Records();
        FView = TTest_View();
        FLDR = TLoader_Test_View();
        FLDR.Link = &FView;
        FView.Install();
        LDR_View.Set(&FLDR);

        FClock = std::make_unique<TManual_Clock>();
        Create_Timers(*FClock);
        ECU_Set_Timers();
        LDR_Install_Steps();

        FFolder = Test_Temp_Folder();
        Set_Application_Paths(FFolder + QStringLiteral("bin"), FFolder + QStringLiteral("docs"));
        Copy_Default_Command_Files();
        CFG_Set_Data(0);

        FDevice = std::make_shared<TSim_Device>(in_Device);
        FPlugged = {{QStringLiteral("SIM"), FDevice}};
        Ports.Extra_Ports = {QStringLiteral("SIM"), QStringLiteral("SIM2")};
        Ports.Enumerate = [] { return QList<Port_Info>(); };
        Ports.Factory = [this](const QString& in_Name) -> std::unique_ptr<TComPort> {
            std::shared_ptr<TSim_Device>& device = FPlugged[in_Name];
            if (!device) {
                Sim_Settings nobody;
                nobody.Silent = true;
                device = std::make_shared<TSim_Device>(nobody);
            }
            return std::make_unique<TSim_ComPort>(*FClock, device, in_Name);
        };
        Settings.ComPort_Name = QStringLiteral("SIM");
    }

    void Done() {
        Ports = {};
        FPlugged.clear();
        Destroy_Timers();
        FClock.reset();
        FView.Uninstall();
        LDR_View.Set(nullptr);
    }

    const TSim_Loader& Loader() const { return FDevice->Loader(); }

    bool Run_Until(const std::function<bool()>& in_Done, std::int64_t in_Max_ms) {
        return FClock->Advance_Until(in_Done, in_Max_ms);
    }

    // The user clicks Button_LDR_Connect.
    void Click_Connect(bool in_Pressed) {
        FView.LDR_Pressed = in_Pressed;
        LDR_Btn_Connect_Push();
    }

    // Start-up, then the loader button: the loader answers.
    bool Start_Loader() {
        Create_Connect();
        Click_Connect(true);
        return Run_Until([] { return KV.Loader_Connect; }, 5000);
    }

    QString Write_File(const std::vector<LDR_Writer_Block>& in_Blocks,
                       const QString& in_Name = QStringLiteral("fw.hex")) {
        FBlocks = in_Blocks;
        FFile = LDR_Write_HEX_Data(0x43, in_Blocks);
        const QString path = FFolder + in_Name;
        Test_Write_File(path, FFile);
        return path;
    }
    QString Write_File(const LDR_Writer_Description& in_Description) {
        return Write_File(LDR_Writer_Blocks(in_Description));
    }

    // The user picks the file from the drop list.
    bool Pick(const QString& in_Path) {
        KV.HEX_FileFullPath = in_Path;
        return LDR_Check_HEX_File_Show().Load_Enabled;
    }

    std::function<bool()> Completed() const {
        return [this] { return FView.ECU_Caption == QLatin1String(LDR_Caption_Completed); };
    }

    // Until the device has left loader mode for a device-mode request.
    bool Back_To_The_Device() {
        return Run_Until(
            [this] {
                const QList<QByteArray>& frames = FDevice->Received_Frames();
                return !Loader().Active() && !frames.isEmpty() &&
                       static_cast<Byte>(frames.last().at(0)) == ECU_Header;
            },
            3000);
    }

    // Loader frames received since frame number in_From.
    QList<QByteArray> Loader_Frames_From(qsizetype in_From) const {
        return Loader().Frames().mid(in_From);
    }

    static bool Only_Connects(const QList<QByteArray>& in_Frames) {
        for (const QByteArray& frame : in_Frames)
            if (Command(frame) != LDR_Connect_Command) return false;
        return true;
    }

private slots:
    void init() { Reset(); }
    void cleanup() { Done(); }

    void idle_connect_requests_until_load_data();
    void idle_connect_requests_until_load();
    void blocks_on_the_wire_data();
    void blocks_on_the_wire();
    void completion_and_return_to_the_device();
    void demonstration_file_goes_through();
    void unanswered_block_is_sent_again();
    void lost_link_restarts_from_the_first_block();
    void release_mid_transfer_data();
    void release_mid_transfer();
    void release_before_the_loader_answers();
    void file_changed_after_its_check_data();
    void file_changed_after_its_check();
    void file_changed_during_the_transfer_is_not_sent();
    void interrupted_transfer_data();
    void interrupted_transfer();
};

void Test_Transfer::idle_connect_requests_until_load_data() {
    QTest::addColumn<int>("version");
    QTest::addColumn<char>("character");
    QTest::addColumn<QString>("header");
    QTest::newRow("1.05") << 105 << 'C' << "Loader C 1.05";
    QTest::newRow("0.07") << 7 << 'C' << "Loader C 0.07";
    QTest::newRow("1.20 D") << 120 << 'D' << "Loader D 1.20";
    QTest::newRow("0.00") << 0 << 'C' << "Loader C 0.00";
    QTest::newRow("2.55") << 255 << 'z' << "Loader z 2.55";
}

void Test_Transfer::idle_connect_requests_until_load() {
    QFETCH(int, version);
    QFETCH(char, character);
    QFETCH(QString, header);
    Sim_Settings device;
    device.Loader.Version = version;
    device.Loader.Character = character;
    Reset(device);
    QVERIFY(Start_Loader());
    QVERIFY(!FLDR.Config_Visible); // Button_Config hides while the button is down
    QCOMPARE(FView.ECU_Caption, header);
    QCOMPARE(LDR.LDR_Header_ECU, header);
    QCOMPARE(FLDR.Connect_Text, QStringLiteral("Disconnect"));
    QVERIFY(FLDR.Select_Enabled);
    QVERIFY(!FLDR.Load_Enabled);
    QVERIFY(!KV.BUS_Connect);

    // Nothing but connect requests, one after each answer.
    FClock->Advance(3000);
    const int idle = static_cast<int>(Loader().Frames().size());
    QVERIFY2(idle >= 30, qPrintable(QString::number(idle)));
    QVERIFY(Only_Connects(Loader().Frames()));
    QCOMPARE(Loader().Frames().first(), With_Sum(Bytes({0xFC, 0x81, 0x81, 0x81})));

    // A checked file enables Load; still only connect requests until it is pressed.
    QVERIFY(Pick(Write_File({{HEX_Config_Type, Bytes({0x11, 0x22}), -1}})));
    QVERIFY(FLDR.Load_Enabled);
    QCOMPARE(FView.ECU_Caption, header + QStringLiteral(" \"File: \""));
    FClock->Advance(1000);
    QVERIFY(Only_Connects(Loader().Frames()));
    const qsizetype before = Loader().Frames().size();
    LDR_Btn_Load_Push();
    QVERIFY(Run_Until([&] { return !Only_Connects(Loader().Frames()); }, 200));
    QCOMPARE(Command(Loader().Frames().last()), LDR_Usart_Command);
    QVERIFY(Loader().Frames().size() - before <= 2); // the connect in flight, then the announce
}

void Test_Transfer::blocks_on_the_wire_data() {
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QList<int>>("sizes");
    const int D = HEX_Data_Type, E = HEX_EEPROM_Type, C = HEX_Config_Type;
    QTest::newRow("one configuration block") << QList<int>{C} << QList<int>{2};
    QTest::newRow("empty configuration block") << QList<int>{C} << QList<int>{0};
    QTest::newRow("configuration of 15") << QList<int>{C} << QList<int>{15};
    QTest::newRow("standard program data") << QList<int>{D} << QList<int>{98};
    QTest::newRow("short program data") << QList<int>{D, D} << QList<int>{2, 9};
    QTest::newRow("longest short program data") << QList<int>{D} << QList<int>{97};
    QTest::newRow("standard EEPROM") << QList<int>{E} << QList<int>{34};
    QTest::newRow("short EEPROM") << QList<int>{E, E} << QList<int>{2, 97};
    QTest::newRow("every kind") << QList<int>{C, D, E, D, C, E} << QList<int>{3, 98, 34, 50, 0, 5};
}

void Test_Transfer::blocks_on_the_wire() {
    QFETCH(QList<int>, types);
    QFETCH(QList<int>, sizes);
    std::vector<LDR_Writer_Block> blocks;
    for (int k = 0; k < types.size(); ++k) {
        QByteArray body = LDR_Writer_Random_Payload(sizes[k], 100u + quint32(k));
        if (types[k] == HEX_EEPROM_Type && body.size() >= 2) body[1] = 0x01; // no info record
        blocks.push_back({static_cast<Byte>(types[k]), body, -1});
    }
    const QString path = Write_File(blocks);
    QVERIFY(Start_Loader());
    QVERIFY(Pick(path));
    const qsizetype start = Loader().Frames().size();
    LDR_Btn_Load_Push();
    QVERIFY(Run_Until(Completed(), 20000));

    const Expected_Transfer expected = Expected(FFile, blocks);
    const QList<QByteArray> frames = Loader_Frames_From(start);
    QCOMPARE(Without_Connects(frames), expected.Frames);
    // Three exchanges per block: connect, announce, data.
    const qsizetype first = frames.indexOf(expected.Frames.first());
    for (qsizetype i = first; i < first + 3 * qsizetype(blocks.size()) - 1; ++i)
        QCOMPARE(Command(frames[i]), Byte((i - first) % 3 == 0   ? LDR_Usart_Command
                                          : (i - first) % 3 == 1 ? LDR_Transmit_Command
                                                                 : LDR_Connect_Command));
    QCOMPARE(FLDR.Bar_Max, int(FFile.size()));
    QCOMPARE(FLDR.Bar_Values, expected.Progress);
    QCOMPARE(Loader().Blocks(), Device_Blocks(blocks));
    QCOMPARE(Loader().Blocks_Rejected(), 0);
}

void Test_Transfer::completion_and_return_to_the_device() {
    // The tag and one configuration block 0xF2 0x11 0x22 0x33.
    const QString path = FFolder + QStringLiteral("small.hex");
    Test_Write_File(path, Bytes({0x43, 0xF2, 0x11, 0x22, 0x33}));
    QVERIFY(Start_Loader());
    QVERIFY(Pick(path));
    LDR_Btn_Load_Push();
    QVERIFY(Run_Until([] { return LDR.LDR_Open_File; }, 500));
    QVERIFY(FLDR.Bar_Visible);
    QVERIFY(!FLDR.Select_Enabled);
    QVERIFY(!FLDR.Load_Enabled);
    QCOMPARE(FView.ECU_Caption, QLatin1String(LDR_Caption_Programming));

    QVERIFY(Run_Until(Completed(), 1000));
    QCOMPARE(Without_Connects(Loader().Frames()),
             (QList<QByteArray>{With_Sum(Bytes({0xFC, 0x83, 0x83, 0x05})),
                                With_Sum(Bytes({0xFC, 0x86, 0x11, 0x22}))}));
    QCOMPARE(FLDR.Bar_Max, 5);
    QCOMPARE(FLDR.Bar_Values, (QList<int>{1, 2, 5}));
    QVERIFY(!FLDR.Bar_Visible);
    QVERIFY(FLDR.Select_Enabled);
    QVERIFY(!FLDR.Load_Enabled); // another transfer needs a new pick and check
    QVERIFY(!LDR.LDR_Bin_File.Is_Open());
    QVERIFY(!LDR.LDR_Programming && !LDR.LDR_Open_File && !LDR.LDR_Rapeat_Flag);

    // The loader keeps being asked for its connection until Timer_LDR lets go.
    const qsizetype done = Loader().Frames().size();
    FClock->Advance(LDR_Timer_Interval - 10);
    QVERIFY(FView.LDR_Pressed);
    QVERIFY(Only_Connects(Loader_Frames_From(done)));
    QVERIFY(Run_Until([this] { return FLDR.Releases == 1; }, 20));
    QCOMPARE(FLDR.Connect_Text, QStringLiteral("Connect"));
    QVERIFY(!FLDR.Select_Enabled);
    QVERIFY(!FLDR.Load_Enabled);
    QVERIFY(FLDR.Config_Visible);
    QVERIFY(!Timers.Timer_LDR->Enabled());

    // Back to the device protocol: the identification request comes next.
    QVERIFY(Back_To_The_Device());
    const QList<QByteArray>& all = FDevice->Received_Frames();
    qsizetype last_loader = -1;
    for (qsizetype i = 0; i < all.size(); ++i)
        if (static_cast<Byte>(all[i].at(0)) == LDR_Header) last_loader = i;
    QVERIFY(last_loader >= 0 && last_loader + 1 < all.size());
    QCOMPARE(all[last_loader + 1], With_Sum(Bytes({0x2C, 0x21, 0x21, 0x21})));
    QVERIFY(!Loader().Active());
    QCOMPARE(Loader().Blocks(), (QList<Sim_Loader_Block>{{HEX_Config_Type, Bytes({0x11, 0x22})}}));
}

// The firmware file the build puts beside the program for trying an update.
void Test_Transfer::demonstration_file_goes_through() {
    const QString path = QCoreApplication::applicationDirPath() + "/Hex/KV-R4 demo 1.21.hex";
    if (!QFile::exists(path)) QSKIP("the demonstration files are not built");
    QVERIFY(Start_Loader());
    QVERIFY(Pick(path));
    LDR_Btn_Load_Push();
    QVERIFY(Run_Until(Completed(), 180000)); // a few minutes at most for a person to wait
    QCOMPARE(Loader().Blocks_Rejected(), 0);
    QCOMPARE(Loader().Info().left(16), QByteArray("KV-R4 demo      "));
}

void Test_Transfer::unanswered_block_is_sent_again() {
    Sim_Settings device;
    device.Loader.Silent_At_Block = 3;
    Reset(device);
    LDR_Writer_Description d;
    d.Program = LDR_Writer_Random_Payload(6 * 96, 7);
    const QString path = Write_File(d);
    QVERIFY(Start_Loader());
    QVERIFY(Pick(path));
    const qsizetype start = Loader().Frames().size();
    LDR_Btn_Load_Push();
    QVERIFY(Run_Until(Completed(), 20000));

    // Block 3's announce and data twice, every other block once, nothing lost on the device.
    const Expected_Transfer expected = Expected(FFile, FBlocks);
    const QList<QByteArray> frames =
        expected.Frames.mid(0, 6) + expected.Frames.mid(4, 2) + expected.Frames.mid(6);
    QCOMPARE(Without_Connects(Loader_Frames_From(start)), frames);
    QCOMPARE(Loader().Blocks_Lost(), 1);
    QCOMPARE(Loader().Blocks(), Device_Blocks(FBlocks));
    QCOMPARE(Loader().Program_Image(), d.Program);

    // The progress steps back by the block and reaches the same value again.
    const QList<int> progress =
        expected.Progress.mid(0, 7) + expected.Progress.mid(4, 3) + expected.Progress.mid(7);
    QCOMPARE(FLDR.Bar_Values, progress);
}

void Test_Transfer::lost_link_restarts_from_the_first_block() {
    Sim_Settings device;
    device.Loader.Lost_At_Block = 8;
    Reset(device);
    const LDR_Writer_Description d = Program_File(2000, 21);
    const QString path = Write_File(d);
    QVERIFY(Start_Loader());
    QVERIFY(Pick(path));
    LDR_Btn_Load_Push();
    QVERIFY(Run_Until([this] { return FView.ECU_Caption == QLatin1String("Disconnect"); }, 20000));
    const qsizetype lost_at = FLDR.Log.size();
    const qsizetype progress_at = FLDR.Bar_Values.size();

    // The device came back in its program: asked about first.
    QVERIFY(Run_Until([this] { return FView.Messages.last().Num == MSG_Num_LDR_Restart; }, 30000));
    LDR_Restart_Yes();
    QVERIFY(Run_Until(Completed(), 30000));
    QCOMPARE(Loader().Restarts(), 1);
    QCOMPARE(Loader().Entries(), 2);
    // The device lost what it had; it ends with the whole file, sent again from the start.
    QCOMPARE(Loader().Blocks(), Device_Blocks(FBlocks));
    QCOMPARE(Loader().Program_Image(), d.Program);
    QCOMPARE(Loader().EEPROM_Image(), d.EEPROM);
    QCOMPARE(Loader().Blocks_Rejected(), 0);
    const Expected_Transfer expected = Expected(FFile, FBlocks);
    // The last start from the first block (the announce that found no loader was one) ran
    // through.
    const QList<int> since_loss = FLDR.Bar_Values.mid(progress_at);
    QCOMPARE(since_loss.mid(since_loss.lastIndexOf(1)), expected.Progress);
    // While the transfer waits to start again, Select stays off.
    const QStringList after_loss = FLDR.Log.mid(lost_at);
    const qsizetype restarted = after_loss.indexOf(QStringLiteral("Bar(1)"));
    QVERIFY(restarted > 0);
    QVERIFY(!after_loss.mid(0, restarted).contains(QStringLiteral("Select(1)")));
    QVERIFY(FLDR.Select_Enabled);
}

void Test_Transfer::release_mid_transfer_data() {
    QTest::addColumn<int>("silent_block");
    QTest::addColumn<int>("release_after"); // the command of the last frame sent
    QTest::addColumn<int>("blocks_taken");
    QTest::newRow("between announce and data") << 0 << int(LDR_Usart_Command) << 2;
    QTest::newRow("after a block's data") << 0 << int(LDR_Transmit_Command) << 3;
    QTest::newRow("while a block goes unanswered") << 3 << int(LDR_Transmit_Command) << 2;
}

void Test_Transfer::release_mid_transfer() {
    QFETCH(int, silent_block);
    QFETCH(int, release_after);
    QFETCH(int, blocks_taken);
    Sim_Settings device;
    device.Loader.Silent_At_Block = silent_block;
    Reset(device);
    const LDR_Writer_Description d = Program_File(1000, 5);
    const QString path = Write_File(d);
    QVERIFY(Start_Loader());
    QVERIFY(Pick(path));
    LDR_Btn_Load_Push();
    // Release as soon as the frame is on its way (blocks 1 and 2 are the info record and
    // the configuration block, block 3 the first program data).
    QVERIFY(Run_Until(
        [&] {
            return !KV.Transmit_Execute && KV.Transmit_Mass[2] == release_after &&
                   Loader().Blocks_Taken() == blocks_taken &&
                   Loader().Blocks_Lost() == (silent_block > 0 ? 1 : 0);
        },
        10000));
    const qsizetype released_at = Loader().Frames().size();
    Click_Connect(false);
    QVERIFY(!LDR.LDR_Bin_File.Is_Open());
    QVERIFY(!LDR.LDR_Programming && !LDR.LDR_Open_File && !LDR.LDR_Rapeat_Flag);
    QCOMPARE(FLDR.Connect_Text, QStringLiteral("Connect"));
    QVERIFY(!FLDR.Select_Enabled && !FLDR.Load_Enabled && !FLDR.Bar_Visible);
    QVERIFY(FLDR.Config_Visible);

    // Back in the device protocol without another block frame.
    QVERIFY(Back_To_The_Device());
    QVERIFY(Only_Connects(Loader_Frames_From(released_at)));
    QCOMPARE(Loader().Blocks_Taken(), blocks_taken);

    // Connecting again: the loader sees connect requests only; the transfer is not resumed.
    const qsizetype again = Loader().Frames().size();
    Click_Connect(true);
    QVERIFY(Run_Until([] { return KV.Loader_Connect; }, 3000));
    FClock->Advance(1000);
    QVERIFY(Only_Connects(Loader_Frames_From(again)));
    QVERIFY(!FLDR.Load_Enabled);

    // A new pick and Load send the whole file from its first block.
    QVERIFY(Pick(path));
    LDR_Btn_Load_Push();
    QVERIFY(Run_Until(Completed(), 30000));
    QCOMPARE(Loader().Entries(), 2);
    QCOMPARE(Loader().Blocks(), Device_Blocks(FBlocks));
    QCOMPARE(Loader().Program_Image(), d.Program);
    QCOMPARE(Loader().Blocks_Rejected(), 0);
    QCOMPARE(FDevice->Bytes_Skipped(), qsizetype(0));
}

void Test_Transfer::release_before_the_loader_answers() {
    Create_Connect();
    Click_Connect(true);
    QVERIFY(
        Run_Until([] { return KV.Transmit_Mass[1] == LDR_Header && !KV.Transmit_Execute; }, 3000));
    Click_Connect(false);
    QVERIFY(Run_Until([] { return KV.Device_Connect && KV.Transmit_Mass[1] == ECU_Header; }, 3000));
    FClock->Advance(500);
    QCOMPARE(FLDR.Connect_Text, QStringLiteral("Connect"));
    QVERIFY(!FLDR.Select_Enabled);
    QVERIFY(FLDR.Config_Visible);
    QVERIFY(!KV.Loader_Connect);
    QVERIFY(FView.ECU_Caption != LDR.LDR_Header_ECU);
}

void Test_Transfer::file_changed_after_its_check_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("caption");
    const QString incompatible = QString::fromLatin1(LDR_Caption_Not_Compatible);
    QTest::newRow("removed before the first block") << "remove" << incompatible;
    QTest::newRow("check byte broken before the first block") << "corrupt" << incompatible;
}

void Test_Transfer::file_changed_after_its_check() {
    QFETCH(QString, change);
    QFETCH(QString, caption);
    const LDR_Writer_Description d = Program_File(40000, 9);
    const QString path = Write_File(d);
    QVERIFY(Start_Loader());
    QVERIFY(Pick(path));

    if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(path));
    } else {
        QByteArray bytes = FFile;
        bytes[bytes.size() - 1] = static_cast<char>(bytes.back() ^ 0x01);
        Test_Write_File(path, bytes);
    }
    LDR_Btn_Load_Push();
    QVERIFY(Run_Until([&] { return FView.ECU_Caption == caption; }, 200000));
    const qsizetype stopped = Loader().Frames().size();

    // Given up cleanly: file closed, the group in the connected state, Load waiting for a
    // new check, and the loader only asked for its connection from then on.
    QVERIFY(!LDR.LDR_Bin_File.Is_Open());
    QVERIFY(!LDR.LDR_Programming && !LDR.LDR_Open_File && !LDR.LDR_Rapeat_Flag);
    QVERIFY(FLDR.Select_Enabled);
    QVERIFY(!FLDR.Load_Enabled);
    QVERIFY(!FLDR.Bar_Visible);
    FClock->Advance(1000);
    QVERIFY(Only_Connects(Loader_Frames_From(stopped)));
    QVERIFY(KV.Loader_Connect);
    QCOMPARE(Loader().Blocks_Rejected(), 0);
    QCOMPARE(Loader().Blocks_Taken(), 0);
}

void Test_Transfer::file_changed_during_the_transfer_is_not_sent() {
    // The file is read whole at Load: cutting it short later cannot mix two images.
    const LDR_Writer_Description d = Program_File(40000, 9);
    const QString path = Write_File(d);
    QVERIFY(Start_Loader());
    QVERIFY(Pick(path));
    LDR_Btn_Load_Push();
    QVERIFY(Run_Until([&] { return Loader().Blocks_Taken() >= 2; }, 5000));
    QVERIFY(QFile::resize(path, FFile.size() - 3000));
    QVERIFY(Run_Until(Completed(), 200000));
    QCOMPARE(Loader().Blocks(), Device_Blocks(FBlocks));
    QCOMPARE(Loader().Program_Image(), d.Program);
    QCOMPARE(Loader().Blocks_Rejected(), 0);
}

void Test_Transfer::interrupted_transfer_data() {
    QTest::addColumn<QString>("cut");    // what breaks the transfer at block 5
    QTest::addColumn<QString>("answer"); // the user's answer to the question, if one comes
    QTest::newRow("same port, the loader still runs") << "loader stays" << QString();
    for (const char* answer : {"Yes", "No"}) {
        QTest::addRow("same port, the device restarted in its program, %s", answer)
            << "restarted" << answer;
        QTest::addRow("another device on the same path, %s", answer) << "same path" << answer;
        QTest::addRow("another port, %s", answer) << "other port" << answer;
        QTest::addRow("another port chosen while it runs, %s", answer) << "port chosen" << answer;
    }
}

void Test_Transfer::interrupted_transfer() {
    QFETCH(QString, cut);
    QFETCH(QString, answer);
    constexpr int cut_block = 5;
    Sim_Settings a;
    // Six data frames lost: the link goes, the loader stays.
    if (cut == QLatin1String("loader stays")) {
        a.Loader.Silent_At_Block = cut_block;
        a.Loader.Silent_Times = 6;
    } else if (cut == QLatin1String("restarted")) {
        a.Loader.Lost_At_Block = cut_block;
    }
    Reset(a);
    auto b = std::make_shared<TSim_Device>(Sim_Settings::Firmware_1_12());
    FPlugged[QStringLiteral("SIM2")] = b;
    const LDR_Writer_Description d = Program_File(2000, 36);
    const QString path = Write_File(d);
    QVERIFY(Start_Loader());
    QVERIFY(Pick(path));
    LDR_Btn_Load_Push();
    QVERIFY(Run_Until([this] { return Loader().Blocks_Taken() == cut_block - 1; }, 20000));
    if (cut == QLatin1String("same path") || cut == QLatin1String("other port"))
        FDevice->Settings().Silent = true;
    if (cut == QLatin1String("same path")) FPlugged[QStringLiteral("SIM")] = b;
    const bool other_port =
        cut == QLatin1String("other port") || cut == QLatin1String("port chosen");
    if (cut != QLatin1String("port chosen")) {
        QVERIFY(
            Run_Until([this] { return FView.ECU_Caption == QLatin1String("Disconnect"); }, 20000));
        const TTest_View::Message interrupted = FView.Messages.last();
        QCOMPARE(interrupted.Num, int(MSG_Num_LDR_Interrupted));
        QCOMPARE(interrupted.Text, QString(LDR_Message_Interrupted).arg("SIM"));
    }
    if (other_port) Form_Port_OnChange(Port_Index(QStringLiteral("SIM2")));

    auto question_shown = [this] {
        return !FView.Messages.isEmpty() && FView.Messages.last().Num == MSG_Num_LDR_Restart;
    };
    if (answer.isEmpty()) { // started again by itself, on the loader it ran on
        QVERIFY(Run_Until(Completed(), 60000));
        QVERIFY(!question_shown());
        QCOMPARE(Loader().Entries(), 1);
        QCOMPARE(Loader().Program_Image(), d.Program);
        QCOMPARE(Loader().EEPROM_Image(), d.EEPROM);
        QCOMPARE(Loader().Blocks().mid(cut_block - 1), Device_Blocks(FBlocks));
        return;
    }

    // The device that answers now runs its program; it is asked about and left as it is.
    TSim_Device& answered = cut == QLatin1String("restarted") ? *FDevice : *b;
    const int entries = answered.Loader().Entries();
    QVERIFY(Run_Until(question_shown, 30000));
    QCOMPARE(FView.Messages.last().Text,
             QString(LDR_Message_Restart).arg("SIM", other_port ? "SIM2" : "SIM"));
    FClock->Advance(5000); // the question waits, the device keeps its program
    QVERIFY(question_shown());
    QVERIFY(KV.Device_Connect && !KV.Loader_Connect);
    // Device B never heard a loader connect or a block (device A's loader counters say the same
    // for it below: a connect request would have entered its loader again).
    for (const QByteArray& frame : b->Received_Frames())
        QVERIFY2(Command(frame) != LDR_Connect_Command && Command(frame) != LDR_Transmit_Command,
                 frame.toHex().constData());
    QVERIFY(!answered.Loader().Active());
    QCOMPARE(answered.Loader().Entries(), entries);
    QVERIFY(answered.Loader().Program_Image().isEmpty());
    QCOMPARE(static_cast<Byte>(answered.Received_Frames().last().at(0)), ECU_Header);
    // Device A, if another answered, keeps what it took before the cut.
    if (&answered != FDevice.get()) QCOMPARE(Loader().Blocks_Taken(), cut_block - 1);

    if (answer == QLatin1String("Yes")) {
        LDR_Restart_Yes();
        QVERIFY(Run_Until(Completed(), 60000));
        QCOMPARE(answered.Loader().Entries(), entries + 1);
        QCOMPARE(answered.Loader().Blocks(), Device_Blocks(FBlocks));
        QCOMPARE(answered.Loader().Program_Image(), d.Program);
        QCOMPARE(answered.Loader().EEPROM_Image(), d.EEPROM);
        if (&answered != FDevice.get()) QCOMPARE(Loader().Blocks_Taken(), cut_block - 1);
        return;
    }
    LDR_Restart_No();
    // As after a release of the connect button; the device goes on in its program.
    QVERIFY(!FView.LDR_Pressed);
    QCOMPARE(FLDR.Connect_Text, QString("Connect"));
    QVERIFY(!FLDR.Select_Enabled && !FLDR.Load_Enabled && !FLDR.Bar_Visible && FLDR.Config_Visible);
    QVERIFY(!LDR.LDR_Programming && !LDR.LDR_Open_File && !LDR.LDR_Rapeat_Flag);
    const int requests = answered.Requests_Received();
    FClock->Advance(5000);
    QVERIFY(answered.Requests_Received() > requests);
    QVERIFY(KV.Device_Connect && !KV.Loader_Connect);
    QVERIFY(!answered.Loader().Active());
    QCOMPARE(answered.Loader().Entries(), entries);
    QVERIFY(answered.Loader().Program_Image().isEmpty());
    QCOMPARE(static_cast<Byte>(answered.Received_Frames().last().at(0)), ECU_Header);
}

QTEST_GUILESS_MAIN(Test_Transfer)
#include "tst_transfer.moc"
