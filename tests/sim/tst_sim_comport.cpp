// The simulated device behind the port interface, on virtual time.

#include "Sim_Test_Frames.h"
#include "common/Test_Common.h"
#include "sim/Sim_ComPort.h"

#include <QTest>

namespace {

// Collects what the port delivers, with the virtual time of each chunk.
struct Received {
    QList<QByteArray> Chunks;
    QList<std::int64_t> Times;
    QByteArray All() const {
        QByteArray all;
        for (const QByteArray& c : Chunks)
            all += c;
        return all;
    }
};

void Listen(TSim_ComPort& in_Port, TManual_Clock& in_Clock, Received& out) {
    in_Port.OnRead = [&in_Clock, &out](const QByteArray& in_Bytes) {
        out.Chunks.append(in_Bytes);
        out.Times.append(in_Clock.Now());
    };
}

} // namespace

class tst_Sim_ComPort : public QObject {
    Q_OBJECT

private slots:
    void init() { Test_Reset_Records(); }
    void answers_after_latency_data();
    void answers_after_latency();
    void split_chunks_data();
    void split_chunks();
    void answers_in_order();
    void unplug();
    void device_outlives_port();
    void idle_line_resets_receiver();
};

void tst_Sim_ComPort::answers_after_latency_data() {
    QTest::addColumn<int>("latency");
    QTest::newRow("default") << -1;
    QTest::newRow("0 ms: as soon as possible") << 0;
    QTest::newRow("40 ms") << 40;
}

void tst_Sim_ComPort::answers_after_latency() {
    QFETCH(int, latency);
    TManual_Clock clock;
    TSim_ComPort port(clock, Sim_Settings{}, QStringLiteral("ttySIM"));
    if (latency >= 0) port.Set_Latency(latency);
    const int expected = latency >= 0 ? std::max(1, latency) : 5;
    Received r;
    Listen(port, clock, r);
    QCOMPARE(port.PortName(), QStringLiteral("ttySIM"));

    port.Write(Req(0x21));
    QVERIFY(r.Chunks.isEmpty()); // never inside Write()
    QCOMPARE(port.Bytes_Pending(), 5);
    clock.Advance(expected - 1);
    QVERIFY(r.Chunks.isEmpty());
    clock.Advance(1);
    QCOMPARE(r.Chunks.size(), 1);
    QCOMPARE(r.Times.first(), std::int64_t(expected));
    QCOMPARE(r.All().left(4), QByteArray("\x2C\x21\x0D\x20", 4));
    QCOMPARE(port.ERR_ComPort(), std::uint8_t(0));
    QCOMPARE(port.Bytes_Pending(), 0);
}

void tst_Sim_ComPort::split_chunks_data() {
    QTest::addColumn<int>("chunk");
    QTest::addColumn<int>("chunks");
    QTest::newRow("single bytes") << 1 << 35;
    QTest::newRow("4 bytes") << 4 << 9;
    QTest::newRow("whole") << 0 << 1;
    QTest::newRow("larger than the answer") << 100 << 1;
}

void tst_Sim_ComPort::split_chunks() {
    QFETCH(int, chunk);
    QFETCH(int, chunks);
    TManual_Clock clock;
    TSim_ComPort port(clock);
    port.Set_Split_Chunk(chunk);
    Received r;
    Listen(port, clock, r);
    const QByteArray expected = port.Device().Receive(Req(0x24)); // same device, same answer
    port.Write(Req(0x24));
    clock.Advance(200);
    QCOMPARE(r.Chunks.size(), chunks);
    QCOMPARE(r.All(), expected);
    for (int i = 0; i < r.Times.size(); ++i)
        QCOMPARE(r.Times[i], std::int64_t(5 + i)); // 1 ms apart
}

void tst_Sim_ComPort::answers_in_order() {
    TManual_Clock clock;
    TSim_ComPort port(clock);
    port.Set_Split_Chunk(2);
    Received r;
    Listen(port, clock, r);
    port.Write(Req(0x21) + Req(0x29)); // two requests in one write
    port.Write(Req(0x22));             // and one more while those are under way
    clock.Advance(100);
    const QByteArray all = r.All();
    QCOMPARE(all.size(), 5 + 7 + 3);
    QCOMPARE(all.at(1), char(0x21));
    QCOMPARE(all.at(6), char(0x29));
    QCOMPARE(all.at(13), char(0x22));
}

void tst_Sim_ComPort::unplug() {
    TManual_Clock clock;
    TSim_ComPort port(clock);
    port.Set_Split_Chunk(1);
    Received r;
    Listen(port, clock, r);
    port.Write(Req(0x21));
    clock.Advance(6); // two bytes are out
    QCOMPARE(r.All().size(), 2);
    port.Unplug();
    QVERIFY(port.Unplugged());
    QCOMPARE(port.ERR_ComPort(), ERR_ComPort_Read);
    clock.Advance(100);
    QCOMPARE(r.All().size(), 2); // the rest never comes
    port.Write(Req(0x21));
    clock.Advance(100);
    QCOMPARE(r.All().size(), 2);
    QCOMPARE(port.Device().Requests_Received(), 1); // the device did not hear the second one
}

void tst_Sim_ComPort::device_outlives_port() {
    TManual_Clock clock;
    Sim_Settings s;
    s.Firmware = 111;
    auto first = std::make_unique<TSim_ComPort>(clock, s);
    std::shared_ptr<TSim_Device> device = first->Shared_Device();
    const QByteArray block(64, 'v');
    device->Set_Config_Block(block);
    first->Unplug();
    first.reset();

    TSim_ComPort second(clock, device, QStringLiteral("ttySIM1"));
    Received r;
    Listen(second, clock, r);
    second.Write(Req(0x26));
    clock.Advance(10);
    QCOMPARE(r.All().mid(2, 64), block);
    QCOMPARE(second.Device().Settings().Firmware, 111);
}

void tst_Sim_ComPort::idle_line_resets_receiver() {
    TManual_Clock clock;
    TSim_ComPort port(clock);
    Received r;
    Listen(port, clock, r);
    // A broken frame that announces the longest block, then a pause on the line.
    port.Write(QByteArray("\x2C\x22\x00\xFF\x4D", 5)); // 0x22 announcing 255 bytes
    port.Write(QByteArray("\x2C\x27\x01\x02", 4));     // a frame of 255 that never ends
    clock.Advance(Sim_Idle_Reset_ms + 1);
    r.Chunks.clear();
    port.Write(Req(0x21));
    clock.Advance(10);
    QCOMPARE(r.All().size(), 5);
    QCOMPARE(r.All().at(1), char(0x21));
}

QTEST_GUILESS_MAIN(tst_Sim_ComPort)
#include "tst_sim_comport.moc"
