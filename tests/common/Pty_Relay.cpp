/*
 * Two non-blocking descriptors, the device's terminal and the master of a terminal made here, are
 * read whenever their QSocketNotifier fires, so the relay works only while the event loop runs.
 * From_Program notes what kind of request went out and restarts the answer position. From_Device
 * counts on from there to place its faults, then writes at once or queues the bytes for Pace. Plug
 * and Unplug replace only the master and the link; the device side stays open for the object's
 * whole life.
 */
#include "common/Pty_Relay.h"

#include "link/Kv_SCR_Command.h"

#include <QFile>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Without raw mode the terminal would echo bytes, translate line ends and act on control
// characters, which would damage binary blocks.
void Make_Raw(int in_Fd) {
    termios tio{};
    if (::tcgetattr(in_Fd, &tio) != 0) return;
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    ::tcsetattr(in_Fd, TCSANOW, &tio);
}

// Needs a descriptor opened with O_NONBLOCK; otherwise the read after the last byte would wait and
// stall the event loop.
QByteArray Read_All(int in_Fd) {
    QByteArray out;
    char buf[512];
    for (;;) {
        const ssize_t n = ::read(in_Fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return out; // EAGAIN, or the other end is closed
    }
}

// Continues after a partial write or a signal; any other failure ends the call with the rest
// unsent. A negative descriptor writes nothing, which is how Inject does nothing while unplugged.
void Write_All(int in_Fd, const QByteArray& in_Bytes) {
    qsizetype done = 0;
    while (in_Fd >= 0 && done < in_Bytes.size()) {
        const ssize_t n = ::write(in_Fd, in_Bytes.constData() + done,
                                  static_cast<size_t>(in_Bytes.size() - done));
        if (n > 0)
            done += n;
        else if (!(n < 0 && errno == EINTR))
            return;
    }
}

} // namespace

TPty_Relay::TPty_Relay(const QString& in_Device_Path, const QString& in_Link) : FLink(in_Link) {
    FDevice = ::open(in_Device_Path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (FDevice >= 0) Make_Raw(FDevice);
    FDevice_Read = std::make_unique<QSocketNotifier>(FDevice, QSocketNotifier::Read);
    QObject::connect(FDevice_Read.get(), &QSocketNotifier::activated, [this] { From_Device(); });
    // One byte per pass of the event loop, which the program shares: each byte reaches
    // it as a chunk of its own.
    FPace.setInterval(0);
    FPace.setTimerType(Qt::PreciseTimer);
    QObject::connect(&FPace, &QTimer::timeout, [this] { Pace(); });
    FClock.start();
    Plug();
}

TPty_Relay::~TPty_Relay() {
    Unplug();
    // The notifier goes before its descriptor is closed, so that it never watches a closed or
    // reused number. Unplug keeps the same order.
    FDevice_Read.reset();
    if (FDevice >= 0) ::close(FDevice);
}

void TPty_Relay::Unplug() {
    FProgram_Read.reset();
    FPace.stop();
    // Bytes still queued for pacing must not turn up on the next line after Plug.
    FPaced.clear();
    if (FMaster >= 0) ::close(FMaster);
    FMaster = -1;
    QFile::remove(FLink);
}

// Overwrites FMaster without closing it, so a line that is still plugged in needs Unplug first.
void TPty_Relay::Plug() {
    FMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (FMaster < 0 || ::grantpt(FMaster) != 0 || ::unlockpt(FMaster) != 0) return;
    const QByteArray slave = ::ptsname(FMaster);
    const int fd = ::open(slave.constData(), O_RDWR | O_NOCTTY);
    if (fd >= 0) {
        // The settings belong to the terminal and not to this descriptor, so the program finds it
        // raw when it opens the link.
        Make_Raw(fd);
        ::close(fd);
    }
    // QFile::link does not replace an existing name, so a leftover link has to go first.
    QFile::remove(FLink);
    QFile::link(QString::fromLocal8Bit(slave), FLink);
    FProgram_Read = std::make_unique<QSocketNotifier>(FMaster, QSocketNotifier::Read);
    QObject::connect(FProgram_Read.get(), &QSocketNotifier::activated, [this] { From_Program(); });
}

void TPty_Relay::Inject(const QByteArray& in_Bytes) {
    Write_All(FMaster, in_Bytes);
}

void TPty_Relay::From_Program() {
    const QByteArray bytes = Read_All(FMaster);
    if (bytes.isEmpty()) {
        // Nobody holds the program's end open right now: look again shortly.
        FProgram_Read->setEnabled(false);
        // With the far end closed the master keeps reporting ready, and the notifier would fire
        // without pause. The check in the timer is needed because Unplug may have destroyed the
        // notifier within the 20 ms.
        QTimer::singleShot(20, [this] {
            if (FProgram_Read) FProgram_Read->setEnabled(true);
        });
        return;
    }
    if (bytes.size() >= 2 && static_cast<Byte>(bytes[1]) == Get_Block_GEN_Command) {
        const std::int64_t now = FClock.elapsed();
        // The first gap counts from the start of the clock: requests at 300 and 800 ms give gaps
        // of 300 and 500. Requests swallowed by Drop_Requests are counted as well.
        Request_Gap_ms = now - Last_Request_ms;
        Last_Request_ms = now;
        ++Requests;
    }
    FAnswer_Pos = 0;
    FGEN_Answer = bytes.size() >= 2 && static_cast<Byte>(bytes[1]) == Get_Block_GEN_Command;
    if (!Drop_Requests) Write_All(FDevice, bytes);
}

void TPty_Relay::From_Device() {
    // An answer may arrive in several pieces; FAnswer_Pos carries on across calls until the next
    // request sets it to 0.
    const QByteArray in = Read_All(FDevice);
    QByteArray bytes;
    bytes.reserve(in.size());
    for (char c : in) {
        ++FAnswer_Pos;
        // 49: the checksum of a general-data answer with its 46-byte payload.
        if (Corrupt_Checksum && FGEN_Answer && FAnswer_Pos == 49) c = static_cast<char>(c ^ 0x5A);
        // Runs after the checksum fault, so the callback sees the spoiled byte and has the last
        // word on it. Dropped bytes still take up a position.
        if (!Answer_Byte || Answer_Byte(c, FAnswer_Pos, FGEN_Answer)) bytes.append(c);
    }
    if (FMaster < 0) return; // unplugged: the answer is lost
    if (!Split) {
        Write_All(FMaster, bytes);
        return;
    }
    for (const char c : bytes)
        FPaced.push_back(c);
    if (!FPace.isActive()) FPace.start();
}

void TPty_Relay::Pace() {
    if (FPaced.empty()) {
        FPace.stop();
        return;
    }
    Write_All(FMaster, QByteArray(1, FPaced.front()));
    FPaced.pop_front();
}

#endif
