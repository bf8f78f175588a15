#include "sim/Sim_Device.h"

#include "sim/Sim_Car.h"

#include <algorithm>
#include <array>

namespace {

// Requests of device mode.
constexpr std::uint8_t Cmd_ECU = 0x21;     // identification
constexpr std::uint8_t Cmd_URT = 0x22;     // length of the next configuration frame
constexpr std::uint8_t Cmd_CMD = 0x23;     // command bits
constexpr std::uint8_t Cmd_CAP = 0x24;     // capabilities
constexpr std::uint8_t Cmd_GEN = 0x25;     // general data
constexpr std::uint8_t Cmd_CFG = 0x26;     // read the configuration block
constexpr std::uint8_t Cmd_Set_CFG = 0x27; // write the configuration block
constexpr std::uint8_t Cmd_PID = 0x28;     // supported PIDs
constexpr std::uint8_t Cmd_SCN = 0x29;     // scan status
constexpr std::uint8_t Cmd_LSN_Len = 0x2B; // length of the pending listen data
constexpr std::uint8_t Cmd_LSN = 0x2C;     // listen data

constexpr int Request_Short = 5;

// Command bits of 0x23.
constexpr int Bit_PIDs_On = 1;
constexpr int Bit_Scan_On = 2;
constexpr int Bit_Scan_Off = 4;
constexpr int Bit_Listen_On = 8;
constexpr int Bit_Listen_Off = 16;
constexpr int Bit_Reset = 32;

// Status and event bits.
constexpr std::uint8_t Status_Exists = 1;
constexpr std::uint8_t Status_Connect = 2;
constexpr std::uint8_t Status_Not_Bus = 4;
constexpr std::uint8_t Status_Scanning = 8;
constexpr std::uint8_t Status_Listen = 16;
constexpr std::uint8_t Event_PIDs = 1;
constexpr std::uint8_t Event_Receiver = 2;

// Mode bits of the scan status and the configuration block.
constexpr std::uint8_t Mode_J1939 = 1;
constexpr std::uint8_t Mode_29_Bit = 2;
constexpr std::uint8_t Mode_Scan = 4;
constexpr std::uint8_t Mode_Connect = 8;
constexpr std::uint8_t Mode_Request = 16;

constexpr int Text_Name = 16;
constexpr int Text_Date = 10;
constexpr int Text_Version = 4;
constexpr int CAN_Record = 12;
constexpr int LSN_Records_Max = 20; // 240 bytes

// PIDs the simulated car answers, with the "next range supported" PIDs 0x20 and 0x40.
constexpr std::array<std::uint8_t, 10> Car_PIDs = {0x04, 0x05, 0x0B, 0x0C, 0x0D,
                                                   0x0F, 0x10, 0x11, 0x20, 0x40};

// Identifiers heard in listen mode on 11-bit and 29-bit buses.
constexpr std::array<std::uint32_t, 5> Listen_Ids_11 = {0x0C9, 0x1E5, 0x3C1, 0x4C1, 0x7E8};
constexpr std::array<std::uint32_t, 5> Listen_Ids_29 = {0x0CF00400, 0x18FEF100, 0x18FEEE00,
                                                        0x18FEF200, 0x18FEE900};

// Bus protocols the search tries in turn: mode bits and bit-rate code.
struct Search_Candidate {
    std::uint8_t Mode;
    std::uint8_t Speed;
};
constexpr std::array<Search_Candidate, 6> Search_Order = {{
    {0, 0},
    {0, 1},
    {Mode_29_Bit, 0},
    {Mode_29_Bit, 1},
    {Mode_J1939 | Mode_29_Bit, 1},
    {Mode_J1939 | Mode_29_Bit, 0},
}};

std::uint8_t Sum(const char* in_Data, qsizetype in_Count) {
    unsigned sum = 0;
    for (qsizetype i = 0; i < in_Count; ++i)
        sum += static_cast<std::uint8_t>(in_Data[i]);
    return static_cast<std::uint8_t>(sum);
}

char B(unsigned in_Value) {
    return static_cast<char>(in_Value & 0xFF);
}

// A 32-bit identifier in the device's word order: high word first, each word low byte first.
void Put_Identifier(char* out, std::uint32_t in_Id) {
    out[0] = B(in_Id >> 16);
    out[1] = B(in_Id >> 24);
    out[2] = B(in_Id);
    out[3] = B(in_Id >> 8);
}

std::uint32_t Get_Identifier(const char* in) {
    const auto at = [in](int i) {
        return static_cast<std::uint32_t>(static_cast<std::uint8_t>(in[i]));
    };
    return at(1) << 24 | at(0) << 16 | at(3) << 8 | at(2);
}

QByteArray Fixed(const QByteArray& in_Text, int in_Width) {
    return in_Text.left(in_Width).leftJustified(in_Width, ' ');
}

} // namespace

