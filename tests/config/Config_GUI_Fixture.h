#pragma once
// The whole program, offscreen, against the simulated device on a manual clock, for the
// tests of the configuration windows.

#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "common/Test_Common.h"
#include "config/Kv_CFG.h"
#include "link/Kv_ECU.h"
#include "link/Kv_SCR_Command.h"
#include "link/Unit_ComPort.h"
#include "sim/Sim_ComPort.h"
#include "ui/app/Kv_GEN.h"
#include "ui/app/Kv_Start.h"
#include "ui/config/Kv_CAR.h"
#include "ui/config/Kv_SCN.h"
#include "ui/widgets/Unit_Message.h"
#include "util/Unit_Timers.h"

#include <QDir>
#include <QLabel>
#include <QToolButton>
#include <QtTest>
#include <functional>
#include <memory>

class TConfig_GUI_Fixture {
public:
    std::unique_ptr<TManual_Clock> Clock;
    std::shared_ptr<TSim_Device> Device;
    // A second device, on port Port_B; swapping it with Device plugs it in on the first port.
    std::shared_ptr<TSim_Device> Device_B;
    const QString Port_B = QStringLiteral("Simulator2");
    QString Root; // the program's folders: exe/ and docs/
    // Runs once the folders are known and before the windows exist (a settings file, say).
    std::function<void()> Before_Show;

    // A fresh program in its own folders, connected to a device of in_Settings (holding
    // vehicle number in_Number when given) and polling it steadily.
    bool Start(const Sim_Settings& in_Settings, const QByteArray& in_Number = {}) {
        Stop();
        Root = Test_Temp_Folder();
        QDir().mkpath(Root + "exe");
        QDir().mkpath(Root + "docs");
        Device = std::make_shared<TSim_Device>(in_Settings);
        if (!in_Number.isEmpty()) Give_Device_Number(in_Number);
        return Launch();
    }
    // The program closed as the user closes it, and started again in the same folders on the
    // same device.
    bool Restart() {
        if (Form_GEN) Form_GEN->close();
        Stop();
        return Launch();
    }
    // The program killed (nothing saved at closing) and started again.
    bool Kill_And_Start() {
        Stop();
        return Launch();
    }
    // The program started in Root's folders against Device.
    bool Launch() {
        Test_Reset_Records();
        Ports = {};
        Create_Application(Root + "exe", Root + "docs");
        Clock = std::make_unique<TManual_Clock>();
        Create_Application_Timers(*Clock);
        Ports.Enumerate = [] { return QList<Port_Info>(); };
        Ports.Extra_Ports << QStringLiteral("Simulator") << Port_B;
        Settings.ComPort_Name = QStringLiteral("Simulator");
        // Whatever device is on a port when it is opened answers there.
        Ports.Factory = [this](const QString& in_Name) -> std::unique_ptr<TComPort> {
            const bool b = in_Name == Port_B && Device_B;
            return std::make_unique<TSim_ComPort>(*Clock, b ? Device_B : Device, in_Name);
        };
        if (Before_Show) Before_Show();
        Create_Forms();
        Form_GEN->show();
        return Polling();
    }

    void Stop() {
        if (!Clock) return;
        ECU_Close();
        Free_Retired_Ports();
        Destroy_Forms();
        Destroy_Timers();
        Clock.reset();
    }

    bool Run_Until(const std::function<bool()>& in_Done, int in_Max_ms = 20000) {
        return Clock->Advance_Until(in_Done, in_Max_ms);
    }

    // The link polls steadily with nothing queued: general data on a connected bus, scan
    // status on a bus the device does not find.
    bool Polling() { return Polling(*Device); }
    bool Polling(const TSim_Device& in_Device) {
        return Run_Until([&in_Device] {
            return KV.Device_Connect && SCR.SCR_Event_Command[0] == 0 &&
                   (KV.Transmit_Mass[2] == Get_Block_GEN_Command ||
                    (KV.Transmit_Mass[2] == Get_Block_SCN_Command && !in_Device.Bus_Connected()));
        });
    }

    // Runs until the device has answered in_Count more requests and the link polls again.
    bool Settle() { return Settle(*Device); }
    bool Settle(const TSim_Device& in_Device) {
        const int answered = in_Device.Requests_Answered();
        return Run_Until([&in_Device, answered] {
                   return in_Device.Requests_Answered() >= answered + 3;
               }) &&
               Polling(in_Device);
    }

    // The request frames with in_Command the device received since the last Clear_Received.
    QList<QByteArray> Received(Byte in_Command) const {
        QList<QByteArray> out;
        for (const QByteArray& frame : Device->Received_Frames())
            if (static_cast<Byte>(frame.at(1)) == in_Command) out.append(frame);
        return out;
    }

    // The text of the message bar, empty when none is shown in in_Window.
    static QString Message(QWidget* in_Window) {
        return MSG_Box.Panel && MSG_Box.Name && MSG_Box.Panel->parentWidget() == in_Window
                   ? MSG_Box.Name->text()
                   : QString();
    }

    // A vehicle number in the device's block, as if an earlier write had stored one.
    void Give_Device_Number(const QByteArray& in_Number) { Give_Number(*Device, in_Number); }
    static void Give_Number(TSim_Device& io_Device, const QByteArray& in_Number) {
        QByteArray block = io_Device.Config_Block();
        block[0] = static_cast<char>(static_cast<Byte>(block[0]) | CFG_Mode_Number);
        for (int i = 0; i < 16; ++i)
            block[46 + i] = i < in_Number.size() ? in_Number[i] : char(0xFF);
        io_Device.Set_Config_Block(block);
    }
};
