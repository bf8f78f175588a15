// A listen session against the simulated device: the capture holds every frame the device
// sent, in order, in the candump log format.

#include "link/Link_Fixture.h"
#include "link/Kv_Session.h"

#include <QRegularExpression>
#include <QtTest>

class Test_Capture : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { F.Done(); }
    void capture_holds_what_the_device_sent_data();
    void capture_holds_what_the_device_sent();

private:
    // The flag and the queued command bit must agree. Queuing only asks for the switch, so callers
    // wait with Run_Until until the capture shows its effect.
    void Switch_Listen(bool in_On) {
        KV.CAN_Listen_Mode = in_On;
        Session_Queue_Bit(in_On ? Bit_CMD_Listen_On : Bit_CMD_Listen_Off);
    }
    TLink_Fixture F;
};

void Test_Capture::capture_holds_what_the_device_sent_data() {
    QTest::addColumn<bool>("j1939");
    QTest::addColumn<bool>("format_29");
    QTest::addColumn<int>("digits");
    QTest::newRow("29-bit J1939") << true << true << 8;
    QTest::newRow("11-bit OBD") << false << false << 3;
    // The configured format decides, not the size of the identifier.
    QTest::newRow("11-bit identifiers, 29-bit format") << false << true << 8;
}

void Test_Capture::capture_holds_what_the_device_sent() {
    QFETCH(bool, j1939);
    QFETCH(bool, format_29);
    QFETCH(int, digits);
    Sim_Settings settings;
    settings.J1939 = j1939;
    F.Reset(settings);
    QByteArray block = F.Device->Config_Block();
    // Only the format flag changes and the other bits of the first byte stay. This comes before
    // the connection, so the session meets the device with that format.
    block[0] =
        static_cast<char>(format_29 ? block[0] | CFG_Mode_Format : block[0] & ~CFG_Mode_Format);
    F.Device->Set_Config_Block(block);
    F.View.SCN_Open = true;
    QVERIFY(F.Connect_And_Poll());

    Switch_Listen(true);
    QVERIFY(F.Run_Until([] { return LSN_Capture.Frames >= 60; }, 20000));
    // The path is copied while listening, because the wait below ends only when LSN_Capture.Path
    // has become empty.
    const QString path = LSN_Capture.Path;
    Switch_Listen(false);
    QVERIFY(F.Run_Until([] { return LSN_Capture.Path.isEmpty(); }, 5000));
    // The replay needs the full list of requests, so their number must stay within what the device
    // keeps.
    QVERIFY(F.Device->Requests_Received() <= Sim_Received_Keep);

    // The same requests to a device of the same kind give the frames it sent.
    TSim_Device replay(settings);
    QStringList expected;
    for (const QByteArray& request : F.Device->Received_Frames()) {
        // Requests of other kinds are replayed too, although their answers are skipped, so that
        // the second device goes through the same sequence as the first.
        const QByteArray answer = replay.Receive(request);
        if (static_cast<Byte>(request.at(1)) != get_Block_LSN_Command) continue;
        const QByteArray payload = answer.mid(2, answer.size() - 3);
        for (int at = 0; at + CAN_Record_Size <= payload.size(); at += CAN_Record_Size) {
            const auto b = [&](int k) { return std::uint32_t(Byte(payload[at + k])); };
            // The identifier is two 16-bit words, high word first, each with its low byte first:
            // F0 0C 00 04 gives 0CF00400.
            const std::uint32_t id = b(1) << 24 | b(0) << 16 | b(3) << 8 | b(2);
            expected << QStringLiteral("can0 %1#%2")
                            .arg(QString::number(id, 16).toUpper().rightJustified(digits, u'0'),
                                 QString::fromLatin1(payload.mid(at + 4, 8).toHex().toUpper()));
        }
    }

    const QStringList lines =
        QString::fromLatin1(Test_Read_File(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Equal sizes first, as the loop below indexes expected with the line number.
    QCOMPARE(lines.size(), expected.size());
    const QRegularExpression format(
        QStringLiteral(R"(^\((\d+)\.(\d{6})\) can0 ([0-9A-F]{3}|[0-9A-F]{8})#([0-9A-F]{2}){8}$)"));
    qint64 last_us = 0;
    for (int k = 0; k < lines.size(); ++k) {
        const QRegularExpressionMatch match = format.match(lines[k]);
        QVERIFY2(match.hasMatch(), qPrintable(lines[k]));
        // The text from the first space on is compared, since the replay cannot tell the time
        // stamps.
        QCOMPARE(lines[k].section(QLatin1Char(' '), 1), expected[k]);
        const qint64 us = match.captured(1).toLongLong() * 1000000 + match.captured(2).toLongLong();
        // Frames may share a time stamp, but time must not run backwards.
        QVERIFY(us >= last_us);
        last_us = us;
    }
}

QTEST_GUILESS_MAIN(Test_Capture)
#include "tst_capture.moc"