namespace {

Sim_Settings With_Firmware(int in_Version) {
    Sim_Settings s;
    s.Firmware = in_Version;
    return s;
}

Sim_Settings With_Bus(Sim_Bus in_Bus, int in_Steps) {
    Sim_Settings s;
    s.Bus = in_Bus;
    s.Search_Steps = in_Steps;
    return s;
}

} // namespace

Sim_Settings Sim_Settings::Firmware_1_04() {
    Sim_Settings s = With_Firmware(105);
    s.Version_Text = "1.04";
    return s;
}

Sim_Settings Sim_Settings::Firmware_1_05() {
    return With_Firmware(105);
}

Sim_Settings Sim_Settings::Firmware_1_12() {
    return With_Firmware(112);
}

Sim_Settings Sim_Settings::Firmware_1_20() {
    return With_Firmware(120);
}

Sim_Settings Sim_Settings::Bus_Connected() {
    return With_Bus(Sim_Bus::Connected, Sim_Settings().Search_Steps);
}

Sim_Settings Sim_Settings::Bus_Searching(int in_Steps) {
    return With_Bus(Sim_Bus::Search, in_Steps);
}

Sim_Settings Sim_Settings::Bus_Not_Found(int in_Steps) {
    return With_Bus(Sim_Bus::NotFound, in_Steps);
}

TSim_Device::TSim_Device(const Sim_Settings& in_Settings) : FSettings(in_Settings) {
    // The block as it leaves the factory: the car's usual speed and engine-speed commands in
    // slots 1 and 2, no vehicle number, neutral speed functions.
    FConfig = QByteArray(Sim_CFG_Long, '\0');
    char* c = FConfig.data(); // c[i] is frame byte i + 3
    const bool j1939 = FSettings.J1939;
    c[0] = B(j1939 ? Mode_J1939 | Mode_29_Bit | Mode_Scan
                   : Mode_29_Bit | Mode_Scan | Mode_Connect | Mode_Request);
    c[1] = B(j1939 ? 1 : 0);
    c[2] = 3;  // slots 1 and 2 in use
    c[3] = 20; // start pause, 2.0 s
    c[4] = 50; // transmit pause, ms
    c[5] = 10; // scanning pause, 1.0 s
    std::fill(c + 6, c + 38, B(0xFF));
    Put_Identifier(c + 6, j1939 ? 0x18FEF100u : 0x02010D00u);
    Put_Identifier(c + 10, j1939 ? 0x0CF00400u : 0x02010C00u);
    c[38] = B(j1939 ? 2 : 4); // first data byte of each slot's value
    c[39] = 4;
    if (FSettings.All_Slots && !j1939) {
        // The PIDs whose values the general data carries in slots 3..8.
        const std::uint8_t pids[6] = {0x05, 0x11, 0x04, 0x0F, 0x10, 0x0B};
        c[2] = B(0xFF);
        for (int k = 0; k < 6; ++k) {
            Put_Identifier(c + 14 + 4 * k, 0x02010000u + pids[k] * 256u);
            c[40 + k] = 4;
        }
    }
    std::fill(c + 46, c + 62, B(0xFF)); // no vehicle number
    c[62] = 80;                         // threshold limit
    c[63] = 40;                         // threshold minimum
    c[66] = B(0x80);                    // cruise factors 1.00
    c[67] = B(0x80);
    c[68] = 6;   // speed divisor 2^6
    c[69] = 120; // maximum speed
    Restart();
}

