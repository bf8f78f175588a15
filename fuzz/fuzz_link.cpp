// The link's receive path: the simulated device on a virtual clock, one of whose answers
// is replaced by the input. The first input byte picks the request whose answer is
// replaced, and with it the state of the sequencer (connect script, polling, events,
// listening, loader); the second the sizes of the chunks the bytes arrive in. The link
// never reads or writes outside a buffer, never hangs, and outside the loader polls
// again once the device answers properly.

#include "Fuzz_Common.h"

#include "link/Link_Fixture.h"
#include "link/Kv_Session.h"
#include "loader/Kv_LDR.h"
#include "loader/Kv_LDR_Writer.h"
#include "loader/Loader_Test_View.h"

#include <array>

namespace {

struct Fuzz_State {
    Byte Command;
    Byte Event; // queued once the device is polled; 0 for none
    Byte Bits;  // the command bit queued for Event_Set_CMD
};
constexpr std::array<Fuzz_State, 13> States{{
    {Get_Block_ECU_Command, 0, 0},
    {Get_Block_CAP_Command, 0, 0},
    {Get_Block_CFG_Command, Event_Get_CFG, 0},
    {Get_Block_SCN_Command, 0, 0},
    {Set_Block_CMD_Command, Event_Set_CMD, Bit_CMD_PIDs_On},
    {Get_Block_GEN_Command, 0, 0},
    {Set_Block_URT_Command, Event_Set_CFG, 0},
    {Set_Block_CFG_Command, Event_Set_CFG, 0},
    {Get_Block_PID_Command, Event_Get_PID, 0},
    {get_Bytes_LSN_Command, Event_Set_CMD, Bit_CMD_Listen_On},
    {get_Block_LSN_Command, Event_Set_CMD, Bit_CMD_Listen_On},
    {LDR_Connect_Command, 0, 0},
    {LDR_Transmit_Command, 0, 0},
}};

// The simulated device behind a line that hands over the input instead of one answer.
class TFuzz_ComPort final : public TComPort {
public:
    // io_Replaced outlives the port: it is set once the input has been handed over.
    TFuzz_ComPort(TTimer_Clock& in_Clock, std::shared_ptr<TSim_Device> in_Device, Byte in_Command,
                  QByteArray in_Answer, Byte in_Chunk, bool& io_Replaced)
        : FInner(std::make_unique<TSim_ComPort>(in_Clock, std::move(in_Device))),
          FCommand(in_Command), FAnswer(std::move(in_Answer)), FChunk(in_Chunk),
          FReplaced(io_Replaced) {
        FInner->OnRead = [this](const QByteArray& in_Bytes) { On_Answer(in_Bytes); };
    }
    void Write(const QByteArray& in_Bytes) override {
        FReplace = !FReplaced && in_Bytes.size() >= 2 && static_cast<Byte>(in_Bytes[1]) == FCommand;
        FInner->Write(in_Bytes);
        if (FInner->ERR_ComPort() != 0) Set_ERR_ComPort(FInner->ERR_ComPort());
    }
    QString PortName() const override { return FInner->PortName(); }

private:
    void On_Answer(const QByteArray& in_Answer) {
        if (!FReplace) {
            Deliver(in_Answer);
            return;
        }
        FReplace = false;
        FReplaced = true;
        // Chunk sizes 1..8 in turn from the second input byte, or all at once for 0.
        for (qsizetype i = 0, k = 0; i < FAnswer.size(); ++k) {
            const qsizetype n = FChunk == 0 ? FAnswer.size() : 1 + ((FChunk >> (k % 8)) & 7);
            Deliver(FAnswer.mid(i, n));
            i += n;
        }
    }

    std::unique_ptr<TSim_ComPort> FInner;
    Byte FCommand;
    QByteArray FAnswer;
    Byte FChunk;
    bool& FReplaced;
    bool FReplace = false;
};

bool Invariants_Hold() {
    return KV.Answer_Count <= Frame_Buf_Max && SCR.SCR_Block_Cnt >= 0 &&
           SCR.SCR_Block_Cnt <= SCR_Block_Max && KV.Transmit_Byte <= Frame_Buf_Max;
}

struct TRun {
    TManual_Clock Clock;
    TTest_View View;
    TLoader_Test_View LDR;
    std::shared_ptr<TSim_Device> Device = std::make_shared<TSim_Device>(Sim_Settings{});
    bool Replaced = false;

