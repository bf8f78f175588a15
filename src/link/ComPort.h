#pragma once
// The serial link as the rest of the program sees it: write a frame without waiting,
// receive chunks through OnRead on the main thread, and a sticky error code.

#include <QByteArray>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

constexpr std::uint8_t ERR_ComPort_Create = 1;
constexpr std::uint8_t ERR_ComPort_Destroy = 2;
constexpr std::uint8_t ERR_ComPort_Event = 3;
constexpr std::uint8_t ERR_ComPort_Wait = 4;
constexpr std::uint8_t ERR_ComPort_Clear = 5;
constexpr std::uint8_t ERR_ComPort_Write = 6;
constexpr std::uint8_t ERR_ComPort_Read = 7;

class TComPort {
public:
    virtual ~TComPort() = default;
    // Starts writing and returns at once; a failure shows in ERR_ComPort().
    virtual void Write(const QByteArray& in_Bytes) = 0;
    // The request about to be written is answered by in_Bytes bytes: what is still waiting
    // from before is dropped, and a port that can may wake the reader only once the whole
    // answer is there. Others deliver bytes as they come.
    virtual void Expect_Answer(int in_Bytes) { (void)in_Bytes; }
    virtual QString PortName() const = 0;
    // 0 while the port works; once set, the owner replaces the port.
    std::uint8_t ERR_ComPort() const { return FERR_ComPort; }
    // True when the last open failed because the user may not use the device.
    virtual bool Permission_Denied() const { return false; }
    // True when the last open failed because there is no such device.
    virtual bool Not_Found() const { return false; }
    // True when the last open failed because another program holds the port.
    virtual bool In_Use() const { return false; }
    // True while OnRead runs: the owner must not destroy the port then.
    bool Delivering() const { return FDelivering > 0; }

    // Each received chunk, in arrival order, on the main thread.
    std::function<void(const QByteArray&)> OnRead;
    // The port failed on its own, outside Write() (the adapter was pulled), on the main
    // thread. A failing Write() only sets ERR_ComPort(): its caller checks it.
    std::function<void()> OnError;

protected:
    void Set_ERR_ComPort(std::uint8_t in_Error) { FERR_ComPort = in_Error; }
    // Sets the error and tells the owner; the owner may replace (retire) the port in OnError.
    void Report_ERR_ComPort(std::uint8_t in_Error) {
        Set_ERR_ComPort(in_Error);
        if (!OnError) return;
        const auto handler = OnError;
        handler();
    }
    void Deliver(const QByteArray& in_Bytes) {
        if (!OnRead) return;
        ++FDelivering;
        // A copy, so that the handler may clear OnRead while it runs.
        const auto handler = OnRead;
        handler(in_Bytes);
        --FDelivering;
    }

private:
    std::uint8_t FERR_ComPort = 0;
    int FDelivering = 0;
};

class QSerialPort;
class QTimer;

// The device file of a port name ("ttyUSB0" is /dev/ttyUSB0; a path stays as it is).
QString Port_System_Location(const QString& in_PortName);

// The real serial port: 9600 baud, 8 data bits, no parity, one stop bit, exclusive.
// Construction opens the port; on failure ERR_ComPort() is ERR_ComPort_Create.
class TSerial_ComPort final : public TComPort {
public:
    explicit TSerial_ComPort(const QString& in_PortName);
    ~TSerial_ComPort() override;

    void Write(const QByteArray& in_Bytes) override;
    void Expect_Answer(int in_Bytes) override;
    QString PortName() const override { return FPortName; }
    bool Permission_Denied() const override { return FPermission_Denied; }
    bool Not_Found() const override { return FNot_Found; }
    bool In_Use() const override { return FIn_Use; }

private:
    void Read_Ready();
    void Error_Occurred(int in_Error);
    // The reader is woken once in_Bytes have arrived (where the system allows).
    void Wake_After(int in_Bytes);
    // The port is not watched until the written request and its answer can have crossed the
    // line.
    void Hold_Reader(int in_Line_Bytes);
    // The port is watched again, and an answer already whole is read at once.
    void Release_Reader();

    QString FPortName;
    std::unique_ptr<QSerialPort> FPort;
    bool FPermission_Denied = false;
    bool FNot_Found = false;
    bool FIn_Use = false;
    bool FWriting = false;
    int FAwaited = 0;    // bytes of the awaited answer not yet received
    int FWake_Bytes = 0; // bytes the terminal gathers before the reader is woken (VMIN)
    QPointer<QSocketNotifier> FReader; // the port's own read notifier, where it has one
    std::unique_ptr<QTimer> FHold;
};
