// Random bytes from the device in every state of the sequencer: the link never crashes,
// never reads or writes outside a buffer (the sanitizer build watches), never hangs, and
// polls again once the device answers properly.

#include "link/Kv_Session.h"
#include "Link_Fixture.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// Where the link stands, for a failure message.
QString Link_State(int in_Round) {
    return QStringLiteral("round %1: device %2 bus %3 port %4 request %5 step %6/%7")
        .arg(in_Round)
        .arg(KV.Device_Connect)
        .arg(KV.BUS_Connect)
        .arg(bool(Ports.ComPortKV))
        .arg(KV.Transmit_Mass[2], 2, 16)
        .arg(SCR.SCR_Block_Cnt)
        .arg(SCR.SCR_Block[SCR.SCR_Block_Cnt > 0 ? SCR.SCR_Block_Cnt : 1]);
}

// What the noisy line does to the answers of the next requests.
struct Fuzz_State {
    int Arm_Command = -1; // start the noise with the answer to this request
    int Arm_Count = 0;    // for this many answers
    int Noise_Left = 0;
    int Noisy_Answers = 0; // answers mangled so far
    QRandomGenerator Rng;
};

// The simulated device behind a line that mangles its answers while noise is on.
class TFuzz_ComPort final : public TComPort {
public:
    TFuzz_ComPort(TTimer_Clock& in_Clock, std::shared_ptr<TSim_Device> in_Device,
                  Fuzz_State& in_State)
        : FInner(std::make_unique<TSim_ComPort>(in_Clock, std::move(in_Device))), FState(in_State) {
        FInner->OnRead = [this](const QByteArray& in_Bytes) { On_Answer(in_Bytes); };
    }
    void Write(const QByteArray& in_Bytes) override {
        if (in_Bytes.size() >= 2 && static_cast<Byte>(in_Bytes[1]) == FState.Arm_Command) {
            FState.Noise_Left = FState.Arm_Count;
            FState.Arm_Command = -1;
        }
        FNoisy = FState.Noise_Left > 0;
        if (FNoisy) --FState.Noise_Left;
        FInner->Write(in_Bytes);
        if (FInner->ERR_ComPort() != 0) Set_ERR_ComPort(FInner->ERR_ComPort());
    }
    QString PortName() const override { return FInner->PortName(); }
    void Unplug() {
        FInner->Unplug();
        Set_ERR_ComPort(ERR_ComPort_Read);
    }

private:
    QByteArray Random_Bytes(int in_Size) {
        QByteArray out(in_Size, '\0');
        for (char& c : out)
            c = static_cast<char>(FState.Rng.bounded(256));
        return out;
    }

    void Deliver_In_Chunks(const QByteArray& in_Bytes) {
        for (qsizetype i = 0; i < in_Bytes.size();) {
            const qsizetype n = 1 + FState.Rng.bounded(300);
            Deliver(in_Bytes.mid(i, n));
            i += n;
        }
    }

    void On_Answer(const QByteArray& in_Answer) {
        if (!FNoisy) {
            Deliver(in_Answer);
            return;
        }
        ++FState.Noisy_Answers;
        QRandomGenerator& rng = FState.Rng;
        QByteArray out;
        switch (rng.bounded(9)) {
        case 0: // a long stream instead of the answer
            out = Random_Bytes(1 + rng.bounded(3000));
            break;
        case 1:
            out = Random_Bytes(1 + rng.bounded(40)) + in_Answer;
            break;
        case 2:
            out = in_Answer + Random_Bytes(1 + rng.bounded(600));
            break;
        case 3: { // one byte changed: header, command, payload or checksum
            out = in_Answer;
            if (!out.isEmpty()) out[rng.bounded(int(out.size()))] ^= char(1 + rng.bounded(255));
            break;
        }
        case 4:
            out = in_Answer + in_Answer;
            break;
        case 5:
            out = in_Answer.left(rng.bounded(int(in_Answer.size()) + 1));
            break;
        case 6: { // a valid frame with random content: the parsers get any values
            out = in_Answer;
            for (qsizetype i = 2; i + 1 < out.size(); ++i)
                out[i] = static_cast<char>(rng.bounded(256));
            // A refused generation ends the program by design (tested on its own): keep
            // the device one this program supports.
            if (out.size() >= 3 && static_cast<Byte>(out[1]) == Get_Block_ECU_Command)
                out[2] = static_cast<char>(static_cast<Byte>(out[2]) % 14);
            unsigned sum = 0;
            for (qsizetype i = 0; i + 1 < out.size(); ++i)
                sum += static_cast<Byte>(out[i]);
            if (out.size() >= 3) out[out.size() - 1] = static_cast<char>(sum);
            break;
        }
        case 7:
            out.clear(); // lost
            break;
        default: // the answer's bytes shuffled into a long stream
            out = Random_Bytes(rng.bounded(500)) + in_Answer + Random_Bytes(rng.bounded(500));
            break;
        }
        Deliver_In_Chunks(out);
    }