    TRun(Byte in_Command, QByteArray in_Answer, Byte in_Chunk) {
        Fuzz_Reset();
        LDR.Link = &View;
        View.Install();
        LDR_View.Set(&LDR);
        Create_Timers(Clock);
        ECU_Set_Timers();
        LDR_Install_Steps();
        Copy_Default_Command_Files();
        CFG_Set_Data(0);
        View.SCN_Open = true;
        Ports.Extra_Ports = {QStringLiteral("SIM")};
        Ports.Enumerate = [] { return QList<Port_Info>(); };
        Settings.ComPort_Name = QStringLiteral("SIM");
        // The input replaces one answer: on a port opened later the device answers alone.
        Ports.Factory = [this, in_Command, in_Answer, in_Chunk](const QString&) {
            return std::make_unique<TFuzz_ComPort>(Clock, Device, in_Command, in_Answer, in_Chunk,
                                                   Replaced);
        };
    }
    ~TRun() {
        Ports = {};
        Destroy_Timers();
        View.Uninstall();
        LDR_View.Set(nullptr);
    }

    // Runs the clock; false when an invariant broke on the way.
    bool Run(const std::function<bool()>& in_Done, std::int64_t in_Max_ms) {
        bool broken = false;
        Clock.Advance_Until(
            [&] {
                broken = broken || !Invariants_Hold();
                return broken || in_Done();
            },
            in_Max_ms);
        return !broken;
    }
    int Polls() const { return View.Count(QStringLiteral("GEN_RPM")); }
};

void Check(bool in_Ok) {
    if (!in_Ok) Fuzz_Fail("a link invariant broke");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* in_Data, std::size_t in_Size) {
    if (in_Size < 2) return 0;
    const Fuzz_State& state = States[in_Data[0] % States.size()];
    TRun run(state.Command, Fuzz_Bytes(in_Data + 2, in_Size - 2), in_Data[1]);
    const bool loader =
        state.Command == LDR_Connect_Command || state.Command == LDR_Transmit_Command;

    Create_Connect();
    if (loader) {
        run.View.LDR_Pressed = true;
        LDR_Btn_Connect_Push();
        if (state.Command == LDR_Transmit_Command) {
            Check(run.Run([] { return KV.Loader_Connect; }, 5000));
            LDR_Writer_Description file;
            file.Program = LDR_Writer_Random_Payload(200, 1);
            KV.HEX_FileFullPath = Fuzz_Folder() + QStringLiteral("link.hex");
            const auto blocks = LDR_Writer_Blocks(file);
            LDR_Write_HEX_File(KV.HEX_FileFullPath, file.Device_Tag, blocks);
            if (LDR_Check_HEX_File_Show().Load_Enabled) LDR_Btn_Load_Push();
        }
        Check(run.Run([&] { return run.Replaced; }, 5000));
        Check(run.Run([] { return false; }, 3000));
        return 0;
    }

    // Until the device is polled, with the event of the state queued on the way.
    bool queued = state.Event == 0;
    Check(run.Run(
        [&] {
            if (!queued && KV.BUS_Connect && run.Polls() >= 2) {
                if (state.Bits == Bit_CMD_Listen_On) KV.CAN_Listen_Mode = true;
                if (state.Bits)
                    Session_Queue_Bit(state.Bits);
                else
                    Set_SCR_Event_Command(state.Event);
                queued = true;
            }
            return run.Replaced;
        },
        20000));
    // The device answers properly from here on: the link polls again, unless the answer
    // named a device generation this program refuses (it then asks to be updated).
    const int polls = run.Polls();
    Check(run.Run([&] { return run.Polls() >= polls + 3 || KV.Program_Update; }, 30000));
    if (run.Polls() < polls + 3 && !KV.Program_Update) Fuzz_Fail("the link did not poll again");
    return 0;
}
