// The program as a system: sequences of user actions and device events with the real windows
// against the simulated device on the manual clock, the program's promises checked after every
// step. A table of sequences, each chosen to catch one fault, and a seeded random run over the
// same steps: `app_gui_scenarios --steps N --seed S` runs a longer or a given one; a failure
// prints the seed and the steps that led to it, and KVR4_SCENARIO_TRACE=1 prints the state
// after each step.

#include "config/Config_GUI_Fixture.h"
#include "link/Kv_SCR_Answer.h"
#include "ui/commands/Kv_CAN.h"
#include "ui/commands/Kv_DSP.h"
#include "ui/widgets/Unit_Objects.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QSpinBox>

namespace {

constexpr int Block_Start = CFG_Start_b - 3; // the start pause in the device's block
const QString Kept = QStringLiteral("The device kept the configuration.");
const QString Number_Asked = QStringLiteral("Enter file name or car number up to 16 characters");

int Steps_Asked = 300;
quint32 Seed_Asked = 0;

// What the user asked the device to hold, and what it may hold for that.
struct Scenario_Model {
    int Sent_Start = -1; // the start pause (seconds) of the last Set, -1 before any
    // Block bytes the device may hold: its first value, every value sent, and a sent value
    // one higher while the device alters the byte.
    QSet<int> Allowed;
};

} // namespace

class Test_GUI_Scenarios : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { F.Stop(); }
    void sequences_data();
    void sequences();
    void seeded_random_run();
    void closing_with_a_write_waiting_asks_first();