    std::unique_ptr<TSim_ComPort> FInner;
    Fuzz_State& FState;
    bool FNoisy = false;
};

} // namespace

class Test_Fuzz : public QObject {
    Q_OBJECT

private:
    TLink_Fixture F;
    Fuzz_State State;

    bool Invariants_Hold() const {
        return KV.Answer_Count <= Frame_Buf_Max && SCR.SCR_Block_Cnt >= 0 &&
               SCR.SCR_Block_Cnt <= SCR_Block_Max && KV.Transmit_Byte <= Frame_Buf_Max;
    }

    // Runs until the device has been polled three more times; false on a broken invariant.
    bool Polls_Again(std::int64_t in_Max_ms) {
        const int rpm = F.View.Count(QStringLiteral("GEN_RPM"));
        bool broken = false;
        const bool polled = F.Run_Until(
            [&] {
                broken = broken || !Invariants_Hold();
                return broken || F.View.Count(QStringLiteral("GEN_RPM")) >= rpm + 3;
            },
            in_Max_ms);
        return polled && !broken;
    }

    void Unplug() {
        if (auto* port = dynamic_cast<TFuzz_ComPort*>(Ports.ComPortKV.get())) port->Unplug();
    }

private slots:
    void init() {
        F.Reset();
        Ports.Factory = [this](const QString& in_Name) -> std::unique_ptr<TComPort> {
            ++F.Ports_Opened;
            if (in_Name != QLatin1String("SIM")) return nullptr;
            return std::make_unique<TFuzz_ComPort>(*F.Clock, F.Device, State);
        };
    }
    void cleanup() { F.Done(); }

    void noise_in_every_state_data();
    void noise_in_every_state();
    void device_announcing_lengths_that_do_not_fit();
};

void Test_Fuzz::noise_in_every_state_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("listening");
    const QList<std::pair<const char*, int>> states{
        {"identification", Get_Block_ECU_Command},
        {"capabilities", Get_Block_CAP_Command},
        {"configuration read", Get_Block_CFG_Command},
        {"scan status", Get_Block_SCN_Command},
        {"command bits", Set_Block_CMD_Command},
        {"general data", Get_Block_GEN_Command},
        {"announcement", Set_Block_URT_Command},
        {"configuration write", Set_Block_CFG_Command},
        {"PIDs", Get_Block_PID_Command},
        {"listen length", get_Bytes_LSN_Command},
        {"listen data", get_Block_LSN_Command},
    };
    for (const auto& [name, command] : states) {
        const bool listening = command == get_Bytes_LSN_Command || command == get_Block_LSN_Command;
        QTest::newRow(name) << command << listening;
    }
}

