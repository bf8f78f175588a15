// kvr4-sim: the simulated KV-R4 controller on a pseudo-terminal. Prints the terminal's
// path as the first line of standard output, then serves the device until it is ended
// (SIGTERM, SIGINT, SIGHUP). Linux and macOS.

#include "sim/Sim_Device.h"
#include "sim/Sim_Faults.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {

// 9600 baud, start bit + 8 data bits + stop bit.
constexpr qint64 Wire_Byte_ns = 10LL * 1000000000LL / 9600;
// While no client has the terminal open the master reports a hang-up at every poll, so
// it is looked at on a timer instead of by the read notifier.
constexpr int Probe_ms = 20;

int Signal_Pipe[2] = {-1, -1};

void On_Signal(int) {
    const char c = 0;
    const ssize_t n = ::write(Signal_Pipe[1], &c, 1);
    (void)n;
}

// The system's monotonic clock in nanoseconds, the same in every process of the machine.
qint64 Monotonic_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class TPty_Server {
public:
    TPty_Server(int in_Master, const Sim_Settings& in_Settings, bool in_Wire, bool in_Line_Times)
        : FMaster(in_Master), FDevice(in_Settings), FWire(in_Wire), FLine_Times(in_Line_Times),
          FRead(in_Master, QSocketNotifier::Read), FWrite(in_Master, QSocketNotifier::Write) {
        FClock.start();
        FWrite.setEnabled(false);
        QObject::connect(&FRead, &QSocketNotifier::activated, [this] { On_Readable(); });
        QObject::connect(&FWrite, &QSocketNotifier::activated, [this] { Flush(); });
        FProbe.setInterval(Probe_ms);
        QObject::connect(&FProbe, &QTimer::timeout, [this] { Probe(); });
        FPace.setSingleShot(true);
        FPace.setTimerType(Qt::PreciseTimer);
        QObject::connect(&FPace, &QTimer::timeout, [this] { On_Pace(); });
        if (!Client_Present()) Client_Gone();
    }

    TSim_Device& Device() { return FDevice; }

private:
    bool Client_Present() const {
        pollfd p{FMaster, POLLIN, 0};
        if (::poll(&p, 1, 0) < 0) return true; // let read() tell
        return (p.revents & POLLHUP) == 0;
    }

    void On_Readable() {
        char buf[512];
        for (;;) {
            const ssize_t n = ::read(FMaster, buf, sizeof buf);
            if (n > 0) {
                Handle(QByteArray(buf, static_cast<qsizetype>(n)));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            Client_Gone(); // EIO (Linux) or end of file: the client closed the terminal
            return;
        }
    }

    void Handle(const QByteArray& in_Bytes) {
        const qint64 now = FClock.nsecsElapsed();
        if (now - FLast_Read > Sim_Idle_Reset_ms * 1000000LL) FDevice.Reset_Receiver();
        // A request begins when the line has been idle since the last one: its first byte.
        if (now >= FIn_Free) {
            if (FLine_Times) Tell_Request_Time();
            FRequest_Bytes = 0;
        }
        FRequest_Bytes += static_cast<int>(in_Bytes.size());
        FLast_Read = now;
        const QByteArray answer = FDevice.Receive(in_Bytes);
        if (!FWire) {
            FOut += answer;
            Flush();
            if (!answer.isEmpty() && FLine_Times) Tell_Answer_Time(int(answer.size()));
            return;
        }
        // The request is complete only when its last byte has crossed the line, and the
        // answer leaves one byte time after another behind whatever is still going out.
        FIn_Free = std::max(FIn_Free, now) + in_Bytes.size() * Wire_Byte_ns;
        if (answer.isEmpty()) return;
        FAnswer_Bytes += static_cast<int>(answer.size());
        qint64 t = std::max(FIn_Free, FOut_Free);
        for (const char c : answer) {
            t += Wire_Byte_ns;
            FPaced.emplace_back(t, c);
        }
        FOut_Free = t;
        if (!FPace.isActive()) On_Pace();
    }

    // Hands over every byte that has arrived by now (to the nearest half millisecond) and
    // sleeps until the next one is due.
    void On_Pace() {
        const qint64 now = FClock.nsecsElapsed();
        constexpr qint64 half_ms = 500000;
        const bool pending = !FPaced.empty();
        while (!FPaced.empty() && FPaced.front().first <= now + half_ms) {
            FOut.append(FPaced.front().second);
            FPaced.pop_front();
        }
        Flush();
        if (FPaced.empty()) {
            if (pending && FLine_Times) Tell_Answer_Time(FAnswer_Bytes); // its last byte is out
            FAnswer_Bytes = 0;
            return;
        }
        const qint64 wait = FPaced.front().first - half_ms - now;
        FPace.start(static_cast<int>(std::max<qint64>(1, (wait + 999999) / 1000000)));
    }

    void Flush() {
        FWrite.setEnabled(false);
        if (FOut.isEmpty()) return;
        // Bytes written while nobody has the terminal open would greet the next client.
        if (!Client_Present()) {
            Client_Gone();
            return;
        }
        while (!FOut.isEmpty()) {
            const ssize_t n = ::write(FMaster, FOut.constData(), static_cast<size_t>(FOut.size()));
            if (n > 0) {
                FOut.remove(0, static_cast<qsizetype>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                FWrite.setEnabled(true);
                return;
            }
            Client_Gone();
            return;
        }
    }

    // "request NS" on standard output, on the monotonic clock.
    static void Tell_Request_Time() {
        std::printf("request %lld\n", static_cast<long long>(Monotonic_ns()));
        std::fflush(stdout);
    }
    // "answer NS REQUEST_BYTES ANSWER_BYTES".
    void Tell_Answer_Time(int in_Answer_Bytes) const {
        std::printf("answer %lld %d %d\n", static_cast<long long>(Monotonic_ns()), FRequest_Bytes,
                    in_Answer_Bytes);
        std::fflush(stdout);
    }

    void Client_Gone() {
        FRead.setEnabled(false);
        FWrite.setEnabled(false);
        FOut.clear();
        FPaced.clear();
        FPace.stop();
        FIn_Free = FOut_Free = 0;
        FAnswer_Bytes = 0;
        FDevice.Reset_Receiver(); // the next client starts with a clean frame
        FProbe.start();
    }

    void Probe() {
        if (!Client_Present()) return;
        FProbe.stop();
        FRead.setEnabled(true);
        On_Readable();
    }

    int FMaster;
    TSim_Device FDevice;
    bool FWire;
    bool FLine_Times;
    QSocketNotifier FRead;
    QSocketNotifier FWrite;
    QTimer FProbe;
    QTimer FPace;
    QElapsedTimer FClock;
    QByteArray FOut;                            // to be written now
    std::deque<std::pair<qint64, char>> FPaced; // --wire: bytes with the time they arrive
    qint64 FIn_Free = 0;                        // when the incoming line is idle again
    qint64 FOut_Free = 0;                       // when the outgoing line is idle again
    qint64 FLast_Read = 0;                      // when the last request bytes came
    int FRequest_Bytes = 0;                     // of the request being answered
    int FAnswer_Bytes = 0;                      // --wire: of the answer going out
};

bool Parse_Firmware(const QString& in_Text, int& out_Version) {
    static const QRegularExpression re(QStringLiteral("^(\\d)\\.(\\d\\d)$"));
    const QRegularExpressionMatch m = re.match(in_Text);
    if (!m.hasMatch()) return false;
    out_Version = m.captured(1).toInt() * 100 + m.captured(2).toInt();
    return true;
}

bool Parse_Byte(const QString& in_Text, int& out_Value) {
    bool ok = false;
    const int v = in_Text.toInt(&ok);
    if (!ok || v < 0 || v > 255) return false;
    out_Value = v;
    return true;
}

int Fail(const QString& in_Text) {
    std::fprintf(stderr, "kvr4-sim: %s\n", qPrintable(in_Text));
    return 2;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvr4-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KVR4_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves a simulated KV-R4 controller on a pseudo-terminal. The first "
                       "line of standard output is the terminal's path; open it at 9600 8N1."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption firmware(QStringLiteral("firmware"),
                                      QStringLiteral("Firmware version, 1.05 to 1.20."),
                                      QStringLiteral("version"), QStringLiteral("1.20"));
    const QCommandLineOption generation(
        QStringLiteral("generation"),
        QStringLiteral("Generation byte of the identification (the program takes 13 or less)."),
        QStringLiteral("N"), QStringLiteral("13"));
    const QCommandLineOption bus(QStringLiteral("bus"),
                                 QStringLiteral("Bus: connected, search (counts up, then "
                                                "connects) or notfound."),
                                 QStringLiteral("mode"), QStringLiteral("connected"));
    const QCommandLineOption steps(QStringLiteral("search-steps"),
                                   QStringLiteral("Scan-status requests a bus search takes."),
                                   QStringLiteral("N"), QStringLiteral("39"));
    const QCommandLineOption wire(QStringLiteral("wire"),
                                  QStringLiteral("Pace requests and answers at 9600 baud, 10 "
                                                 "bits a byte, like the real line."));
    const QCommandLineOption all_slots(
        QStringLiteral("all-slots"),
        QStringLiteral("The factory configuration fills all eight live slots (OBD only)."));
    const QCommandLineOption j1939(QStringLiteral("j1939"),
                                   QStringLiteral("The bus found is J1939 on the internal bus "
                                                  "(where listening has frames), not OBD."));
    const QCommandLineOption line_times(
        QStringLiteral("line-times"),
        QStringLiteral("Print \"request NS\" when a request's first byte comes and \"answer "
                       "NS R A\" when the last byte of an answer of A bytes to a request of R "
                       "bytes has gone; NS on the system's monotonic clock in nanoseconds."));
    const QCommandLineOption memory_out(
        QStringLiteral("memory-out"),
        QStringLiteral("When ended, write what the device holds to <file>: \"config\", "
                       "\"program\" and \"eeprom\" lines, each the name, a space and the bytes "
                       "in hexadecimal (the configuration block, the images the loader took)."),
        QStringLiteral("file"));
    parser.addOptions(
        {firmware, generation, bus, steps, wire, all_slots, j1939, line_times, memory_out});
    TSim_Fault_Options faults;
    faults.Add_To(parser);
    parser.process(app);

    int firmware_version = 0;
    if (!Parse_Firmware(parser.value(firmware), firmware_version))
        return Fail(QStringLiteral("--firmware takes a version like 1.20"));
    int generation_byte = 0;
    if (!Parse_Byte(parser.value(generation), generation_byte))
        return Fail(QStringLiteral("--generation takes a number 0..255"));
    int search_steps = 0;
    if (!Parse_Byte(parser.value(steps), search_steps))
        return Fail(QStringLiteral("--search-steps takes a number 0..255"));
    const QString bus_mode = parser.value(bus);
    Sim_Settings settings;
    if (bus_mode == QLatin1String("connected"))
        settings = Sim_Settings::Bus_Connected();
    else if (bus_mode == QLatin1String("search"))
        settings = Sim_Settings::Bus_Searching(search_steps);
    else if (bus_mode == QLatin1String("notfound"))
        settings = Sim_Settings::Bus_Not_Found(search_steps);
    else
        return Fail(QStringLiteral("--bus takes connected, search or notfound"));
    settings.Firmware = firmware_version;
    settings.Generation = static_cast<std::uint8_t>(generation_byte);
    settings.All_Slots = parser.isSet(all_slots);
    settings.J1939 = parser.isSet(j1939);
    if (const QString error = faults.Apply(parser, settings); !error.isEmpty()) return Fail(error);

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return Fail(QStringLiteral("no pseudo-terminal: %1").arg(qt_error_string(errno)));
    const char* name = ::ptsname(master);
    if (!name) return Fail(QStringLiteral("no pseudo-terminal name"));
    const QByteArray path(name);

    // A raw line from the start: nothing echoed back or translated, even for a client that
    // leaves the line settings as it finds them.
    const int slave = ::open(path.constData(), O_RDWR | O_NOCTTY);
    if (slave >= 0) {
        termios tio{};
        if (::tcgetattr(slave, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::cfsetispeed(&tio, B9600);
            ::cfsetospeed(&tio, B9600);
            tio.c_cflag |= CLOCAL | CREAD;
            ::tcsetattr(slave, TCSANOW, &tio);
        }
        ::close(slave);
    }
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);

    if (::pipe(Signal_Pipe) != 0) return Fail(QStringLiteral("no signal pipe"));
    for (const int fd : Signal_Pipe) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    QSocketNotifier quit(Signal_Pipe[0], QSocketNotifier::Read);
    QObject::connect(&quit, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction sa {};
    sa.sa_handler = On_Signal;
    sigemptyset(&sa.sa_mask);
    for (const int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);

    std::printf("%s\n", path.constData());
    std::fflush(stdout);

    int rc = 0;
    {
        TPty_Server server(master, settings, parser.isSet(wire), parser.isSet(line_times));
        faults.Start_Silence([&server](bool in_Silent) { server.Device().Settings().Silent = in_Silent; });
        rc = QCoreApplication::exec();
        if (parser.isSet(memory_out)) {
            const TSim_Device& device = server.Device();
            QFile file(parser.value(memory_out));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                rc = Fail(QStringLiteral("cannot write %1").arg(file.fileName()));
            else
                file.write("config " + device.Config_Block().toHex() + "\nprogram " +
                           device.Loader().Program_Image().toHex() + "\neeprom " +
                           device.Loader().EEPROM_Image().toHex() + '\n');
        }
    }
    ::close(master);
    return rc;
}