private:
    // Each step is a word; a number after a colon is its argument.
    bool Step(const QString& in_Step) {
        const QString word = in_Step.section(':', 0, 0);
        const int arg = in_Step.section(':', 1, 1).toInt();
        if (word == "open") {
            if (!Form_SCN->isVisible()) Form_GEN->Button_Config->click();
        } else if (word == "close") {
            if (Form_SCN->isVisible()) Form_GEN->Button_Config->click();
        } else if (word == "set") {
            if (!Form_SCN->isVisible()) Form_GEN->Button_Config->click();
            const bool connected = KV.Device_Connect;
            Form_SCN->NumberBox_TMR_Start->setValue(arg);
            const int before = FModel.Sent_Start;
            FModel.Sent_Start = arg;
            FModel.Allowed << arg * 10;
            if (F.Device->Settings().CFG_Fault_Byte != 0 && F.Device->Settings().CFG_Fault_Alter)
                FModel.Allowed << arg * 10 + 1;
            MSG_Destroy();
            QTest::mouseClick(Form_SCN->Button_Set_Config, Qt::LeftButton);
            // Turned down (a program started without the device knows no vehicle number).
            if (Shown_Message() == Number_Asked) FModel.Sent_Start = before;
            // Nobody to write to: said at once.
            else if (!connected && Shown_Message().isEmpty())
                return Fail("no message for a Set while disconnected");
        } else if (word == "limit") { // a speed limit typed, then switched off
            if (!Form_SCN->isVisible()) Form_GEN->Button_Config->click();
            Form_SCN->CheckBox_Speed_Limit->setChecked(true);
            Form_SCN->NumberBox_Speed_Limit->setValue(arg);
            Form_SCN->CheckBox_Speed_Limit->setChecked(false);
        } else if (word == "limit?") { // what the window shows
            const int shown = Form_SCN->NumberBox_Speed_Limit->value();
            if (shown != arg) return Fail(QString("the speed limit shows %1").arg(shown));
        } else if (word == "silent") {
            F.Device->Settings().Silent = true;
            if (!F.Run_Until([] { return !KV.Device_Connect; }, 60000)) return Fail("link not lost");
        } else if (word == "back") {
            F.Device->Settings().Silent = false;
            if (!F.Run_Until([] { return KV.Device_Connect; }, 60000)) return Fail("no reconnect");
            if (!F.Settle()) return Fail("link does not settle");
        } else if (word == "alter") {
            F.Device->Settings().CFG_Fault_Byte = CFG_Start_b;
            F.Device->Settings().CFG_Fault_Alter = true;
            // A write still on its way is altered too.
            for (const int value : QSet<int>(FModel.Allowed)) FModel.Allowed << value + 1;
        } else if (word == "drop") {
            F.Device->Settings().CFG_Fault_Byte = CFG_Start_b;
            F.Device->Settings().CFG_Fault_Alter = false;
        } else if (word == "mend") {
            F.Device->Settings().CFG_Fault_Byte = 0;
        } else if (word == "run") {
            F.Clock->Advance(arg > 0 ? arg : 1000);
        } else if (word == "bus") { // the other bus chosen, not yet written
            if (!Form_SCN->isVisible()) Form_GEN->Button_Config->click();
            Form_SCN->ComboBox_Bus->setCurrentIndex(Form_SCN->ComboBox_Bus->currentIndex() == 0);
        } else if (word == "stale" || word == "current") { // what the live boxes show
            if (OBJ_Stale(OBD_Scan[1].Data) != (word == "stale"))
                return Fail("the live values are not " + word);
        } else if (word == "graph") {
            DSP_Create(1);
        } else if (word == "restart") {
            // A silent device is not polled after the start.
            if (!F.Restart() && !F.Device->Settings().Silent) return Fail("no start after a restart");
        } else {
            return Fail("unknown step " + word);
        }
        if (qEnvironmentVariableIsSet("KVR4_SCENARIO_TRACE"))
            qInfo("%s: device %d, box %d, message '%s'", qPrintable(in_Step), Device_Start(),
                  Form_SCN->NumberBox_TMR_Start->value(), qPrintable(Shown_Message()));
        return Check_Promises();
    }

    // What holds after any step.
    bool Check_Promises() {
        if (!Form_GEN || !Form_GEN->isVisible()) return Fail("the main window is gone");
        // A success message only for what the device holds: the value the box showed when Set
        // was pressed (a box left as the device's 2.1 s shows 2 and keeps 2.1 s).
        if (Shown_Message().startsWith(Kept) && qRound(Device_Start() / 10.0) != FModel.Sent_Start)
            return Fail(QString("'%1' but the device holds %2").arg(Kept).arg(Device_Start()));
        // Only the user's values reach the device.
        if (!FModel.Allowed.contains(Device_Start()))
            return Fail(QString("the device holds %1, never sent").arg(Device_Start()));
        // Values shown without a link are marked as old.
        if (!KV.Device_Connect) {
            for (int n = 1; n <= Max_CAN_Num_Boxes; ++n)
                if (OBD_Scan[n].Data && !OBJ_Stale(OBD_Scan[n].Data))
                    return Fail(QString("live box %1 looks current without a link").arg(n));
            for (int n = 1; n <= DSP_Data_Max; ++n)
                if (DSP_Box[n].Group && !OBJ_Stale(DSP_Box[n].Group))
                    return Fail("a graph looks current without a link");
        }
        return true;
    }

    int Device_Start() const { return static_cast<Byte>(F.Device->Config_Block().at(Block_Start)); }
    static QString Shown_Message() { return MSG_Box.Name ? MSG_Box.Name->text() : QString(); }

    bool Fail(const QString& in_Why) {
        FFailure = in_Why;
        return false;
    }

    // Runs in_Steps from a fresh start; on failure FFailure says why after which steps.
    bool Run(const QStringList& in_Steps) {
        FModel = {};
        FFailure.clear();
        if (!F.Start({}, "AB123")) return Fail("no start");
        FModel.Allowed << Device_Start();
        QStringList done;
        for (const QString& step : in_Steps) {
            done << step;
            if (!Step(step)) {
                FFailure += "\n  after the steps: " + done.join(' ');
                return false;
            }
        }
        return true;
    }

    TConfig_GUI_Fixture F;
    Scenario_Model FModel;
    QString FFailure;
};

void Test_GUI_Scenarios::sequences_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("message"); // the message shown at the end; "*" any
    QTest::addColumn<int>("device_start"); // seconds the device holds at the end

    QTest::newRow("a write kept") << "open set:4 run:3000" << Kept << 4;
    QTest::newRow("a write byte dropped")
        << "drop set:6 run:3000" << "The device did not keep: Start pause" << 2;
    QTest::newRow("a write byte altered")
        << "alter set:6 run:3000" << "The device did not keep: Start pause" << -1;
    QTest::newRow("a Set while the device is silent") << "silent set:5 back run:3000" << "*" << -1;
    QTest::newRow("the link lost right after Set") << "set:7 silent back run:3000" << "*" << -1;
    QTest::newRow("a value switched off is kept")
        << "limit:120 set:2 run:3000 limit?:120 restart open limit?:120" << "*" << 2;
    QTest::newRow("a restart keeps what the device holds") << "set:3 run:3000 restart open" << "*" << 3;
    QTest::newRow("a second Set before the first is checked")
        << "silent set:4 back close drop set:9 set:1 back run:3000"
        << "The device did not keep: Start pause" << 4;
    // The device's bus is what the live values are read with until the choice is sent.
    QTest::newRow("a bus chosen and not sent leaves the live values current")
        << "run current bus run:2000 current set:2 run:3000 current" << Kept << 2;
    QTest::newRow("a graph dims without a link and recovers")
        << "graph run silent run:5000 back run" << "*" << 2;
}

