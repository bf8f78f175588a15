/*
 * Puts the simulator and the program under test side by side as processes, or sets up the link
 * inside the benchmark itself, and turns the simulator's time stamps into figures. Bench_Start_Sim
 * takes the first output line as the port name, so a TBench_Line is attached to the same process
 * only afterwards. From then on each request and answer line becomes an entry that
 * Bench_Line_Exchanges pairs by time. The helpers for folders, environment and listen index
 * prepare the data beforehand.
 */
#include "Bench_Sim.h"

#include "app/Kv_SET.h"
#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "link/Kv_ECU.h"
#include "link/Kv_GEN_View.h"
#include "link/Unit_ComPort.h"
#include "loader/Kv_LDR_View.h"
#include "util/IniFile.h"
#include "util/Unit_Timers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>

QString Bench_Start_Sim(QProcess& io_Sim, const QString& in_Program, const char* in_Bench,
                        const QStringList& in_Arguments) {
    if (!QFileInfo::exists(in_Program)) {
        std::fprintf(stderr, "%s: %s not found\n", in_Bench, qPrintable(in_Program));
        return {};
    }
    io_Sim.start(in_Program, in_Arguments);
    if (!io_Sim.waitForStarted(5000) || !io_Sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "%s: kvr4-sim did not start\n", in_Bench);
        return {};
    }
    // Takes one line only; anything printed after it stays buffered in io_Sim for a TBench_Line to
    // read.
    return QString::fromLocal8Bit(io_Sim.readLine()).trimmed();
}

qint64 Bench_Monotonic_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TBench_Line::TBench_Line(QProcess& in_Sim) : FSim(in_Sim) {
    FConnection = QObject::connect(&FSim, &QProcess::readyReadStandardOutput, [this] { Read(); });
    // Lines buffered before the connection was made raise no signal of their own, so they are
    // fetched here.
    Read();
}

TBench_Line::~TBench_Line() {
    // The lambda holds this, and the process belongs to the caller and can outlive this object.
    QObject::disconnect(FConnection);
}

void TBench_Line::Read() {
    // A line still without its end stays in the process's buffer until the rest arrives.
    while (FSim.canReadLine()) {
        const QList<QByteArray> fields = FSim.readLine().trimmed().split(' ');
        if (fields.size() == 2 && fields[0] == "request")
            Requests.push_back(fields[1].toLongLong());
        else if (fields.size() == 4 && fields[0] == "answer")
            Answers.push_back({fields[1].toLongLong(), fields[2].toInt(), fields[3].toInt()});
    }
}

void Bench_Copy_Program_Folders(const QString& in_Exe_Dir) {
    for (const QString& folder :
         {QStringLiteral("Styles"), QStringLiteral("Language"), QStringLiteral("Hex")}) {
        const QDir from(QCoreApplication::applicationDirPath() + QLatin1Char('/') + folder);
        const QString to = in_Exe_Dir + QLatin1Char('/') + folder;
        QDir().mkpath(to);
        // QFile::copy does not overwrite, so a file already in the target folder keeps its
        // content.
        for (const QString& name : from.entryList(QDir::Files))
            QFile::copy(from.filePath(name), to + QLatin1Char('/') + name);
    }
}

QProcessEnvironment Bench_Program_Environment(const QString& in_Home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), in_Home);
    // These variables take precedence over HOME when set, and would lead back to the user's own
    // folders.
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                               "XDG_STATE_HOME", "XDG_DOCUMENTS_DIR"})
        environment.remove(QString::fromLatin1(folder));
    return environment;
}

void Bench_Start_Program(QProcess& io_Program, const QString& in_Program, const QString& in_Port,
                         const QString& in_Platform, const QString& in_Home) {
    QProcessEnvironment environment = Bench_Program_Environment(in_Home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), in_Platform);
    io_Program.setProcessEnvironment(environment);
    io_Program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    io_Program.setStandardOutputFile(QProcess::nullDevice());
    io_Program.start(in_Program, {QStringLiteral("--port"), in_Port});
}

void Bench_Stop_Program(QProcess& io_Program, QProcess& io_Sim) {
    io_Program.kill();
    io_Program.waitForFinished(5000);
    io_Sim.terminate();
    io_Sim.waitForFinished(5000);
}

