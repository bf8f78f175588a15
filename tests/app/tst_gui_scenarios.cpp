// The program as a system: sequences of user actions and device events with the real windows
// against the simulated device on the manual clock, the program's promises checked after every
// step. A table of sequences, each chosen to catch one fault, and a seeded random run over the
// same steps: `app_gui_scenarios --steps N --seed S` runs a longer or a given one; a failure
// prints the seed and the steps that led to it, and KVR4_SCENARIO_TRACE=1 prints the state
// after each step.

#include "config/Config_GUI_Fixture.h"
#include "link/Kv_SCR_Answer.h"
#include "link/Kv_Session.h"
#include "ui/commands/Kv_CAN.h"
#include "ui/commands/Kv_DSP.h"
#include "ui/widgets/Unit_Component.h"
#include "ui/widgets/Unit_Objects.h"
#include "util/IniFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QListWidget>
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

const QString Nothing_Written =
    QStringLiteral("No device has answered since the program started: nothing was written.");

// What the user asked a device to hold, and what it may hold for that.
struct Device_Model {
    std::shared_ptr<TSim_Device> Sim;
    QByteArray Number;
    int Sent_Start = -1; // the start pause (seconds) of the last Set for it, -1 before any
    // Start pause bytes it may hold: its first value, every value sent to it, and a sent
    // value one higher while it alters the byte; and those it has held.
    QSet<int> Allowed;
    QSet<int> Held;
    // Values an altering device may have held between two looks: a write altered, read back
    // into its file, and written altered again within one step.
    QSet<int> Altered;
    // A Set for it carried its own start pause (nothing typed): sent again after a lost link,
    // that is the value it holds then, which an altering device turns one higher.
    bool Own_Write = false;
    QSet<bool> Bus;          // the buses it may be on: its own, and one sent to it
    bool File_Faked = false; // its vehicle file was written behind the program's back
};

