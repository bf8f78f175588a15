#pragma once
// Shared set-up of the link tests: every global back to its start state, a manual clock,
// the recording view, a private data folder, and ports that are either the simulated
// device or a hand-driven fake.

#include "app/Kv_Paths.h"
#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "commands/Scan_Types.h"
#include "common/Test_Common.h"
#include "common/Test_View.h"
#include "config/Kv_CFG.h"
#include "config/Kv_SCN_Command.h"
#include "link/ComPort.h"
#include "link/Kv_ECU.h"
#include "link/Kv_SCR.h"
#include "link/Kv_SCR_Answer.h"
#include "link/Kv_SCR_Request.h"
#include "link/Kv_Versions.h"
#include "link/Unit_ComPort.h"
#include "sim/Sim_ComPort.h"
#include "util/Unit_Timers.h"

#include <QByteArray>
#include <QList>
#include <memory>

// A frame with its checksum: header, command, payload.
inline QByteArray Make_Frame(Byte in_Header, Byte in_Command, const QByteArray& in_Payload = {}) {
    QByteArray frame;
    frame.append(static_cast<char>(in_Header));
    frame.append(static_cast<char>(in_Command));
    frame.append(in_Payload);
    unsigned sum = 0;
    for (const char c : frame)
        sum += static_cast<Byte>(c);
    frame.append(static_cast<char>(sum & 0xFF));
    return frame;
}

inline QByteArray Bytes(std::initializer_list<int> in_Values) {
    QByteArray out;
    for (int v : in_Values)
        out.append(static_cast<char>(v));
    return out;
}

// A port the test drives by hand: it keeps what was written and delivers what it is fed.
class TTest_ComPort final : public TComPort {
public:
    explicit TTest_ComPort(const QString& in_Name) : FName(in_Name) {}
    void Write(const QByteArray& in_Bytes) override {
        if (Fail_Writes) {
            Set_ERR_ComPort(ERR_ComPort_Write);
            return;
        }
        Written.append(in_Bytes);
    }
    QString PortName() const override { return FName; }
    void Feed(const QByteArray& in_Bytes) { Deliver(in_Bytes); }
    void Fail(std::uint8_t in_Error) { Set_ERR_ComPort(in_Error); }

    QList<QByteArray> Written;
    bool Fail_Writes = false;

private:
    QString FName;
};

class TLink_Fixture {
public:
    std::unique_ptr<TManual_Clock> Clock;
    TTest_View View;
    QString Folder;
    // The simulated device behind every "SIM" port; survives unplugging.
    std::shared_ptr<TSim_Device> Device;
    int Sim_Latency = 5;
    int Sim_Split = 0;
    int Ports_Opened = 0;
    // Names the factory refuses to open (an unplugged adapter).
    QStringList Missing;

    // Every global back to its start state; call from init().
    void Reset(const Sim_Settings& in_Device = {}) {
        Done();
        Sim_Latency = 5;
        Sim_Split = 0;
        Ports_Opened = 0;
        Missing.clear();
        Test_Reset_Records();
        View = TTest_View();
        View.Install();

        Clock = std::make_unique<TManual_Clock>();
        Create_Timers(*Clock);
        ECU_Set_Timers();

        Folder = Test_Temp_Folder();
        Set_Application_Paths(Folder + QStringLiteral("bin"), Folder + QStringLiteral("docs"));
        Copy_Default_Command_Files();
        CFG_Set_Data(0);

        Device = std::make_shared<TSim_Device>(in_Device);
        Ports.Extra_Ports = {QStringLiteral("SIM")};
        Ports.Enumerate = [] { return QList<Port_Info>(); };
        Ports.Factory = [this](const QString& in_Name) -> std::unique_ptr<TComPort> {
            ++Ports_Opened;
            if (Missing.contains(in_Name)) {
                auto port = std::make_unique<TTest_ComPort>(in_Name);
                port->Fail(ERR_ComPort_Create);
                return port;
            }
            if (in_Name == QLatin1String("SIM")) {
                auto port = std::make_unique<TSim_ComPort>(*Clock, Device, in_Name);
                port->Set_Latency(Sim_Latency);
                port->Set_Split_Chunk(Sim_Split);
                return port;
            }
            return std::make_unique<TTest_ComPort>(in_Name);
        };
        Settings.ComPort_Name = QStringLiteral("SIM");
    }

    // Releases what holds timers of the clock; call from cleanup().
    void Done() {
        Ports = {};
        Destroy_Timers();
        Clock.reset();
        View.Uninstall();
    }

    TSim_ComPort* Sim() const { return dynamic_cast<TSim_ComPort*>(Ports.ComPortKV.get()); }
    TTest_ComPort* Fake() const { return dynamic_cast<TTest_ComPort*>(Ports.ComPortKV.get()); }

    bool Run_Until(const std::function<bool()>& in_Done, std::int64_t in_Max_ms) {
        return Clock->Advance_Until(in_Done, in_Max_ms);
    }

    // Start-up as the program does it, then until the device is polled steadily: three
    // general-data answers, by when the PID list the device asks for has been read.
    bool Connect_And_Poll(std::int64_t in_Max_ms = 5000) {
        Create_Connect();
        return Run_Until(
            [this] {
                return KV.BUS_Connect && View.Count(QStringLiteral("GEN_RPM")) >= 3 &&
                       SCR.SCR_Event_Command[0] == 0 &&
                       KV.Transmit_Mass[2] == Get_Block_GEN_Command;
            },
            in_Max_ms);
    }

    // The commands of the request frames the device received, in order.
    QList<int> Commands_Received() const {
        QList<int> out;
        for (const QByteArray& frame : Device->Received_Frames())
            out.append(static_cast<Byte>(frame.at(1)));
        return out;
    }
};
