#pragma once
// The system's requests to end the program (SIGTERM at a logout or shutdown, SIGINT from
// the terminal, SIGHUP when the terminal goes) handed to the event loop.

#include <QString>
#include <functional>

// in_Close runs in the event loop of the main thread, once for each such signal, with the
// signal's name ("SIGTERM"). False when the handlers could not be installed; nothing is
// installed where the system has no such signals.
bool Signals_Install_Close(std::function<void(const QString& in_Signal)> in_Close);