void TSim_Device::Restart() {
    FAnnounced = 0;
    FPID_Event = false;
    FListen = false;
    FListen_Batch.clear();
    Restart_Search();
}

void TSim_Device::Restart_Search() {
    FSearch_Count = 0;
    FBus = Bus_State::Searching;
    if (FSettings.Bus == Sim_Bus::Connected || FSettings.Search_Steps <= 0) Finish_Search();
}

// The search moves on by one step after each scan-status answer, so the answers count
// 0 .. Search_Steps - 1 before the result shows.
void TSim_Device::Step_Search() {
    if (FBus != Bus_State::Searching) return;
    if (++FSearch_Count >= FSettings.Search_Steps) Finish_Search();
}

void TSim_Device::Finish_Search() {
    FBus = FSettings.Bus == Sim_Bus::NotFound ? Bus_State::Not_Found : Bus_State::Connected;
}

bool TSim_Device::Scan_Mode() const {
    return FBus == Bus_State::Searching;
}
bool TSim_Device::Listen_Mode() const {
    return FListen;
}
bool TSim_Device::Bus_Connected() const {
    return FBus == Bus_State::Connected;
}

int TSim_Device::CFG_Length() const {
    return FSettings.Firmware >= 112 ? Sim_CFG_Long : Sim_CFG_Short;
}

QByteArray TSim_Device::Config_Block() const {
    return FConfig.left(CFG_Length());
}

void TSim_Device::Set_Config_Block(const QByteArray& in_Block) {
    const qsizetype n = std::min<qsizetype>(in_Block.size(), Sim_CFG_Long);
    std::copy_n(in_Block.constData(), n, FConfig.data());
}

void TSim_Device::Clear_Received() {
    FReceived.clear();
    FReceived_Count = 0;
    FSkipped = 0;
}

void TSim_Device::Reset_Receiver() {
    FPending.clear();
}

// Loader mode: the 0xFC frames of a firmware update go to the loader (Is_Header,
// Request_Length, Answer), which keeps its own state.
bool TSim_Device::Is_Header(std::uint8_t in_Byte) const {
    return in_Byte == Sim_Header || in_Byte == Sim_Header_Loader;
}

// Whole length of a request from its first two bytes; 0 for what the device does not know.
int TSim_Device::Request_Length(std::uint8_t in_Header, std::uint8_t in_Command) const {
    if (in_Header == Sim_Header_Loader) return FLoader.Request_Length(in_Command);
    if (in_Header != Sim_Header) return 0;
    switch (in_Command) {
    case Cmd_ECU:
    case Cmd_URT:
    case Cmd_CMD:
    case Cmd_CAP:
    case Cmd_GEN:
    case Cmd_CFG:
    case Cmd_PID:
    case Cmd_SCN:
    case Cmd_LSN_Len:
    case Cmd_LSN:
        return Request_Short;
    case Cmd_Set_CFG:
        return FAnnounced; // unknown until 0x22 announced it
    default:
        return 0;
    }
}

