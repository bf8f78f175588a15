// The drive log: rows against the simulated car's driving cycle through the link in virtual
// time, a lost link as one gap row, values that are no number, and files that cannot be
// written.

#include "commands/Kv_REC.h"
#include "link/Link_Fixture.h"
#include "sim/Sim_Car.h"

#include <QDateTime>
#include <QFileInfo>
#include <QtTest>

namespace {

struct Log_Row {
    QDateTime Time;
    QStringList Fields; // Slot, Command, Raw, Value, Event, Name, Unit
};

// The log's rows below its header; fails the test on a malformed line.
QList<Log_Row> Read_Log(const QString& in_Path) {
    const QByteArray data = Test_Read_File(in_Path);
    [&] {
        QVERIFY(data.startsWith(REC_Header));
        QVERIFY(data.endsWith("\r\n")); // no part line
    }();
    QList<Log_Row> rows;
    const QList<QByteArray> lines = data.mid(qstrlen(REC_Header)).split('\n');
    for (const QByteArray& line : lines) {
        if (line.isEmpty()) continue;
        const QStringList fields = QString::fromUtf8(line).chopped(1).split(u',');
        [&] {
            QVERIFY(line.endsWith('\r'));
            QCOMPARE(fields.size(), 8);
        }();
        if (fields.size() != 8) return {};
        const QDateTime time = QDateTime::fromString(fields[0], Qt::ISODateWithMs);
        [&] { QVERIFY2(time.isValid(), line.constData()); }();
        rows.append({time, fields.mid(1)});
    }
    return rows;
}

// The raw bytes the car sends for in_Code at step in_Step, as the device places them for an
// OBD command: the first two data bytes after the PID.
QString Car_Raw(std::uint32_t in_Code, std::uint32_t in_Step) {
    Sim_CAN_Data data{};
    if (!Sim_Car_Data(in_Code, false, Sim_Car_At(in_Step), data)) return {};
    return QStringLiteral("%1 %2")
        .arg(data[3], 2, 16, QLatin1Char('0'))
        .arg(data[4], 2, 16, QLatin1Char('0'))
        .toUpper();
}

constexpr std::uint32_t Code_Speed = 0x02010D00;
constexpr std::uint32_t Code_Coolant = 0x02010500;

} // namespace

class Test_Drive_Log : public QObject {
    Q_OBJECT

private slots:
    void init() {
        Sim_Settings device;
        device.All_Slots = true;
        F.Reset(device);
    }
    void cleanup() { F.Done(); }

    void rows_follow_the_driving_cycle_with_a_gap_for_a_lost_link();
    void value_that_is_no_number_logged_empty_data();
    void value_that_is_no_number_logged_empty();
    void name_and_unit_are_one_field_each_data();
    void name_and_unit_are_one_field_each();
    void file_that_cannot_be_made_records_nothing_data();
    void file_that_cannot_be_made_records_nothing();
    void full_disk_stops_the_log_keeping_its_rows();
    void full_disk_at_the_start_leaves_the_name_free();

private:
    int Answers() const { return static_cast<int>(F.View.Count(QStringLiteral("GEN_RPM"))); }
    TLink_Fixture F;
};