Bench_Line_Figures Bench_Line_Exchanges(const TBench_Line& in_Line, std::size_t in_First,
                                        std::size_t in_Last, int in_Delay_ms) {
    // Milliseconds a byte takes on the line, about 1.042.
    constexpr double Byte_ms = 10.0 * 1000.0 / 9600.0;
    Bench_Line_Figures figures;
    // in_Last must itself be a recorded request, since its time closes the last exchange.
    if (in_Last <= in_First || in_Last >= in_Line.Requests.size()) return figures;
    std::vector<double> exchanges;
    std::vector<double> gaps;
    std::size_t a = 0;
    // Both lists are in time order, so a only moves forward and the answers are walked once for
    // the whole range.
    for (std::size_t k = in_First; k < in_Last; ++k) {
        // The answer to request k is the first after it, before the next request.
        while (a < in_Line.Answers.size() && in_Line.Answers[a].ns < in_Line.Requests[k])
            ++a;
        // Returns fresh figures, so the sums gathered so far are dropped and Exchanges is 0.
        if (a >= in_Line.Answers.size() || in_Line.Answers[a].ns > in_Line.Requests[k + 1])
            return {};
        const TBench_Line::Answer& answer = in_Line.Answers[a];
        figures.Request_Bytes = answer.Request_Bytes;
        figures.Answer_Bytes = answer.Answer_Bytes;
        // With a delay of 10 ms, 8 request bytes and 12 answer bytes this adds 10 + 20 * 1.042,
        // about 30.8 ms.
        figures.Allowed_ms += in_Delay_ms + (answer.Request_Bytes + answer.Answer_Bytes) * Byte_ms;
        gaps.push_back(double(in_Line.Requests[k + 1] - answer.ns) / 1e6);
        exchanges.push_back(double(in_Line.Requests[k + 1] - in_Line.Requests[k]) / 1e6);
    }
    figures.Exchanges = in_Last - in_First;
    figures.Measured_ms = double(in_Line.Requests[in_Last] - in_Line.Requests[in_First]) / 1e6;
    figures.Ratio = figures.Allowed_ms / figures.Measured_ms;
    std::sort(exchanges.begin(), exchanges.end());
    std::sort(gaps.begin(), gaps.end());
    // For an even count this is the upper of the two middle values: the third of four.
    figures.Middle_ms = exchanges[exchanges.size() / 2];
    figures.Slowest_ms = exchanges.back();
    figures.Middle_Gap_ms = gaps[gaps.size() / 2];
    return figures;
}

QString Bench_ID_Text(std::uint32_t in_Value) {
    // Padded to eight digits: 0x1AB gives 000001AB.
    return QStringLiteral("%1").arg(in_Value, 8, 16, QLatin1Char('0')).toUpper();
}

void Bench_Write_Listen_Index(int in_Count, std::uint32_t in_First) {
    QFile::remove(KV.LOG_File_Path);
    // The index in memory is emptied along with the file, so neither keeps earlier identifiers.
    LSN_Index = {};
    TIniFile ini(KV.LOG_File_Path);
    ini.WriteInteger("ID", "Cnt", in_Count);
    // Counts from 1, so in_First itself is not listed: 3 after 0x10000000 gives 10000001 to
    // 10000003.
    for (int k = 1; k <= in_Count; ++k)
        ini.WriteString("ID", QString::number(k), Bench_ID_Text(in_First + std::uint32_t(k)));
    ini.UpdateFile();
}

TBench_Link::TBench_Link(const QString& in_Port, TGEN_View& in_View) {
    Create_Timers(FClock);
    ECU_Set_Timers();
    GEN_View.Set(&in_View);
    Ports.Enumerate = [] { return QList<Port_Info>(); };
    Ports.Extra_Ports = {in_Port};
    Settings.ComPort_Name = in_Port;
}

TBench_Link::~TBench_Link() {
    GEN_View.Set(nullptr);
    LDR_View.Set(nullptr);
    Ports = {};
    // FClock is a member and is destroyed after this body, so the timers go while their clock
    // still exists.
    Destroy_Timers();
}

bool Bench_Run_Until(const std::function<bool()>& in_Done, const QElapsedTimer& in_Wall,
                     qint64 in_Until_ms) {
    // processEvents() with a time limit drops WaitForMoreEvents and never sleeps, which would
    // take a whole core from the program measured. It waits for events instead, and this
    // timer bounds each wait so that the end time is still seen.
    QTimer wake;
    wake.start(50);
    while (!in_Done() && in_Wall.elapsed() < in_Until_ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Asked once more, so a condition met during the last wait still counts; in_Done must
    // therefore bear repeated calls.
    return in_Done();
}