QByteArray TSim_Device::Receive(const QByteArray& in_Bytes) {
    if (FSettings.Silent) {
        FPending.clear();
        return {};
    }
    FPending.append(in_Bytes);
    QByteArray out;
    for (;;) {
        // Find a header; everything before it is noise.
        qsizetype start = 0;
        while (start < FPending.size() && !Is_Header(static_cast<std::uint8_t>(FPending[start])))
            ++start;
        FSkipped += start;
        FPending.remove(0, start);
        if (FPending.size() < 2) break;

        const int length = Request_Length(static_cast<std::uint8_t>(FPending[0]),
                                          static_cast<std::uint8_t>(FPending[1]));
        const bool known = length >= 3 && length <= Sim_Frame_Max;
        if (known && FPending.size() < length) break; // wait for the rest
        if (!known || static_cast<std::uint8_t>(FPending[length - 1]) !=
                          Sum(FPending.constData(), length - 1)) {
            // Not a frame after all: look for the next header from the byte after this one.
            ++FSkipped;
            FPending.remove(0, 1);
            continue;
        }
        const QByteArray frame = FPending.left(length);
        FPending.remove(0, length);
        FReceived.append(frame);
        if (FReceived.size() > Sim_Received_Keep) FReceived.removeFirst();
        ++FReceived_Count;

        if (FSettings.CFG_Write_Lost_Frames > 0 && !FWrite_Cut &&
            static_cast<std::uint8_t>(frame[1]) == Cmd_Set_CFG) {
            FWrite_Cut = true;
            FDeaf = FSettings.CFG_Write_Lost_Frames;
        }
        if (FDeaf > 0) {
            --FDeaf;
            continue;
        }
        QByteArray answer = Answer(frame);
        if (answer.isEmpty()) continue;
        if (FSettings.Skip_Answers > 0) {
            --FSettings.Skip_Answers;
            continue;
        }
        ++FAnswered;
        out += FSettings.Leading_Garbage + answer + FSettings.Extra_Bytes;
    }
    return out;
}

QByteArray TSim_Device::Frame(std::uint8_t in_Command, const QByteArray& in_Payload) const {
    QByteArray frame;
    frame.reserve(in_Payload.size() + 3);
    frame.append(B(Sim_Header));
    frame.append(B(in_Command));
    frame.append(in_Payload);
    std::uint8_t sum = Sum(frame.constData(), frame.size());
    if (FSettings.Wrong_Checksum) ++sum;
    frame.append(B(sum));
    return frame;
}

QByteArray TSim_Device::Answer(const QByteArray& in_Frame) {
    QByteArray loader_answer;
    if (FLoader.Take(in_Frame, FSettings.Loader, loader_answer)) return loader_answer;
    switch (static_cast<std::uint8_t>(in_Frame[1])) {
    case Cmd_ECU:
        return Answer_ECU();
    case Cmd_URT:
        return Answer_URT(in_Frame);
    case Cmd_CMD:
        return Answer_CMD(in_Frame);
    case Cmd_CAP:
        return Answer_CAP();
    case Cmd_GEN:
        return Answer_GEN();
    case Cmd_CFG:
        return Answer_CFG();
    case Cmd_Set_CFG:
        return Answer_Set_CFG(in_Frame);
    case Cmd_PID:
        return Answer_PID();
    case Cmd_SCN:
        return Answer_SCN();
    case Cmd_LSN_Len:
        return Answer_LSN_Length();
    case Cmd_LSN:
        return Answer_LSN_Data();
    default:
        return {};
    }
}

QByteArray TSim_Device::Answer_ECU() {
    QByteArray payload;
    payload.append(B(FSettings.Generation));
    payload.append(B(FSettings.CAP_Data_Num));
    return Frame(Cmd_ECU, payload);
}

QByteArray TSim_Device::Answer_CAP() {
    QByteArray version = FSettings.Version_Text;
    if (version.isEmpty()) {
        const int v = std::clamp(FSettings.Firmware, 0, 999);
        version =
            QByteArray::number(v / 100) + '.' + QByteArray::number(v % 100).rightJustified(2, '0');
    }
    QByteArray payload = Fixed(FSettings.Name, Text_Name) + Fixed(FSettings.Date, Text_Date) +
                         Fixed(version, Text_Version);
    payload.append(B(FSettings.SCN_Data_Num));
    payload.append(B(FSettings.GEN_Data_Num));
    payload = payload.left(FSettings.CAP_Data_Num);
    payload.append(QByteArray(FSettings.CAP_Data_Num - payload.size(), '\0'));
    return Frame(Cmd_CAP, payload);
}