void Test_GUI_Scenarios::sequences() {
    QFETCH(QString, steps);
    QFETCH(QString, message);
    QFETCH(int, device_start);
    QVERIFY2(Run(steps.split(' ')), qPrintable(FFailure));
    if (message != "*") QCOMPARE(Shown_Message(), message);
    if (device_start >= 0) QCOMPARE(Device_Start(), device_start * 10);
    // Whatever happened, the program ends current: a live link with values not marked.
    QVERIFY(KV.Device_Connect);
    QVERIFY(F.Run_Until([] { return !OBJ_Stale(OBD_Scan[1].Data); }));
    for (int n = 1; n <= DSP_Data_Max; ++n)
        if (DSP_Box[n].Group) QVERIFY(!OBJ_Stale(DSP_Box[n].Group));
}

void Test_GUI_Scenarios::seeded_random_run() {
    const quint32 seed = Seed_Asked ? Seed_Asked : QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    // Weighted: most steps keep the link, a few cut it or restart the program.
    const QStringList words{"open", "close", "set", "set", "set", "silent", "back", "back",
                            "drop", "alter", "mend", "mend", "run", "run", "graph", "restart"};
    QStringList steps;
    for (int i = 0; i < Steps_Asked; ++i) {
        QString step = words[random.bounded(words.size())];
        if (step == "set") step += ":" + QString::number(random.bounded(1, 10));
        if (step == "run") step += ":" + QString::number(random.bounded(1, 5000));
        if (step == "restart" && random.bounded(4) != 0) step = "run";
        steps << step;
    }
    QVERIFY2(Run(steps), qPrintable(QString("seed %1: %2").arg(seed).arg(FFailure)));
}

void Test_GUI_Scenarios::closing_with_a_write_waiting_asks_first() {
    QVERIFY2(Run({"silent", "set:5"}), qPrintable(FFailure));
    auto ask = [] {
        if (Form_GEN->close()) return static_cast<QMessageBox*>(nullptr);
        for (auto* box : Form_GEN->findChildren<QMessageBox*>("Write_Close_Box"))
            if (box->isVisible()) return box;
        return static_cast<QMessageBox*>(nullptr);
    };
    // No: the write waits on and goes out when the device answers.
    QMessageBox* box = ask();
    QVERIFY(box);
    box->button(QMessageBox::No)->click();
    QVERIFY(Form_GEN->isVisible());
    QVERIFY2(Step("back") && Step("run:3000"), qPrintable(FFailure));
    QCOMPARE(Device_Start(), 50);
    QCOMPARE(Shown_Message(), Kept);
    // Yes: closed at once, the write dropped.
    QVERIFY2(Step("silent") && Step("set:6"), qPrintable(FFailure));
    box = ask();
    QVERIFY(box);
    box->button(QMessageBox::Yes)->click();
    QVERIFY(!Form_GEN->isVisible());
    QCOMPARE(Device_Start(), 50);
}

int main(int argc, char** argv) {
    // --steps N and --seed S are this program's own; the rest go to Qt Test.
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == "--steps" && i + 1 < argc) {
            Steps_Asked = QString::fromLocal8Bit(argv[++i]).toInt();
            continue;
        }
        if (arg == "--seed" && i + 1 < argc) {
            Seed_Asked = QString::fromLocal8Bit(argv[++i]).toUInt();
            continue;
        }
        rest.push_back(argv[i]);
    }
    QApplication app(argc, argv);
    Test_GUI_Scenarios test;
    return QTest::qExec(&test, static_cast<int>(rest.size()), rest.data());
}

#include "tst_gui_scenarios.moc"
