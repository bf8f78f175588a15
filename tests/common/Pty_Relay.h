#pragma once
// A relay between the program and kvr4-sim on pseudo-terminals, in real time on the Qt
// event loop: a second pseudo-terminal whose far end the program opens by a fixed name
// (a link the relay keeps). It passes the bytes on and, when asked, spoils checksums,
// swallows requests, splits answers into single bytes, mangles or drops single answer
// bytes, sends garbage of its own, or disappears like a pulled adapter and comes back
// under the same name. Unix only.

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class QSocketNotifier;

class TPty_Relay {
public:
    // Faults, set by the caller.
    bool Drop_Requests = false;    // the device hears nothing: silent
    bool Corrupt_Checksum = false; // the last byte of every general-data answer is wrong
    bool Split = false;            // answers go out one byte at a time
    // Sees each answer byte with its 1-based place in the answer; false drops the byte.
    std::function<bool(char& io_Byte, int in_Pos, bool in_GEN_Answer)> Answer_Byte;

    int Requests = 0; // general-data requests passed on
    std::int64_t Last_Request_ms = 0;
    std::int64_t Request_Gap_ms = 0; // between the last two general-data requests

    // in_Device_Path: the simulator's pseudo-terminal; in_Link: the name the program opens.
    TPty_Relay(const QString& in_Device_Path, const QString& in_Link);
    ~TPty_Relay();
    TPty_Relay(const TPty_Relay&) = delete;
    TPty_Relay& operator=(const TPty_Relay&) = delete;
    bool Ok() const { return FDevice >= 0 && FMaster >= 0; }
    bool Plugged() const { return FMaster >= 0; }

    // The adapter is pulled: the program's end of the line goes away with its name.
    void Unplug();
    // Plugged in again: a new line under the same name.
    void Plug();
    // Bytes to the program that the device never sent (lost when unplugged).
    void Inject(const QByteArray& in_Bytes);

private:
    void From_Program();
    void From_Device();
    void Pace();

    QString FLink;
    int FDevice = -1;
    int FMaster = -1;
    std::unique_ptr<QSocketNotifier> FDevice_Read;
    std::unique_ptr<QSocketNotifier> FProgram_Read;
    QTimer FPace;
    std::deque<char> FPaced;
    QElapsedTimer FClock;
    int FAnswer_Pos = 0;
    bool FGEN_Answer = false;
};
