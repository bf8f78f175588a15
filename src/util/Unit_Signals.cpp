#include "util/Unit_Signals.h"

#ifdef Q_OS_UNIX

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A signal handler may only write to a descriptor: it writes the signal's number to one end
// of this pair, the event loop reads the other. Process-wide, as the handlers are.
int Signal_Fds[2] = {-1, -1};

void Signal_Handler(int in_Signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(in_Signal);
    [[maybe_unused]] const ssize_t written = ::write(Signal_Fds[0], &number, 1);
    errno = saved;
}

QString Signal_Name(int in_Signal) {
    switch (in_Signal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(in_Signal);
    }
}

} // namespace

bool Signals_Install_Close(std::function<void(const QString& in_Signal)> in_Close) {
    if (Signal_Fds[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, Signal_Fds) != 0) return false;
    auto* notifier =
        new QSocketNotifier(Signal_Fds[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [in_Close] {
        unsigned char number = 0;
        if (::read(Signal_Fds[1], &number, 1) == 1) in_Close(Signal_Name(number));
    });
    struct sigaction action = {};
    action.sa_handler = Signal_Handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool installed = true;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        installed = ::sigaction(signal, &action, nullptr) == 0 && installed;
    return installed;
}

#else

bool Signals_Install_Close(std::function<void(const QString& in_Signal)>) {
    return true;
}

#endif
