// The program killed (SIGKILL) at random moments while it copies its default tables, listens,
// records and saves its listen index, then started again: every file it keeps is whole, old or
// new, and the next start lists every identifier recorded. `app_kills --kills N --seed S` runs
// more kills or a given sequence; a failure prints the seed.

#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "common/Test_Common.h"
#include "util/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#include <vector>

namespace {

int Kills_Asked = 6;
quint32 Seed_Asked = 0;

const QStringList Shipped_Tables{"J1939.ini", "J1979.ini"};

} // namespace

class Test_Kills : public QObject {
    Q_OBJECT

private slots:
    void killed_at_random_moments_loses_nothing();

private:
    QString FHome;
    // The user data folder the program makes in FHome's documents, wherever its layout
    // puts it.
    QString User_Folder() const {
        QDirIterator folders(FHome + "Documents", {"KV-R4"}, QDir::Dirs,
                             QDirIterator::Subdirectories);
        return folders.hasNext() ? folders.next() + "/" : FHome + "Documents/KV-R4/";
    }
    void Start(QProcess& io_Program, const QStringList& in_Arguments) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", FHome);
        env.insert("XDG_CONFIG_HOME", FHome + ".config");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        io_Program.setProcessEnvironment(env);
        io_Program.setProcessChannelMode(QProcess::MergedChannels);
        io_Program.start(QCoreApplication::applicationDirPath() + "/kvr4",
                         QStringList{"--simulator"} + in_Arguments);
        QVERIFY2(io_Program.waitForStarted(10000), qPrintable(io_Program.errorString()));
    }
    // What a kill may leave: each file whole as it was or whole as it was going to be.
    QString Files_Whole() const;
    QStringList Data_File_IDs() const {
        QStringList ids;
        for (const QString& name :
             QDir(User_Folder() + "Command").entryList({"????????.cmd"}, QDir::Files))
            if (name != "KV-R4.cmd") ids << name.left(8);
        return ids;
    }
    qint64 Recorded_Bytes() const {
        qint64 bytes = 0;
        for (const QString& id : Data_File_IDs())
            bytes += QFileInfo(User_Folder() + "Command/" + id + ".cmd").size();
        return bytes;
    }
    QStringList Index_IDs() const {
        const TIniFile index(User_Folder() + "Command/KV-R4.cmd");
        QStringList ids;
        for (int n = 1; n <= index.ReadInteger("ID", "Cnt", 0); ++n)
            ids << index.ReadString("ID", QString::number(n), QString());
        ids.sort();
        return ids;
    }
};

QString Test_Kills::Files_Whole() const {
    const QString user = User_Folder();
    for (const QString& name : Shipped_Tables) {
        if (!QFile::exists(user + name)) continue;
        QFile shipped(":/Command/" + name);
        if (!shipped.open(QIODevice::ReadOnly)) return "no shipped " + name;
        if (Test_Read_File(user + name) != shipped.readAll())
            return name + " is not the shipped one";
    }
    QDirIterator files(user, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QFileInfo file(files.next());
        const QByteArray data = Test_Read_File(file.filePath());
        const QString name = file.fileName();
        if (name.endsWith(".ini") || name.endsWith(".cfg") || name == "KV-R4.cmd") {
            if (TIniFile(file.filePath()).Load_Status() != File_Status::Read || data.isEmpty())
                return name + " cannot be read: " + data.left(200);
        } else if (name.endsWith(".cmd")) {
            if (data.size() % LSN_Line_Size != 0) return name + " ends in a part line";
        } else if (!data.isEmpty() && !data.endsWith('\n')) {
            return name + " ends in a part line"; // the capture
        }
    }
    for (const QString& name : QDir(FHome).entryList({"drive-*.csv"}, QDir::Files)) {
        const QByteArray data = Test_Read_File(FHome + name);
        if (!data.isEmpty() && !data.endsWith("\r\n")) return name + " ends in a part row";
    }
    return {};
}

void Test_Kills::killed_at_random_moments_loses_nothing() {
    const quint32 seed = Seed_Asked ? Seed_Asked : QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    FHome = Test_Temp_Folder();
    for (int k = 0; k < Kills_Asked; ++k) {
        const QString run = QString("seed %1, kill %2: ").arg(seed).arg(k + 1);
        // Half of the starts copy the default tables again; even kills fall in the start-up.
        if (random.bounded(2) == 0)
            for (const QString& name : Shipped_Tables)
                QFile::remove(User_Folder() + name);
        const bool listening = k % 2 == 1;
        const int after_ms = random.bounded(listening ? 1500 : 400);
        QProcess program;
        Start(program, {"--show", "listen", "--record", FHome + QString("drive-%1.csv").arg(k)});
        // Odd kills fall while it listens: once it has recorded anything, however slow the
        // machine is today.
        const qint64 recorded = Recorded_Bytes();
        for (int waited = 0; listening && waited < 60000 && Recorded_Bytes() == recorded &&
                             !program.waitForFinished(50);
             waited += 50) {
        }
        // It never ends on its own while it listens.
        QVERIFY2(program.state() != QProcess::NotRunning,
                 qPrintable(run + QString("the program ended (%1): ").arg(program.exitCode()) +
                            program.readAll()));
        if (!program.waitForFinished(after_ms)) program.kill();
        QVERIFY2(program.state() == QProcess::NotRunning || program.waitForFinished(10000),
                 qPrintable(run + "the program did not end"));
        const QString broken = Files_Whole();
        QVERIFY2(broken.isEmpty(), qPrintable(run + broken));
    }
    // The next start works, and lists what the killed ones recorded without listening again.
    QProcess program;
    Start(program, {"--screenshot", FHome + "listen.png"});
    QVERIFY2(program.waitForFinished(90000), qPrintable(QString("seed %1").arg(seed)));
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
             qPrintable(QString("seed %1: %2").arg(seed).arg(program.readAll())));
    QVERIFY(QFile::exists(FHome + "listen.png"));
    const QString broken = Files_Whole();
    QVERIFY2(broken.isEmpty(), qPrintable(QString("seed %1: %2").arg(seed).arg(broken)));
    QVERIFY2(!Data_File_IDs().isEmpty(), qPrintable(User_Folder() + " " + program.readAll()));
    QCOMPARE(Index_IDs(), Data_File_IDs());
    for (const QString& name : Shipped_Tables)
        QVERIFY(QFile::exists(User_Folder() + name));
}

int main(int argc, char** argv) {
    // --kills N and --seed S are this program's own; the rest go to Qt Test.
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == "--kills" && i + 1 < argc) {
            Kills_Asked = QString::fromLocal8Bit(argv[++i]).toInt();
            continue;
        }
        if (arg == "--seed" && i + 1 < argc) {
            Seed_Asked = QString::fromLocal8Bit(argv[++i]).toUInt();
            continue;
        }
        rest.push_back(argv[i]);
    }
    QCoreApplication app(argc, argv);
    Test_Kills test;
    return QTest::qExec(&test, static_cast<int>(rest.size()), rest.data());
}

#include "tst_kills.moc"