void Test_Drive_Log::rows_follow_the_driving_cycle_with_a_gap_for_a_lost_link() {
    QVERIFY(F.Connect_And_Poll());
    QVERIFY(REC_Start().isEmpty());
    QVERIFY(REC.On);
    QCOMPARE(QFileInfo(REC.Path).absolutePath(),
             QFileInfo(KV.User_File_Path + REC_Folder_Name + "/x").absolutePath());
    QVERIFY(QFileInfo(REC.Path).fileName().startsWith("2024-01-01_00-00-"));

    const int before = Answers();
    QVERIFY(F.Run_Until([&] { return Answers() >= before + 250; }, 60000));
    // Every row is on disk as it is counted: a crash now leaves a valid file.
    QCOMPARE(Read_Log(REC.Path).size(), REC.Rows);

    // The link lost for a while, then back.
    F.Device->Settings().Silent = true;
    QVERIFY(F.Run_Until([] { return !KV.Device_Connect; }, 10000));
    F.Clock->Advance(3000);
    F.Device->Settings().Silent = false;
    const int lost = Answers();
    QVERIFY(F.Run_Until([&] { return Answers() >= lost + 100; }, 60000));
    REC_Stop();
    F.Clock->Advance(1000);
    QVERIFY(!REC.On);

    const QList<Log_Row> rows = Read_Log(REC.Path);
    QCOMPARE(rows.size(), REC.Rows);
    // Runs of answers, each of all eight slots at one time, split by gap rows.
    QList<QList<QList<Log_Row>>> runs(1);
    QStringList gaps;
    for (const Log_Row& row : rows) {
        if (row.Fields[0].isEmpty()) {
            QCOMPARE(row.Fields.mid(0, 4), QStringList({"", "", "", ""}));
            QCOMPARE(row.Fields.mid(5), QStringList({"", ""}));
            gaps << row.Fields[4];
            QVERIFY(!runs.last().isEmpty()); // never two gaps in a row
            runs.append(QList<QList<Log_Row>>());
            continue;
        }
        QVERIFY(row.Fields[4].isEmpty());
        if (runs.last().isEmpty() || runs.last().last().first().Time != row.Time)
            runs.last().append(QList<Log_Row>());
        runs.last().last().append(row);
    }
    QCOMPARE(gaps, QStringList{REC_Event_Link_Lost});
    QVERIFY(runs[0].size() >= 250 && runs[1].size() >= 90);
    // The gap lies between the last values before the loss and the first after it.
    const QDateTime gap_time = rows[runs[0].size() * Max_CAN_Num].Time;
    QVERIFY(runs[0].last().first().Time <= gap_time);
    QVERIFY(runs[1].first().first().Time > gap_time.addMSecs(3000));

    // Each answer: the eight slots in order with their commands, each slot's raw bytes those
    // the car sends at one step of its cycle, the steps following each other within a run.
    std::uint32_t step = 0;
    for (const auto& run : runs) {
        // Where in the cycle the run starts: the step whose values the whole run has.
        auto matches = [&](std::uint32_t in_First) {
            for (qsizetype a = 0; a < run.size(); ++a)
                for (const Log_Row& row : run[a])
                    if (row.Fields[2] != Car_Raw(row.Fields[1].toUInt(nullptr, 16),
                                                 in_First + static_cast<std::uint32_t>(a)))
                        return false;
            return true;
        };
        const std::uint32_t last = step + 300;
        while (step < last && !matches(step))
            ++step;
        QVERIFY2(step < last, "no step of the driving cycle gives this run's raw bytes");
        for (qsizetype a = 0; a < run.size(); ++a) {
            const Sim_Car_Values car = Sim_Car_At(step + static_cast<std::uint32_t>(a));
            QCOMPARE(run[a].size(), Max_CAN_Num);
            for (int k = 1; k <= Max_CAN_Num; ++k) {
                const QStringList& fields = run[a][k - 1].Fields;
                QCOMPARE(fields[0], QString::number(k));
                QCOMPARE(fields[1].toUInt(nullptr, 16), CFG.Cmd_Code[k]);
                // Named as the value's box is titled, so the row reads without the table.
                QCOMPARE(fields[6].isEmpty() ? fields[5] : fields[5] + ", " + fields[6],
                         F.View.Boxes[std::size_t(k)].Caption);
                if (CFG.Cmd_Code[k] == Code_Speed) {
                    QCOMPARE(fields[3], QString::number(car.Speed));
                    QCOMPARE(fields.mid(5), QStringList({"Vehicle speed", "km/h"}));
                }
                if (CFG.Cmd_Code[k] == Code_Coolant) {
                    QCOMPARE(fields[3], QString::number(car.Coolant));
                    QCOMPARE(fields.mid(5), QStringList({"Engine coolant temperature", "\u00B0C"}));
                }
            }
        }
        step += static_cast<std::uint32_t>(run.size());
    }
    // The values moved over the drive: the rows are not one value repeated.
    QSet<QString> speeds;
    for (const Log_Row& row : rows)
        if (row.Fields[1].toUInt(nullptr, 16) == Code_Speed) speeds << row.Fields[3];
    QVERIFY(speeds.size() > 5);
}

void Test_Drive_Log::value_that_is_no_number_logged_empty_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");
    QTest::newRow("number") << "-12.5"
                            << "-12.5";
    QTest::newRow("blanks around") << " 7 "
                                   << "7";
    QTest::newRow("infinite") << "INF"
                              << "";
    QTest::newRow("not a number") << "NAN"
                                  << "";
    QTest::newRow("evaluator error") << "Error"
                                     << "";
    QTest::newRow("decimal comma") << "1,5"
                                   << "";
    QTest::newRow("empty") << ""
                           << "";
}

void Test_Drive_Log::value_that_is_no_number_logged_empty() {
    QFETCH(QString, text);
    QFETCH(QString, value);
    F.Clock->Advance(1250);
    QVERIFY(REC_Start().isEmpty());
    QVERIFY(REC_Add_Value(3, 0x02010500, 0x1A, 0xF0, text, "Coolant", "\u00B0C").isEmpty());
    QCOMPARE(Test_Read_File(REC.Path), QByteArray(REC_Header) +
                                           "2024-01-01T00:00:01.250Z,3,02010500,1A F0," +
                                           value.toUtf8() + ",,Coolant,\u00B0C\r\n");
}

