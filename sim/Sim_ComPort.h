#pragma once
// The simulated device behind the program's port interface, for --simulator and tests.
// Answers arrive after a short latency on the given clock, never inside Write().

#include "link/ComPort.h"
#include "sim/Sim_Device.h"
#include "util/Unit_Clock.h"

#include <deque>
#include <memory>

class TSim_ComPort final : public TComPort {
public:
    TSim_ComPort(TTimer_Clock& in_Clock, const Sim_Settings& in_Settings = {},
                 const QString& in_PortName = QStringLiteral("SIM"));
    // A port to a device that outlives it: after Unplug() a new port reaches the same
    // device, with the configuration it was given.
    TSim_ComPort(TTimer_Clock& in_Clock, std::shared_ptr<TSim_Device> in_Device,
                 const QString& in_PortName = QStringLiteral("SIM"));
    ~TSim_ComPort() override;

    void Write(const QByteArray& in_Bytes) override;
    QString PortName() const override;

    TSim_Device& Device();
    std::shared_ptr<TSim_Device> Shared_Device() const { return FDevice; }

    // Milliseconds between a write and the first answer byte (default 5, at least 1).
    void Set_Latency(int in_ms);
    // Delivers answers in chunks of this many bytes, one chunk per millisecond (0: whole).
    void Set_Split_Chunk(int in_Bytes);
    // Like pulling the adapter: nothing is delivered any more and the port reports a read error.
    void Unplug();
    bool Unplugged() const { return FUnplugged; }
    // Answer bytes written by the device and not yet delivered.
    qsizetype Bytes_Pending() const;

private:
    void Tick();

    std::shared_ptr<TSim_Device> FDevice;
    QString FPortName;
    std::unique_ptr<TTimer> FTimer;
    std::unique_ptr<TTimer> FIdle; // the device receiver's idle time-out
    std::deque<QByteArray> FQueue; // answers in order; the first one partly delivered
    qsizetype FDelivered = 0;      // bytes of the first answer already delivered
    int FLatency = 5;
    int FSplit = 0;
    bool FUnplugged = false;
};