void Test_Fuzz::noise_in_every_state() {
    QFETCH(int, command);
    QFETCH(bool, listening);
    State = Fuzz_State();
    State.Rng.seed(0x4B5652u + static_cast<quint32>(command));
    F.View.SCN_Open = true;
    F.View.Byte_Open = true;
    QVERIFY(F.Connect_And_Poll());
    if (listening) {
        Session_Queue_Bit(Bit_CMD_Listen_On);
        QVERIFY(F.Run_Until([&] { return F.Device->Listen_Mode(); }, 2000));
        KV.CAN_Listen_Mode = true;
    }

    for (int round = 0; round < 25; ++round) {
        State.Arm_Command = command;
        State.Arm_Count = 1 + static_cast<int>(State.Rng.bounded(8));
        switch (command) {
        case Get_Block_ECU_Command:
        case Get_Block_CAP_Command:
        case Get_Block_SCN_Command:
            Unplug(); // the connect script runs again
            break;
        case Get_Block_CFG_Command:
            if (round % 2)
                Unplug();
            else
                Set_SCR_Event_Command(Event_Get_CFG);
            break;
        case Set_Block_CMD_Command: {
            static constexpr Byte bits[] = {Bit_CMD_PIDs_On, Bit_CMD_Listen_On, Bit_CMD_Listen_Off,
                                            Bit_CMD_Reset};
            Session_Queue_Bit(bits[round % 4]);
            break;
        }
        case Set_Block_URT_Command:
        case Set_Block_CFG_Command:
            Set_SCR_Event_Command(Event_Set_CFG);
            break;
        case Get_Block_PID_Command:
            Set_SCR_Event_Command(Event_Get_PID);
            break;
        default: // general data and listening come by themselves
            break;
        }
        // A request lost to the noise may leave the armed state unreached: that is fine.
        F.Run_Until([&] { return State.Arm_Command < 0 && State.Noise_Left == 0; }, 30000);
        QVERIFY2(Invariants_Hold(), qPrintable(Link_State(round)));
        State.Arm_Command = -1;
        State.Noise_Left = 0;
        QVERIFY2(Polls_Again(60000), qPrintable(Link_State(round)));
        if (listening && !F.Device->Listen_Mode()) {
            Session_Queue_Bit(Bit_CMD_Listen_On);
        }
    }
    QVERIFY(KV.Device_Connect);
    QVERIFY(State.Noisy_Answers >= 25); // the noise did reach this state
    QVERIFY(F.View.Script_Errors.isEmpty());
    // Listened frames only ever make files named by eight hexadecimal digits.
    const QStringList files = QDir(KV.CMD_File_Path).entryList({"*.cmd"}, QDir::Files);
    for (const QString& name : files)
        QVERIFY2(
            name == QLatin1String("KV-R4.cmd") ||
                QRegularExpression(QStringLiteral("^[0-9A-F]{8}\\.cmd$")).match(name).hasMatch(),
            qPrintable(name));
    if (listening) QVERIFY(files.size() > 1); // frames were recorded on the way
}

void Test_Fuzz::device_announcing_lengths_that_do_not_fit() {
    State.Rng.seed(7);
    F.View.SCN_Open = true;
    QVERIFY(F.Connect_And_Poll());
    Sim_Settings& device = F.Device->Settings();
    for (int round = 0; round < 20; ++round) {
        const int lengths[] = {0, 1, 31, 32, 46, 200, 252, 253, 254, 255};
        device.CAP_Data_Num = static_cast<Byte>(lengths[State.Rng.bounded(10)]);
        device.SCN_Data_Num = static_cast<Byte>(lengths[State.Rng.bounded(10)]);
        device.GEN_Data_Num = static_cast<Byte>(lengths[State.Rng.bounded(10)]);
        device.LSN_Data_Num = lengths[State.Rng.bounded(10)];
        Unplug();
        bool broken = false;
        F.Run_Until(
            [&] {
                broken = broken || !Invariants_Hold();
                return broken;
            },
            3000);
        QVERIFY(!broken);
        // Lengths the frame can carry work as announced; the others never connect, and the
        // link keeps trying without hanging.
        if (device.CAP_Data_Num >= 32 && device.CAP_Data_Num <= 252 && device.SCN_Data_Num >= 4 &&
            device.SCN_Data_Num <= 252 && device.GEN_Data_Num >= 46 && device.GEN_Data_Num <= 252)
            QVERIFY(Polls_Again(5000));
    }
    device = Sim_Settings();
    Unplug();
    QVERIFY(Polls_Again(60000));
}

QTEST_GUILESS_MAIN(Test_Fuzz)
#include "tst_fuzz.moc"