QByteArray TSim_Device::Answer_GEN() {
    const std::uint32_t t = FGEN_Tick++;
    const bool connected = FBus == Bus_State::Connected;

    std::uint8_t status = Status_Exists;
    if (connected) status |= Status_Connect;
    if (FBus == Bus_State::Not_Found) status |= Status_Not_Bus;
    if (FBus == Bus_State::Searching) status |= Status_Scanning;
    if (FListen) status |= Status_Listen;
    std::uint8_t events = 0;
    if (FPID_Event) events |= Event_PIDs;
    if (connected) events |= Event_Receiver;

    QByteArray p(46, '\0'); // p[i] is frame byte i + 3
    char* d = p.data();
    d[0] = B(status);
    d[1] = B(events);
    if (connected) {
        const Sim_Car_Values car = Sim_Car_At(t);
        const bool j1939 = FSettings.J1939;
        d[2] = B(car.Speed * 2); // PWM 1 follows the road speed
        d[3] = B(car.RPM / 16);  // PWM 2 follows the engine speed

        // The channel records show the car's last speed and engine-speed frames.
        const std::uint32_t speed_code = j1939 ? 0x18FEF100u : 0x02010D00u;
        const std::uint32_t rpm_code = j1939 ? 0x0CF00400u : 0x02010C00u;
        Sim_CAN_Data speed_data;
        Sim_CAN_Data rpm_data;
        Sim_Car_Data(speed_code, j1939, car, speed_data);
        Sim_Car_Data(rpm_code, j1939, car, rpm_data);
        Put_Identifier(d + 4, j1939 ? speed_code : 0x7E8u); // frame bytes 7 and 19
        std::copy(speed_data.begin(), speed_data.end(), d + 8);
        Put_Identifier(d + 16, j1939 ? rpm_code : 0x7E8u);
        std::copy(rpm_data.begin(), rpm_data.end(), d + 20);

        // Engine speed, then the slots in use: the raw A, B of each slot's command from the
        // slot's first data byte on, as the block configures them; 0 there is the value's
        // usual place (an OBD answer's first data byte after the PID).
        d[28] = B(rpm_data[3]);
        d[29] = B(rpm_data[4]);
        const char* c = FConfig.constData();
        for (int k = 0; k < 8; ++k) {
            Sim_CAN_Data data;
            const int byte = static_cast<std::uint8_t>(c[38 + k]);
            const int first = byte != 0 ? byte : j1939 ? 1 : 4;
            const bool used = (static_cast<std::uint8_t>(c[2]) >> k) & 1;
            if (!used || first < 1 || first > 8 ||
                !Sim_Car_Data(Get_Identifier(c + 6 + 4 * k), j1939, car, data))
                continue; // nothing heard: zeros
            d[30 + 2 * k] = B(data[first - 1]);
            d[31 + 2 * k] = B(first < 8 ? data[first] : 0);
        }
    }
    const int n = FSettings.GEN_Data_Num;
    p = p.left(n);
    p.append(QByteArray(n - p.size(), '\0'));
    return Frame(Cmd_GEN, p);
}

QByteArray TSim_Device::Answer_CFG() {
    return Frame(Cmd_CFG, Config_Block());
}

QByteArray TSim_Device::Answer_Set_CFG(const QByteArray& in_Frame) {
    // Only a frame of the device's own block length is taken; anything else would leave a
    // block the device cannot trust, so it stays silent and keeps the old one.
    const int length = CFG_Length();
    if (in_Frame.size() != length + 3) return {};
    const int fault = FSettings.CFG_Fault_Byte - 3; // index in the block
    const char kept = fault >= 0 && fault < length ? FConfig[fault] : '\0';
    std::copy_n(in_Frame.constData() + 2, length, FConfig.data());
    if (fault >= 0 && fault < length)
        FConfig[fault] = FSettings.CFG_Fault_Alter ? static_cast<char>(FConfig[fault] + 1) : kept;
    return Frame(Cmd_Set_CFG, {});
}

QByteArray TSim_Device::Answer_URT(const QByteArray& in_Frame) {
    const int length =
        static_cast<std::uint8_t>(in_Frame[2]) * 256 + static_cast<std::uint8_t>(in_Frame[3]);
    FAnnounced = length >= 3 && length <= Sim_Frame_Max ? length : 0;
    return Frame(Cmd_URT, {});
}

