// End to end: a firmware update on the real serial port (QSerialPort at 9600 8N1) against
// kvr4-sim on a pseudo-terminal, in real time. Kept short: one small file, then back to
// the device protocol.

#include "Loader_Test_View.h"
#include "app/Kv_Paths.h"
#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "commands/Scan_Types.h"
#include "common/Test_Common.h"
#include "common/Test_Sim.h"
#include "common/Test_View.h"
#include "config/Kv_CFG.h"
#include "config/Kv_SCN_Command.h"
#include "link/Kv_ECU.h"
#include "link/Kv_SCR.h"
#include "link/Kv_SCR_Answer.h"
#include "link/Unit_ComPort.h"
#include "loader/Kv_LDR.h"
#include "loader/Kv_LDR_Writer.h"
#include "util/Unit_Timers.h"

#include <QProcess>
#include <QtTest>

class Test_Transfer_Pty : public QObject {
    Q_OBJECT

    TQt_Clock FClock;
    QProcess FSim;
    TTest_View FView;
    TLoader_Test_View FLDR;
    QString FFolder;

private slots:
    void initTestCase() {
#ifndef Q_OS_UNIX
        QSKIP("pseudo-terminals are a Unix feature");
#endif
        QString path;
        Test_Start_Sim(FSim, {QStringLiteral("--wire")}, path);
        if (QTest::currentTestFailed()) return;

        Test_Reset_Records();
        FLDR.Link = &FView;
        FView.Install();
        LDR_View.Set(&FLDR);
        Create_Timers(FClock);
        ECU_Set_Timers();
        LDR_Install_Steps();

        FFolder = Test_Temp_Folder();
        Set_Application_Paths(FFolder + QStringLiteral("bin"), FFolder + QStringLiteral("docs"));
        Copy_Default_Command_Files();
        CFG_Set_Data(0);

        Ports = {};
        Ports.Extra_Ports = {path};
        Ports.Enumerate = [] { return QList<Port_Info>(); };
        Settings.ComPort_Name = path;
    }

    void cleanupTestCase() {
        Ports = {};
        Destroy_Timers();
        FView.Uninstall();
        LDR_View.Set(nullptr);
        FSim.terminate();
        FSim.waitForFinished(5000);
    }

    void small_file_is_transferred() {
        LDR_Writer_Description d;
        d.Info = true;
        d.Name = QStringLiteral("E2E");
        d.Date = QStringLiteral("2024.06.01");
        d.Version = QStringLiteral("1.21");
        d.Config = {QByteArray("\x01\x02", 2)};
        d.Program = LDR_Writer_Random_Payload(200, 77);
        d.EEPROM = LDR_Writer_Random_Payload(20, 78);
        const std::vector<LDR_Writer_Block> blocks = LDR_Writer_Blocks(d);
        const QByteArray file = LDR_Write_HEX_Data(0x43, blocks);
        KV.HEX_FileFullPath = FFolder + QStringLiteral("e2e.hex");
        Test_Write_File(KV.HEX_FileFullPath, file);

        // The button is down from the start: the first device answer hands over to the loader.
        FView.LDR_Pressed = true;
        LDR_Btn_Connect_Push();
        Create_Connect();
        QTRY_VERIFY_WITH_TIMEOUT(KV.Loader_Connect, 10000);
        QVERIFY(dynamic_cast<TSerial_ComPort*>(Ports.ComPortKV.get()));
        QCOMPARE(FView.ECU_Caption, QStringLiteral("Loader C 1.05"));

        QVERIFY(LDR_Check_HEX_File_Show().Load_Enabled);
        QCOMPARE(FView.ECU_Caption, QStringLiteral("Loader C 1.05 \"File: E2E 1.21 2024.06.01\""));
        LDR_Btn_Load_Push();
        QTRY_COMPARE_WITH_TIMEOUT(FView.ECU_Caption, QLatin1String(LDR_Caption_Completed), 20000);

        // Every block was taken at its first send: the progress never stepped back.
        QList<int> progress{1};
        int offset = 1;
        for (const LDR_Writer_Block& block : blocks) {
            const int size = static_cast<int>(block.Body.size()) + 2;
            progress << offset + 1 << offset + size;
            offset += size;
        }
        QCOMPARE(FLDR.Bar_Values, progress);
        QCOMPARE(FLDR.Bar_Max, int(file.size()));

        // Timer_LDR lets the button go; the device answers its own protocol again.
        QTRY_VERIFY_WITH_TIMEOUT(!FView.LDR_Pressed, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(FView.ECU_Caption, QStringLiteral("KV-R4 1.20 2021.03.24"), 5000);
        QVERIFY(!KV.Loader_Connect);
        QCOMPARE(FLDR.Connect_Text, QStringLiteral("Connect"));
    }
};

QTEST_GUILESS_MAIN(Test_Transfer_Pty)
#include "tst_transfer_pty.moc"