// Two devices: A on the program's port at the start, B with another identity on the other
// port, either of them plugged into the first port by a swap.
struct Scenario_Model {
    Device_Model A, B;
    Device_Model* Session = nullptr; // the device the program's session is with
    int Typed = -1;                  // the start pause typed and not sent, -1 when none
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
        } else if (word == "set" || word == "setonly") {
            if (!Form_SCN->isVisible()) Form_GEN->Button_Config->click();
            const bool connected = KV.Device_Connect;
            const bool changed = word == "set" && Form_SCN->NumberBox_TMR_Start->value() != arg;
            const bool own = !changed && FModel.Typed == -1;
            if (word == "set") Form_SCN->NumberBox_TMR_Start->setValue(arg);
            const int start = Form_SCN->NumberBox_TMR_Start->value();
            Device_Model* target = FModel.Session;
            MSG_Destroy();
            QTest::mouseClick(Form_SCN->Button_Set_Config, Qt::LeftButton);
            // Turned down: no device of this run, or no vehicle number known; what was typed
            // stays.
            if (Shown_Message() == Nothing_Written || Shown_Message() == Number_Asked) {
                if (changed) FModel.Typed = start;
            } else if (!target) {
                return Fail("a Set taken with no device identified: " + Shown_Message());
            } else {
                FModel.Typed = -1;
                target->Sent_Start = start;
                target->Own_Write = own;
                target->Allowed << start * 10;
                const Sim_Settings& faults = target->Sim->Settings();
                // An altering device alters what it is sent: the typed value, or its own when
                // the box still shows it.
                if (faults.CFG_Fault_Byte != 0 && faults.CFG_Fault_Alter) {
                    const int own = Device_Start(*target) + 1;
                    target->Allowed << start * 10 + 1 << own;
                    target->Altered << start * 10 + 1 << own;
                }
                target->Bus << (Form_SCN->ComboBox_Bus->currentIndex() == 1);
                // Nobody to write to now: said at once.
                if (!connected && Shown_Message().isEmpty())
                    return Fail("no message for a Set while disconnected");
            }
        } else if (word == "type") { // typed, not sent
            if (!Form_SCN->isVisible()) Form_GEN->Button_Config->click();
            // A change of what the box shows; the value it shows already is no edit.
            if (Form_SCN->NumberBox_TMR_Start->value() != arg) FModel.Typed = arg;
            Form_SCN->NumberBox_TMR_Start->setValue(arg);
        } else if (word == "swap") { // the adapter pulled and plugged into the other device
            if (auto* port = dynamic_cast<TSim_ComPort*>(Ports.ComPortKV.get())) port->Unplug();
            std::swap(F.Device, F.Device_B);
            if (!F.Run_Until([] { return !KV.Device_Connect; }, 60000))
                return Fail("link not lost");
        } else if (word == "port") { // the other port chosen in the port window
            const bool first = Settings.ComPort_Name != F.Port_B;
            Port_Connect(first ? F.Port_B : QStringLiteral("Simulator"));
        } else if (word == "pick") { // a live box's command chosen from its list
            Form_GEN->onMouseDown_CAN_Scan(3, Qt::LeftButton);
            QListWidget* list = ComboCheckBox.ListBox;
            if (!list) return Fail("no command list");
            if (QListWidgetItem* item = list->item(std::min(arg, list->count() - 1))) {
                list->scrollToItem(item);
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(item).center());
            }
            F.Clock->Advance(100);
            Expect_Unchanged();
        } else if (word == "filter") { // a live box's filter ticked
            if (QCheckBox* box = OBD_Scan[std::clamp(arg, 1, 8)].Filter) box->click();
            Expect_Unchanged();
        } else if (word == "vehicle") { // the vehicle window opened and closed
            if (!Form_SCN->isVisible()) Form_GEN->Button_Config->click();
            Form_SCN->Button_Show_Config->click();
            F.Clock->Advance(1000);
            Form_CAR->close();
        } else if (word == "stopscan") {
            if (!Form_SCN->isVisible()) Form_GEN->Button_Config->click();
            Form_SCN->Button_Stop_Scan->click();
        } else if (word == "scanoff?") { // the device the command was for has it
            bool got = false;
            for (const QByteArray& frame : F.Received(Set_Block_CMD_Command))
                got = got || (static_cast<Byte>(frame.at(3)) & Bit_CMD_Scan_Mode_Off) != 0;
            if (!got) return Fail("Stop scanning never reached the device");
        } else if (word == "fakefile") { // the vehicle file changed outside the program
            Device_Model& a = Model_Of(Plugged_Shared());
            TIniFile ini(KV.Config_File_Path + QString::fromLatin1(a.Number) + ".cfg");
            ini.WriteInteger("CFG", "Start", arg * 10);
            if (!ini.UpdateFile()) return Fail("no file written");
            a.File_Faked = true;
        } else if (word == "kill") {
            FModel.Typed = -1;
            FModel.Session = nullptr;
            if (!F.Kill_And_Start() && !Plugged().Settings().Silent)
                return Fail("no start after a kill");
        } else if (word == "nodevice") { // started again with the device silent
            Plugged().Settings().Silent = true;
            FModel.Typed = -1;
            FModel.Session = nullptr;
            F.Restart();
        } else if (word == "limit") { // a speed limit typed, then switched off
            if (!Form_SCN->isVisible()) Form_GEN->Button_Config->click();
            Form_SCN->CheckBox_Speed_Limit->setChecked(true);
            Form_SCN->NumberBox_Speed_Limit->setValue(arg);
            Form_SCN->CheckBox_Speed_Limit->setChecked(false);
        } else if (word == "limit?") { // what the window shows
            const int shown = Form_SCN->NumberBox_Speed_Limit->value();
            if (shown != arg) return Fail(QString("the speed limit shows %1").arg(shown));
        } else if (word == "silent") {
            Plugged().Settings().Silent = true;
            if (!F.Run_Until([] { return !KV.Device_Connect; }, 60000))
                return Fail("link not lost");
        } else if (word == "back") {
            Plugged().Settings().Silent = false;
            if (!F.Run_Until([] { return KV.Device_Connect; }, 60000)) return Fail("no reconnect");
            if (!F.Settle(Plugged())) return Fail("link does not settle");
        } else if (word == "alter") {
            Plugged().Settings().CFG_Fault_Byte = CFG_Start_b;
            Plugged().Settings().CFG_Fault_Alter = true;
            // A write still on its way is altered too.
            Device_Model& plugged = Model_Of(Plugged_Shared());
            for (const int value : QSet<int>(plugged.Allowed)) {
                plugged.Allowed << value + 1;
                plugged.Altered << value + 1;
            }
        } else if (word == "drop") {
            Plugged().Settings().CFG_Fault_Byte = CFG_Start_b;
            Plugged().Settings().CFG_Fault_Alter = false;
        } else if (word == "mend") {
            Plugged().Settings().CFG_Fault_Byte = 0;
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
            FModel.Typed = -1;
            FModel.Session = nullptr;
            // A silent device is not polled after the start.
            if (!F.Restart() && !Plugged().Settings().Silent)
                return Fail("no start after a restart");
        } else {
            return Fail("unknown step " + word);
        }
        // The device the program talks to once it has identified it.
        Update_Session();
        if (qEnvironmentVariableIsSet("KVR4_SCENARIO_TRACE"))
            qInfo("%s: A %d, B %d, port %s, session %s, box %d, message '%s'", qPrintable(in_Step),
                  Device_Start(FModel.A), Device_Start(FModel.B),
                  Ports.ComPortKV ? qPrintable(Ports.ComPortKV->PortName()) : "-",
                  FModel.Session == &FModel.A ? "A"
                  : FModel.Session            ? "B"
                                              : "-",
                  Form_SCN->NumberBox_TMR_Start->value(), qPrintable(Shown_Message()));
        return Check_Promises();
    }

    // A pick or tick asks for its one field: the write waiting carries the start pause of a Set
    // it was merged with, else the device's.
    void Expect_Unchanged() {
        Update_Session();
        Device_Model* d = FModel.Session;
        if (!d || !SCR_Answer.CFG_Write_Pending) return;
        const int start = Device_Start(*d);
        d->Sent_Start = CFG_Write_Shown().Start / 10;
        // A device that alters the byte alters what is written back, once for each write.
        if (d->Sim->Settings().CFG_Fault_Alter) {
            d->Allowed << start + 1 << start + 2;
            d->Altered << start + 1 << start + 2;
        }
    }

    // The device the program talks to, once it has identified it.
    void Update_Session() {
        if (KV.Device_Connect && Session.Identified) FModel.Session = &Model_Of(Plugged_Shared());
    }

    // The device on the port the program uses (the saved one, which it searches).
    std::shared_ptr<TSim_Device> Plugged_Shared() const {
        return Settings.ComPort_Name == F.Port_B ? F.Device_B : F.Device;
    }
    TSim_Device& Plugged() const { return *Plugged_Shared(); }

    Device_Model& Model_Of(const std::shared_ptr<TSim_Device>& in_Sim) {
        return in_Sim == FModel.A.Sim ? FModel.A : FModel.B;
    }

    // What holds after any step.
    bool Check_Promises() {
        if (!Form_GEN || !Form_GEN->isVisible()) return Fail("the main window is gone");
        // A success message only for what the device answering holds: the value the box showed
        // when Set was pressed (a box left as the device's 2.1 s shows 2 and keeps 2.1 s).
        if (MSG_Box.Panel != FMessage_Panel) {
            // A new message: the device it speaks of is the one answering now.
            FMessage_Panel = MSG_Box.Panel;
            FMessage_For = FModel.Session;
        }
        if (Shown_Message().startsWith(Kept)) {
            const Device_Model* d = FMessage_For;
            if (!d || Device_Start(*d) / 10 != d->Sent_Start)
                return Fail(QString("'%1' but the device holds %2")
                                .arg(Kept)
                                .arg(d ? Device_Start(*d) : -1));
        }
        for (Device_Model* d : {&FModel.A, &FModel.B}) {
            const QByteArray block = d->Sim->Config_Block();
            const QString name = d == &FModel.A ? "A" : "B";
            // Each device holds only its own values or values the user chose for it.
            const int start = Device_Start(*d);
            const bool own_altered = d->Own_Write && d->Sim->Settings().CFG_Fault_Alter &&
                                     d->Held.contains(start - 1);
            if (!d->Allowed.contains(start) && !own_altered)
                return Fail(QString("device %1 holds %2, never sent to it").arg(name).arg(start));
            if (!d->Bus.contains((static_cast<Byte>(block.at(0)) & CFG_Mode_Bus) != 0))
                return Fail("device " + name + " is on a bus never sent to it");
            if (!block.mid(46, 16).startsWith(d->Number))
                return Fail("device " + name + " lost its vehicle number");
            d->Held << Device_Start(*d);
            // Its vehicle file says what it holds or held.
            const QString file = KV.Config_File_Path + QString::fromLatin1(d->Number) + ".cfg";
            if (!d->File_Faked && QFileInfo::exists(file)) {
                const int filed = TIniFile(file).ReadInteger("CFG", "Start", -1);
                if (!d->Held.contains(filed) && !d->Altered.contains(filed))
                    return Fail(QString("%1.cfg says %2, device %3 never held it")
                                    .arg(QString::fromLatin1(d->Number))
                                    .arg(filed)
                                    .arg(name));
            }
        }
        // What was typed and not sent stays as typed.
        if (FModel.Typed >= 0 && Form_SCN->NumberBox_TMR_Start->value() != FModel.Typed)
            return Fail(QString("the typed %1 became %2")
                            .arg(FModel.Typed)
                            .arg(Form_SCN->NumberBox_TMR_Start->value()));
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

    static int Device_Start(const Device_Model& in_Device) {
        return static_cast<Byte>(in_Device.Sim->Config_Block().at(Block_Start));
    }
    int Device_Start() const { return static_cast<Byte>(Plugged().Config_Block().at(Block_Start)); }
    static QString Shown_Message() { return MSG_Box.Name ? MSG_Box.Name->text() : QString(); }

    bool Fail(const QString& in_Why) {
        FFailure = in_Why;
        return false;
    }

    // Runs in_Steps from a fresh start; on failure FFailure says why after which steps.
    bool Run(const QStringList& in_Steps) {
        FModel = {};
        FFailure.clear();
        FMessage_Panel = nullptr;
        if (!F.Start({}, "AB123")) return Fail("no start");
        // B: another vehicle's device, on the internal bus, with its own pauses.
        Sim_Settings b;
        b.J1939 = true;
        F.Device_B = std::make_shared<TSim_Device>(b);
        QByteArray block = F.Device_B->Config_Block();
        block[Block_Start] = 35;
        F.Device_B->Set_Config_Block(block);
        F.Give_Number(*F.Device_B, "CD456");
        FModel.A.Sim = F.Device;
        FModel.A.Number = "AB123";
        FModel.B.Sim = F.Device_B;
        FModel.B.Number = "CD456";
        for (Device_Model* d : {&FModel.A, &FModel.B}) {
            d->Allowed << Device_Start(*d);
            d->Bus << ((static_cast<Byte>(d->Sim->Config_Block().at(0)) & CFG_Mode_Bus) != 0);
        }
        FModel.Session = &FModel.A;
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
    const QWidget* FMessage_Panel = nullptr;
    const Device_Model* FMessage_For = nullptr;
};

void Test_GUI_Scenarios::sequences_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("message");  // the message shown at the end; "*" any
    QTest::addColumn<int>("device_start"); // seconds the device holds at the end

    QTest::newRow("a write kept") << "open set:4 run:3000" << Kept << 4;
    QTest::newRow("a write byte dropped") << "drop set:6 run:3000"
                                          << "The device did not keep: Start pause" << 2;
    QTest::newRow("a write byte altered") << "alter set:6 run:3000"
                                          << "The device did not keep: Start pause" << -1;
    QTest::newRow("a Set while the device is silent") << "silent set:5 back run:3000"
                                                      << "*" << -1;
    QTest::newRow("the link lost right after Set") << "set:7 silent back run:3000"
                                                   << "*" << -1;
    QTest::newRow("a value switched off is kept")
        << "limit:120 set:2 run:3000 limit?:120 restart open limit?:120"
        << "*" << 2;
    QTest::newRow("a restart keeps what the device holds") << "set:3 run:3000 restart open"
                                                           << "*" << 3;
    QTest::newRow("a second Set before the first is checked")
        << "silent set:4 back close drop set:9 set:1 back run:3000"
        << "The device did not keep: Start pause" << 4;
    // The device's bus is what the live values are read with until the choice is sent.
    QTest::newRow("a bus chosen and not sent leaves the live values current")
        << "run current bus run:2000 current set:2 run:3000 current" << Kept << 2;
    QTest::newRow("a graph dims without a link and recovers")
        << "graph run silent run:5000 back run"
        << "*" << 2;

    // A Set before any device answered writes nothing, ever; the edit stays for the user.
    QTest::newRow("a Set with no device of this run") << "nodevice open setonly back run:3000"
                                                      << "*" << 2;
    QTest::newRow("a Set typed with no device, sent once one answers")
        << "nodevice set:6 back run:3000 setonly run:3000" << Kept << 6;
    // A write waiting for a silent device never reaches another one.
    QTest::newRow("a queued Set and another device on the same path")
        << "silent set:5 swap back run:3000"
        << "Another device answered*" << -1;
    QTest::newRow("a queued Set and another port chosen") << "silent set:5 port run:3000"
                                                          << "Another device answered*" << -1;
    QTest::newRow("a queued Set goes to its own device re-plugged")
        << "silent set:5 swap swap back run:3000" << Kept << 5;
    // Unsent edits are kept across reads.
    QTest::newRow("typed values survive a silence and go out with Set")
        << "type:9 silent back run:3000 setonly run:3000" << Kept << 9;
    QTest::newRow("typed values survive the vehicle window") << "type:7 vehicle run:3000"
                                                             << "*" << 2;
    // A pick is written on top of a fresh read, and only the pick.
    QTest::newRow("a pick while the device is silent")
        << "silent pick:1 back run:3000" << Kept << 2;
    QTest::newRow("a bus chosen and not sent is not written by a pick")
        << "bus close pick:1 run:3000" << Kept << 2;
    QTest::newRow("a filter tick writes the filter alone")
        << "type:8 filter:1 run:3000" << Kept << 2;
    // Files follow the device.
    QTest::newRow("a refused field keeps its value in the file")
        << "drop set:6 run:3000 mend"
        << "The device did not keep: Start pause" << 2;
    QTest::newRow("a kill right after Set") << "set:4 kill run:3000"
                                            << "*" << -1;
    QTest::newRow("a vehicle file that differs from the device is said")
        << "setonly run:3000 fakefile:8 restart run:2000"
        << "The device does not hold what AB123.cfg says: Start pause device 2.0 s, file 8.0 s"
        << 2;
    // Commands wait for their device.
    QTest::newRow("a command pressed while the device is silent")
        << "silent stopscan back run:3000 scanoff?"
        << "*" << 2;
}

