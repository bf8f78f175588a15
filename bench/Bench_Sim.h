#pragma once
// Shared by the benchmarks that run the link against kvr4-sim on a real pseudo-terminal,
// and by those that fill the listen folder.

#include "util/Unit_Clock.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// Starts in_Program with in_Arguments, by default --wire (the real line rate), and returns
// the pseudo-terminal it serves; empty, with a message naming in_Bench, when the program is
// missing or silent.
QString Bench_Start_Sim(QProcess& io_Sim, const QString& in_Program, const char* in_Bench,
                        const QStringList& in_Arguments = {QStringLiteral("--wire")});

// A listen identifier as the index and the file names spell it.
QString Bench_ID_Text(std::uint32_t in_Value);
// A fresh listen index in the data folder of KV: in_Count identifiers after in_First.
void Bench_Write_Listen_Index(int in_Count, std::uint32_t in_First);

// The system's monotonic clock in nanoseconds, the clock of kvr4-sim --line-times.
qint64 Bench_Monotonic_ns();

// What kvr4-sim --line-times tells of the line, gathered as the event loop runs: when each
// request's first byte came and each answer's last byte went out.
class TBench_Line {
public:
    struct Answer {
        qint64 ns;
        int Request_Bytes;
        int Answer_Bytes;
    };
    // Reads in_Sim's standard output from now on.
    explicit TBench_Line(QProcess& in_Sim);
    ~TBench_Line();
    TBench_Line(const TBench_Line&) = delete;
    TBench_Line& operator=(const TBench_Line&) = delete;
    std::vector<qint64> Requests;
    std::vector<Answer> Answers;

private:
    void Read();
    QProcess& FSim;
    QMetaObject::Connection FConnection;
};

// Copies the program's folders (styles, languages, firmware files) beside the private
// program folder in_Exe_Dir, so the windows look and cost as they do for the user, with no
// message about missing files kept on screen.
void Bench_Copy_Program_Folders(const QString& in_Exe_Dir);

// The environment of a program started with its home in in_Home, so that the user's
// settings and documents are never touched.
QProcessEnvironment Bench_Program_Environment(const QString& in_Home);

// Starts the program in_Program (kvr4) on in_Port with its windows on in_Platform and its
// home in in_Home, so that the user's settings and documents are never touched.
void Bench_Start_Program(QProcess& io_Program, const QString& in_Program, const QString& in_Port,
                         const QString& in_Platform, const QString& in_Home);

// The program killed and the simulator ended, each waited for.
void Bench_Stop_Program(QProcess& io_Program, QProcess& io_Sim);

// The exchanges from request in_First to request in_Last of in_Line, against what the line
// allows for the same frames (each its send delay + request bytes + answer bytes at 9600
// baud, 10 bits a byte). Exchanges 0 when a request in the range went unanswered.
struct Bench_Line_Figures {
    std::size_t Exchanges = 0;
    double Measured_ms = 0;
    double Allowed_ms = 0;
    double Ratio = 0;     // allowed / measured
    double Middle_ms = 0; // the middle exchange, request to request
    double Slowest_ms = 0;
    double Middle_Gap_ms = 0; // the middle time from an answer's last byte to the next request
    int Request_Bytes = 0;    // of the last exchange
    int Answer_Bytes = 0;
};
Bench_Line_Figures Bench_Line_Exchanges(const TBench_Line& in_Line, std::size_t in_First,
                                        std::size_t in_Last, int in_Delay_ms);

class TGEN_View;

// The program's link on real time with the port in_Port as the only one, the main window's
// view in_View; undone (view, ports, timers) when it goes.
class TBench_Link {
public:
    TBench_Link(const QString& in_Port, TGEN_View& in_View);
    ~TBench_Link();
    TBench_Link(const TBench_Link&) = delete;
    TBench_Link& operator=(const TBench_Link&) = delete;

private:
    TQt_Clock FClock;
};

// Runs the event loop until in_Done or until in_Wall reads in_Until_ms; in_Done's result.
bool Bench_Run_Until(const std::function<bool()>& in_Done, const QElapsedTimer& in_Wall,
                     qint64 in_Until_ms);
