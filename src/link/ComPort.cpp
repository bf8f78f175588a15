#include "link/ComPort.h"

#include <QFileInfo>
#include <QSerialPort>
#include <QTimer>

#include <algorithm>
#include <cmath>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <termios.h>
#endif

namespace {
// Chunks are handed on at most this size, like the reader buffer they stand for.
constexpr qsizetype Read_Chunk_Max = 256;
// A byte on the line: 10 bits at 9600 baud.
constexpr double Byte_Line_ms = 10.0 * 1000.0 / 9600.0;
} // namespace

QString Port_System_Location(const QString& in_PortName) {
#ifdef Q_OS_WIN
    return in_PortName;
#else
    return in_PortName.contains(QLatin1Char('/')) ? in_PortName
                                                  : QStringLiteral("/dev/") + in_PortName;
#endif
}

TSerial_ComPort::TSerial_ComPort(const QString& in_PortName)
    : FPortName(in_PortName), FPort(std::make_unique<QSerialPort>()) {
    FPort->setPortName(in_PortName);
    const bool opened =
        FPort->open(QIODevice::ReadWrite) && FPort->setBaudRate(QSerialPort::Baud9600) &&
        FPort->setDataBits(QSerialPort::Data8) && FPort->setParity(QSerialPort::NoParity) &&
        FPort->setStopBits(QSerialPort::OneStop) && FPort->clear(QSerialPort::AllDirections);
    if (!opened) {
        // Qt reports a port held by another program the same way as a missing right;
        // only the latter is something the user can fix by joining the device's group.
        const QFileInfo device(Port_System_Location(in_PortName));
        const bool refused = FPort->error() == QSerialPort::PermissionError && device.exists();
        FPermission_Denied = refused && !(device.isReadable() && device.isWritable());
        FIn_Use = refused && !FPermission_Denied;
        FNot_Found = FPort->error() == QSerialPort::DeviceNotFoundError;
        FPort->close();
        Set_ERR_ComPort(ERR_ComPort_Create);
        return;
    }
    QObject::connect(FPort.get(), &QSerialPort::readyRead, [this] { Read_Ready(); });
    for (auto* notifier : FPort->findChildren<QSocketNotifier*>())
        if (notifier->type() == QSocketNotifier::Read) FReader = notifier;
    if (FReader) {
        FHold = std::make_unique<QTimer>();
        FHold->setSingleShot(true);
        FHold->setTimerType(Qt::PreciseTimer);
        QObject::connect(FHold.get(), &QTimer::timeout, [this] { Release_Reader(); });
    }
    QObject::connect(FPort.get(), &QSerialPort::errorOccurred,
                     [this](QSerialPort::SerialPortError in_Error) { Error_Occurred(in_Error); });
}

TSerial_ComPort::~TSerial_ComPort() {
    FPort->disconnect();
    if (FPort->isOpen()) FPort->close();
}

void TSerial_ComPort::Write(const QByteArray& in_Bytes) {
    if (ERR_ComPort() != 0) return;
    // Errors raised inside write() are the caller's to see, not OnError's.
    FWriting = true;
    const bool written = FPort->isOpen() && FPort->write(in_Bytes) == in_Bytes.size();
    // Hands the bytes to the driver now instead of at the next event-loop pass; never blocks.
    // Flushing the emptied buffer stops the port's watch for room, which would otherwise
    // take a pass of its own to find nothing left to write.
    if (written && FPort->flush() && FPort->bytesToWrite() == 0) FPort->flush();
    FWriting = false;
    if (written && FAwaited > 0) Hold_Reader(static_cast<int>(in_Bytes.size()) + FAwaited);
    if (!written && ERR_ComPort() == 0) Set_ERR_ComPort(ERR_ComPort_Write);
}

void TSerial_ComPort::Expect_Answer(int in_Bytes) {
    if (ERR_ComPort() != 0 || !FPort->isOpen()) return;
    // Bytes from before the request belong to no answer the link waits for.
    FPort->clear(QSerialPort::Input);
    FAwaited = in_Bytes;
    Wake_After(in_Bytes);
}

void TSerial_ComPort::Wake_After(int in_Bytes) {
#ifdef Q_OS_UNIX
    // At 9600 baud bytes come a millisecond apart, and without a minimum the program wakes
    // for each. A terminal without a read time-out keeps the descriptor unreadable until
    // VMIN bytes are there; reads stay non-blocking, and the answer time-out still runs when
    // fewer come.
    const int wake = std::clamp(in_Bytes, 1, 255);
    if (wake == FWake_Bytes) return;
    termios settings{};
    if (::tcgetattr(int(FPort->handle()), &settings) != 0) return;
    settings.c_cc[VMIN] = static_cast<cc_t>(wake);
    settings.c_cc[VTIME] = 0;
    if (::tcsetattr(int(FPort->handle()), TCSANOW, &settings) == 0) FWake_Bytes = wake;
#else
    (void)in_Bytes;
#endif
}

void TSerial_ComPort::Hold_Reader(int in_Line_Bytes) {
    // Even with VMIN the system wakes a poller for every byte that arrives, only to find the
    // descriptor unreadable: at 9600 baud that is a task switch a millisecond. No answer is
    // complete before its bytes have crossed the line, so nothing is lost by looking later.
    // The hold ends at the last whole millisecond before that (a timer fires at its time or
    // a little after): an answer whole by then is read at once, the rest of one still coming
    // wakes the reader when it is there. Any longer and every exchange waits for the timer.
    if (!FHold || !FReader) return;
    FReader->setEnabled(false);
    FHold->start(static_cast<int>(std::floor(in_Line_Bytes * Byte_Line_ms)));
}

void TSerial_ComPort::Release_Reader() {
    if (!FReader) return;
    FReader->setEnabled(true);
#ifdef Q_OS_UNIX
    // An answer already whole is read in this pass of the event loop, not in one more for
    // the notifier. Only when the terminal counts the port readable (VMIN bytes there), else
    // the notifier waits for the rest.
    const int readable = FWake_Bytes > 0 ? std::min(FAwaited, FWake_Bytes) : 1;
    int waiting = 0;
    if (FAwaited > 0 && ::ioctl(int(FPort->handle()), FIONREAD, &waiting) == 0 &&
        waiting >= readable)
        FPort->waitForReadyRead(0);
#endif
}

void TSerial_ComPort::Read_Ready() {
    // After an error the port delivers nothing more.
    while (ERR_ComPort() == 0 && FPort->bytesAvailable() > 0) {
        const QByteArray chunk = FPort->read(Read_Chunk_Max);
        if (chunk.isEmpty()) break;
        FAwaited -= static_cast<int>(chunk.size()); // before the handler, which may ask anew
        Deliver(chunk);
    }
    // The terminal may hand over part of an answer: the rest wakes the reader again.
    if (ERR_ComPort() == 0 && FAwaited > 0) Wake_After(FAwaited);
}

void TSerial_ComPort::Error_Occurred(int in_Error) {
    if (ERR_ComPort() != 0) return;        // the first error is the one that counts
    std::uint8_t error = ERR_ComPort_Read; // read, resource (the adapter was pulled), unknown
    switch (in_Error) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
        return;
    case QSerialPort::WriteError:
    case QSerialPort::NotOpenError:
        error = ERR_ComPort_Write;
        break;
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::PermissionError:
    case QSerialPort::OpenError:
        error = ERR_ComPort_Create;
        break;
    default:
        break;
    }
    if (FWriting)
        Set_ERR_ComPort(error);
    else
        Report_ERR_ComPort(error);
}