void Test_GUI_Scenarios::sequences() {
    QFETCH(QString, steps);
    QFETCH(QString, message);
    QFETCH(int, device_start);
    QVERIFY2(Run(steps.split(' ')), qPrintable(FFailure));
    if (message.endsWith('*') && message != "*")
        QVERIFY2(Shown_Message().startsWith(message.chopped(1)), qPrintable(Shown_Message()));
    else if (message != "*")
        QCOMPARE(Shown_Message(), message);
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
    const QStringList words{"open",  "close",   "set",  "set",      "set",    "setonly",
                            "type",  "silent",  "back", "back",     "back",   "drop",
                            "alter", "mend",    "mend", "run",      "run",    "run",
                            "graph", "restart", "kill", "nodevice", "swap",   "port",
                            "pick",  "filter",  "bus",  "stopscan", "vehicle"};
    QStringList steps;
    for (int i = 0; i < Steps_Asked; ++i) {
        QString step = words[random.bounded(words.size())];
        if (step == "set" || step == "type") step += ":" + QString::number(random.bounded(1, 10));
        if (step == "run") step += ":" + QString::number(random.bounded(1, 5000));
        if (step == "pick") step += ":" + QString::number(random.bounded(0, 4));
        if (step == "filter") step += ":" + QString::number(random.bounded(1, 3));
        // The costly ones are rarer.
        if ((step == "restart" || step == "kill" || step == "nodevice") && random.bounded(4) != 0)
            step = "run";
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