void Test_Drive_Log::name_and_unit_are_one_field_each_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QByteArray>("fields"); // as written, after the Event field
    QTest::newRow("plain") << "Engine speed"
                           << "rpm" << QByteArray("Engine speed,rpm");
    QTest::newRow("no unit") << "Gear"
                             << "" << QByteArray("Gear,");
    QTest::newRow("separator") << "Speed, front axle"
                               << "km/h" << QByteArray("\"Speed, front axle\",km/h");
    QTest::newRow("quote") << "Tyre 22\" rim"
                           << "\"" << QByteArray("\"Tyre 22\"\" rim\",\"\"\"\"");
    QTest::newRow("line end") << "Oil\r\npressure"
                              << "bar" << QByteArray("\"Oil\r\npressure\",bar");
    QTest::newRow("beyond ASCII") << "K\u00FChlmittel"
                                  << "\u00B0C" << QString("K\u00FChlmittel,\u00B0C").toUtf8();
}

void Test_Drive_Log::name_and_unit_are_one_field_each() {
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(QByteArray, fields);
    QVERIFY(REC_Start().isEmpty());
    QVERIFY(REC_Add_Value(1, 0x02010C00, 0x0C, 0x58, "790", name, unit).isEmpty());
    QCOMPARE(Test_Read_File(REC.Path), QByteArray(REC_Header) +
                                           "2024-01-01T00:00:00.000Z,1,02010C00,0C 58,790,," +
                                           fields + "\r\n");
}

void Test_Drive_Log::file_that_cannot_be_made_records_nothing_data() {
    QTest::addColumn<QString>("folder"); // the user data folder, under the test's folder
    QTest::addColumn<QString>("file");   // the file asked for; empty: the session's own
    QTest::newRow("folder under a file") << "plain/"
                                         << "";
    QTest::newRow("given file in a missing folder") << ""
                                                    << "missing/drive.csv";
    QTest::newRow("given file exists") << ""
                                       << "plain";
}

void Test_Drive_Log::file_that_cannot_be_made_records_nothing() {
    QFETCH(QString, folder);
    QFETCH(QString, file);
    Test_Write_File(F.Folder + "plain", "kept");
    if (!folder.isEmpty()) KV.User_File_Path = F.Folder + folder;
    const QString path = file.isEmpty() ? QString() : F.Folder + file;
    const QString error = REC_Start(path);
    QVERIFY2(error.startsWith("Could not save "), qPrintable(error));
    QVERIFY(!REC.On);
    QVERIFY(REC_Add_Value(1, 1, 2, 3, "4", "Speed", "km/h")
                .isEmpty()); // not recording: nothing, no error
    QCOMPARE(Test_Read_File(F.Folder + "plain"), QByteArray("kept"));
}

void Test_Drive_Log::full_disk_stops_the_log_keeping_its_rows() {
    QVERIFY(F.Connect_And_Poll());
    QVERIFY(REC_Start().isEmpty());
    QVERIFY(F.Run_Until([] { return REC.Rows >= 20; }, 10000));
    QByteArray kept;
    {
        // Room for a few rows more, then none.
        const TFull_Disk full(static_cast<rlim_t>(QFileInfo(REC.Path).size() + 200));
        QVERIFY(F.Run_Until([] { return !REC.On; }, 10000));
        kept = Test_Read_File(REC.Path);
    }
    const QList<Log_Row> rows = Read_Log(REC.Path);
    QCOMPARE(rows.size(), REC.Rows); // whole rows only
    QCOMPARE(Test_Read_File(REC.Path), kept);
    const TTest_View::Message& message = F.View.Messages.last();
    QCOMPARE(message.Num, int(MSG_Num_Cannot_Save_File));
    QCOMPARE(message.Color, MSG_Color_Error);
    QVERIFY2(message.Text.startsWith("Could not save " + QDir::toNativeSeparators(REC.Path) + ": "),
             qPrintable(message.Text));
    QVERIFY(F.View.Log.contains(QStringLiteral("GEN_REC_State()")));
    // Said once; the link goes on, the file stays as it was.
    const qsizetype messages = F.View.Messages.size();
    QVERIFY(F.Run_Until([&] { return Answers() >= 200; }, 60000));
    QCOMPARE(F.View.Messages.size(), messages);
    QCOMPARE(Test_Read_File(REC.Path), kept);
}

// The file named on the command line could not take even its header: nothing is left in the
// way, and the same name records once the disk has room again.
void Test_Drive_Log::full_disk_at_the_start_leaves_the_name_free() {
    const QString path = Test_Temp_Folder() + "drive.csv";
    {
        const TFull_Disk full(4);
        QVERIFY(REC_Start(path).startsWith("Could not save " + QDir::toNativeSeparators(path)));
    }
    QVERIFY(!REC.On);
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(REC_Start(path), QString());
    QVERIFY(REC.On);
    QCOMPARE(Test_Read_File(path), QByteArray(REC_Header));
}

QTEST_GUILESS_MAIN(Test_Drive_Log)
#include "tst_drive_log.moc"