QByteArray TSim_Device::Answer_CMD(const QByteArray& in_Frame) {
    const int bits =
        static_cast<std::uint8_t>(in_Frame[2]) * 256 + static_cast<std::uint8_t>(in_Frame[3]);
    // The acknowledgement goes out before a reset takes effect.
    const QByteArray ack = Frame(Cmd_CMD, {});
    if (bits & Bit_Reset) Restart();
    if (bits & Bit_PIDs_On) FPID_Event = true;
    if (bits & Bit_Scan_On) Restart_Search();
    if ((bits & Bit_Scan_Off) && FBus != Bus_State::Connected) FBus = Bus_State::Stopped;
    if (bits & Bit_Listen_On) FListen = true;
    if (bits & Bit_Listen_Off) {
        FListen = false;
        FListen_Batch.clear();
    }
    return ack;
}

QByteArray TSim_Device::Answer_PID() {
    QByteArray maps(16, '\0');
    for (const std::uint8_t pid : Car_PIDs) {
        const int bit = pid - 1;
        maps[bit / 8] = B(static_cast<std::uint8_t>(maps[bit / 8]) | (0x80u >> (bit % 8)));
    }
    FPID_Event = false;
    return Frame(Cmd_PID, maps);
}

QByteArray TSim_Device::Answer_SCN() {
    std::uint8_t mode = FSettings.J1939 ? Mode_J1939 | Mode_29_Bit : 0;
    std::uint8_t speed = FSettings.J1939 ? 1 : 0;
    if (FBus == Bus_State::Searching) {
        const Search_Candidate& c =
            Search_Order[static_cast<std::size_t>(FSearch_Count) % Search_Order.size()];
        mode = c.Mode;
        speed = c.Speed;
    }
    if (FBus != Bus_State::Stopped) mode |= Mode_Scan;

    std::uint8_t status = Status_Exists;
    if (FBus == Bus_State::Connected) status |= Status_Connect;
    if (FBus == Bus_State::Not_Found) status |= Status_Not_Bus;
    if (FBus == Bus_State::Searching) status |= Status_Scanning;
    if (FListen) status |= Status_Listen;

    QByteArray payload;
    payload.append(B(mode));
    payload.append(B(speed));
    payload.append(B(status));
    payload.append(B(std::clamp(FSearch_Count, 0, 255)));
    const int n = FSettings.SCN_Data_Num;
    payload = payload.left(n);
    payload.append(QByteArray(n - payload.size(), '\0'));
    Step_Search();
    return Frame(Cmd_SCN, payload);
}

// Frames of several identifiers as heard on the bus, in_Bytes long (records cut short).
QByteArray TSim_Device::Listen_Records(int in_Bytes) {
    QByteArray data;
    while (data.size() < in_Bytes) {
        const std::uint32_t seq = FListen_Seq++;
        const std::uint32_t id = FSettings.J1939 ? Listen_Ids_29[seq % Listen_Ids_29.size()]
                                                 : Listen_Ids_11[seq % Listen_Ids_11.size()];
        char rec[CAN_Record];
        Put_Identifier(rec, id);
        for (int i = 0; i < 8; ++i)
            rec[4 + i] = B(seq * (i + 1) + id + i);
        data.append(rec, CAN_Record);
    }
    return data.left(in_Bytes);
}

QByteArray TSim_Device::Answer_LSN_Length() {
    int length = 0;
    if (FListen) {
        if (FSettings.LSN_Data_Num >= 0)
            length = std::min(FSettings.LSN_Data_Num, 255);
        else if (FBus == Bus_State::Connected)
            length = CAN_Record * (1 + static_cast<int>(FListen_Batches++ % LSN_Records_Max));
    }
    FListen_Batch = Listen_Records(length);
    QByteArray payload;
    payload.append(B(length));
    payload.append('\0');
    return Frame(Cmd_LSN_Len, payload);
}

// The batch stays until the next 0x2B, so a repeated request gets the same bytes.
QByteArray TSim_Device::Answer_LSN_Data() {
    return Frame(Cmd_LSN, FListen_Batch);
}
