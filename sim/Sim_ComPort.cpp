/*
 * Passes written bytes to the simulated device at once and holds its answers in a queue that a
 * timer empties through Deliver(). The timer runs only while answers wait, and its interval is
 * either the latency before an answer or 1 ms between chunks of one. A second timer resets the
 * device's receiver when writes pause.
 */
#include "sim/Sim_ComPort.h"

#include <algorithm>

TSim_ComPort::TSim_ComPort(TTimer_Clock& in_Clock, const Sim_Settings& in_Settings,
                           const QString& in_PortName)
    : TSim_ComPort(in_Clock, std::make_shared<TSim_Device>(in_Settings), in_PortName) {}

TSim_ComPort::TSim_ComPort(TTimer_Clock& in_Clock, std::shared_ptr<TSim_Device> in_Device,
                           const QString& in_PortName)
    : FDevice(in_Device ? std::move(in_Device) : std::make_shared<TSim_Device>()),
      FPortName(in_PortName), FTimer(in_Clock.Create_Timer()), FIdle(in_Clock.Create_Timer()) {
    FTimer->OnTimer = [this] { Tick(); };
    // Stopping first makes this a single shot; the next Write() starts it again.
    FIdle->OnTimer = [this] {
        FIdle->Stop();
        FDevice->Reset_Receiver();
    };
}

TSim_ComPort::~TSim_ComPort() = default;

QString TSim_ComPort::PortName() const {
    return FPortName;
}

TSim_Device& TSim_ComPort::Device() {
    return *FDevice;
}

void TSim_ComPort::Set_Latency(int in_ms) {
    // At least a millisecond: an answer never comes inside Write(), and a timer of 0 never ticks.
    FLatency = std::max(1, in_ms);
}

void TSim_ComPort::Set_Split_Chunk(int in_Bytes) {
    FSplit = std::max(0, in_Bytes);
}

qsizetype TSim_ComPort::Bytes_Pending() const {
    // Delivered bytes stay in the front answer until it is complete: with answers of 10 and 6
    // bytes and 4 delivered, -4 + 16 gives 12.
    qsizetype n = -FDelivered;
    for (const QByteArray& answer : FQueue)
        n += answer.size();
    return std::max<qsizetype>(0, n);
}

void TSim_ComPort::Write(const QByteArray& in_Bytes) {
    if (FUnplugged) return; // the read error already tells the owner
    FIdle->Stop();
    FIdle->Start(Sim_Idle_Reset_ms);
    const QByteArray answer = FDevice->Receive(in_Bytes);
    if (answer.isEmpty()) return;
    FQueue.push_back(answer);
    // A running timer is left alone, since restarting it would delay the answer already on its
    // way.
    if (!FTimer->Enabled()) {
        FTimer->Set_Interval(FLatency);
        FTimer->Set_Enabled(true);
    }
}

void TSim_ComPort::Tick() {
    if (FUnplugged || FQueue.empty()) {
        FTimer->Stop();
        return;
    }
    const QByteArray& head = FQueue.front();
    const qsizetype size = FSplit > 0 ? std::min<qsizetype>(FSplit, head.size() - FDelivered)
                                      : head.size() - FDelivered;
    // The chunk is a copy because pop_front() below ends the life of head. With a split of 4, a
    // 10-byte answer leaves as 4, 4 and 2 bytes.
    const QByteArray chunk = head.mid(FDelivered, size);
    FDelivered += size;
    if (FDelivered >= head.size()) {
        FQueue.pop_front();
        FDelivered = 0;
        FTimer->Stop();
        if (!FQueue.empty()) { // the next answer keeps its own latency
            FTimer->Set_Interval(FLatency);
            FTimer->Set_Enabled(true);
        }
    } else {
        FTimer->Set_Interval(1);
        FTimer->Set_Enabled(true);
    }
    // Last: the owner may replace (destroy) this port from inside OnRead.
    Deliver(chunk);
}

void TSim_ComPort::Unplug() {
    FUnplugged = true;
    FQueue.clear();
    FDelivered = 0;
    FTimer->Stop();
    FIdle->Stop();
    // Reported last, so that a handler already finds the port unplugged with nothing pending.
    Report_ERR_ComPort(ERR_ComPort_Read);
}
