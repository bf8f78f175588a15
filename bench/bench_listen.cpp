// Listen recording and listing speed against the serial line's own frame rate.
//
// Recording: every listened frame registers its identifier in the index and appends its
// line to the identifier's file, with 5,000 identifiers already in the index; then again
// with the frame also appended to the session's candump capture.
// Listing: the listen window's list of 10,000 identifiers, largest file first.

#include "Bench_Sim.h"
#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

constexpr double Recording_Goal = 8000.0; // frames per second
constexpr double Listing_Goal_ms = 100.0;

// The fastest the device can hand over frames: one listen-data answer (command 0x2C) at
// the largest payload that fits the 255-byte receive buffer, 12 bytes per frame, after its
// 5-byte request, at 9600 baud with 10 bits per byte (start, 8 data, stop). The 0x2B length
// request and answer that precede it in each cycle only lower the rate.
double Line_Frames_Per_Second(bool in_With_Length_Request) {
    const int payload = ((255 - 3) / 12) * 12;
    const int frames = payload / 12;
    int bytes = 5 + payload + 3;
    if (in_With_Length_Request) bytes += 5 + 5;
    return frames / (bytes * 10.0 / 9600.0);
}

void Use_Folder(const QString& in_Folder) {
    KV = {};
    KV.CMD_File_Path = in_Folder + "/";
    KV.LOG_File_Path = KV.CMD_File_Path + "KV-R4.cmd";
    QDir().mkpath(KV.CMD_File_Path);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // "record" or "list" runs one part only (for profiling).
    const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const double line_rate = Line_Frames_Per_Second(false);
    std::printf("serial line: at most %.1f listened frames/s (%.1f with the length request)\n",
                line_rate, Line_Frames_Per_Second(true));

    // Recording with 5,000 identifiers registered; frames cycle over 500 of them. Then the
    // same with each frame also appended to the session's capture.
    if (only.isEmpty() || only == "record") {
        QTemporaryDir dir;
        Use_Folder(dir.path() + "/record");
        const int known = 5000;
        const std::uint32_t first = 0x18F00000;
        Bench_Write_Listen_Index(known, first);
        const QString line = QStringLiteral("10 20 30 40 50 60 70 80 ");
        const int frames = 40000;
        for (const bool capture : {false, true}) {
            QRandomGenerator random(1939);
            QElapsedTimer timer;
            timer.start();
            const std::clock_t cpu_start = std::clock();
            int failed = 0;
            for (int k = 0; k < frames; ++k) {
                const QString id = Bench_ID_Text(first + 1 + random.bounded(500) * 10);
                if (!Save_Listen_Commands(id, QString())) ++failed;
                if (!Save_Listen_Commands_Data(id, line)) ++failed;
                if (capture && !LSN_Capture_Frame(id, line)) ++failed;
            }
            const double seconds = timer.nsecsElapsed() / 1e9;
            const double cpu_seconds = double(std::clock() - cpu_start) / CLOCKS_PER_SEC;
            const double rate = frames / seconds;
            std::printf("recording%s: %d frames, %d identifiers known: %.0f frames/s "
                        "(%.2f x the 8,000 goal, %.0f x the line's %.1f frames/s; "
                        "%.1f us CPU per frame)%s\n",
                        capture ? " with the capture" : "", frames, known, rate,
                        rate / Recording_Goal, rate / line_rate, line_rate,
                        cpu_seconds * 1e6 / frames, failed ? " FAILED WRITES" : "");
        }
        if (LSN_Capture.Frames != frames)
            std::printf("capture: %lld frames, not %d\n",
                        static_cast<long long>(LSN_Capture.Frames), frames);
        LSN_Session_End();

        // New identifiers: the index is saved at most once a second.
        const int fresh = 200;
        QElapsedTimer timer;
        timer.start();
        for (int k = 0; k < fresh; ++k)
            Save_Listen_Commands(Bench_ID_Text(0x0C000000 + std::uint32_t(k)), QString());
        std::printf("registering: %d new identifiers after %d: %.2f ms each\n", fresh, known,
                    timer.nsecsElapsed() / 1e6 / fresh);
    }

    // Listing 10,000 identifiers, each with a data file of 0..99 lines.
    if (only.isEmpty() || only == "list") {
        QTemporaryDir dir;
        Use_Folder(dir.path() + "/list");
        const int count = 10000;
        const std::uint32_t first = 0x10000000;
        Bench_Write_Listen_Index(count, first);
        const QByteArray line = "10 20 30 40 50 60 70 80 \r\n";
        QRandomGenerator random(1979);
        for (int k = 1; k <= count; ++k) {
            QFile file(KV.CMD_File_Path + Bench_ID_Text(first + std::uint32_t(k)) + ".cmd");
            if (!file.open(QIODevice::WriteOnly)) continue;
            file.write(line.repeated(int(random.bounded(100))));
        }
        double best = 1e9;
        double worst = 0;
        qsizetype listed = 0;
        double cpu_best = 1e9;
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer timer;
            timer.start();
            const std::clock_t cpu_start = std::clock();
            const LSN_List list = LSN_Get_List();
            const double ms = timer.nsecsElapsed() / 1e6;
            cpu_best = std::min(cpu_best, double(std::clock() - cpu_start) * 1e3 / CLOCKS_PER_SEC);
            best = std::min(best, ms);
            worst = std::max(worst, ms);
            listed = list.Items.size();
        }
        std::printf("listing: %lld identifiers in window order: %.1f ms best, %.1f ms worst of 5 "
                    "(%.2f x the 100 ms budget at worst; %.1f ms CPU at best)\n",
                    static_cast<long long>(listed), best, worst, worst / Listing_Goal_ms, cpu_best);
    }
    return 0;
}
