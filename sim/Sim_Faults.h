#pragma once
// The simulated device's faults as command-line options, shared by kvr4-sim and the
// program's --simulator, so that a user or a test brings one about by hand.

#include "sim/Sim_Device.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <functional>

class TSim_Fault_Options {
public:
    // Adds the options to io_Parser, each description after in_Lead.
    void Add_To(QCommandLineParser& io_Parser, const QString& in_Lead = {}) const;
    // Applies the parsed options to io_Settings; returns what is wrong with them, or empty.
    QString Apply(const QCommandLineParser& in_Parser, Sim_Settings& io_Settings);
    // Plans the silence asked for (none: nothing) with real-time timers: in_Set_Silent(true)
    // when it begins, in_Set_Silent(false) when it ends.
    void Start_Silence(const std::function<void(bool)>& in_Set_Silent) const;

private:
    const QCommandLineOption FDrop{QStringLiteral("drop-config-byte"),
                                   QStringLiteral("A configuration write does not keep frame "
                                                  "byte <N> (3 and up): the old value stays."),
                                   QStringLiteral("N")};
    const QCommandLineOption FAlter{QStringLiteral("alter-config-byte"),
                                    QStringLiteral("A configuration write stores frame byte <N> "
                                                   "(3 and up) one higher than written."),
                                    QStringLiteral("N")};
    const QCommandLineOption FSilent_At{QStringLiteral("silent-at"),
                                        QStringLiteral("Go silent <ms> milliseconds after the "
                                                       "start, for --silent-for milliseconds."),
                                        QStringLiteral("ms")};
    const QCommandLineOption FSilent_For{
        QStringLiteral("silent-for"),
        QStringLiteral("How long the silence of --silent-at lasts (default 5000)."),
        QStringLiteral("ms"), QStringLiteral("5000")};
    const QCommandLineOption FCut_Write{
        QStringLiteral("cut-at-config-write"),
        QStringLiteral("Cut the line at the first configuration write: <N> frames from it on "
                       "(the write included) are not heard, the configuration stays as it was."),
        QStringLiteral("N")};
    const QCommandLineOption FCut_Block{
        QStringLiteral("cut-at-block"),
        QStringLiteral("Cut the line at firmware transfer block <N>: the loader hears nothing "
                       "for six frames, then the device starts again as after power-up."),
        QStringLiteral("N")};
    int FSilent_At_ms = -1;
    int FSilent_For_ms = 0;
};
