#include "sim/Sim_Loader.h"

#include "loader/Kv_LDR_Scramble.h"

#include <algorithm>
#include <span>

namespace {

constexpr int Connect_Length = 5;
constexpr int Announce_Length = 5;
constexpr int Info_Lead_1 = 0x00; // EEPROM lead bytes of an information record
constexpr int Info_Lead_2 = 0xFF;

char B(unsigned in_Value) {
    return static_cast<char>(in_Value & 0xFF);
}

std::uint8_t U(const QByteArray& in_Bytes, qsizetype in_Index) {
    return static_cast<std::uint8_t>(in_Bytes[in_Index]);
}

// Data frame lengths the block format allows: configuration bodies 0..15 bytes, EEPROM
// 2..97, program data 2..98 plus the key byte; header, command and checksum around them.
bool Length_Fits(std::uint8_t in_Type, int in_Length) {
    switch (in_Type) {
    case Sim_Loader_Type_Config:
        return in_Length >= 3 && in_Length <= 18;
    case Sim_Loader_Type_EEPROM:
        return in_Length >= 5 && in_Length <= 100;
    case Sim_Loader_Type_Data:
        return in_Length >= 6 && in_Length <= 102;
    default:
        return false;
    }
}

} // namespace

int TSim_Loader::Request_Length(std::uint8_t in_Command) const {
    switch (in_Command) {
    case Sim_Loader_Connect:
        return Connect_Length;
    case Sim_Loader_Announce:
        return Announce_Length;
    case Sim_Loader_Data:
        return FType != 0 ? FLength : 0;
    default:
        return 0;
    }
}

bool TSim_Loader::Take(const QByteArray& in_Frame, const Sim_Loader_Settings& in_Settings,
                       QByteArray& out_Answer) {
    out_Answer.clear();
    if (in_Frame.size() < 3) return true;
    if (FLost_Left > 0) {
        Swallow();
        return true;
    }
    if (U(in_Frame, 0) != Sim_Loader_Header) {
        // The device starts its program; a block announced and not sent is forgotten.
        FActive = false;
        FType = 0;
        FLength = 0;
        return false;
    }

    switch (U(in_Frame, 1)) {
    case Sim_Loader_Connect: {
        Keep(in_Frame);
        if (!FActive) Enter();
        QByteArray payload;
        payload.append(B(static_cast<unsigned>(std::clamp(in_Settings.Version, 0, 255))));
        payload.append(in_Settings.Character);
        out_Answer = Frame(Sim_Loader_Connect, payload);
        break;
    }
    case Sim_Loader_Announce:
        if (!FActive) break; // the program's loader is not running
        Keep(in_Frame);
        out_Answer = Announce(in_Frame, in_Settings);
        break;
    case Sim_Loader_Data:
        if (!FActive) break;
        out_Answer = Data(in_Frame, in_Settings);
        break;
    default:
        break;
    }
    return true;
}

void TSim_Loader::Keep(const QByteArray& in_Frame) {
    FFrames.append(in_Frame);
    if (FFrames.size() > Sim_Loader_Frames_Keep) FFrames.removeFirst();
}

void TSim_Loader::Swallow() {
    if (--FLost_Left > 0) return;
    // Power comes back: the device runs its program and the loader forgot everything.
    ++FRestarts;
    FActive = false;
    FType = 0;
    FLength = 0;
    FBlocks.clear();
    FProgram.clear();
    FEEPROM.clear();
    FInfo.clear();
}

void TSim_Loader::Enter() {
    FActive = true;
    ++FEntries;
    FType = 0;
    FLength = 0;
    FBlocks.clear();
    FProgram.clear();
    FEEPROM.clear();
    FInfo.clear();
}

QByteArray TSim_Loader::Frame(std::uint8_t in_Command, const QByteArray& in_Payload) const {
    QByteArray frame;
    frame.append(B(Sim_Loader_Header));
    frame.append(B(in_Command));
    frame.append(in_Payload);
    unsigned sum = 0;
    for (const char c : frame)
        sum += static_cast<std::uint8_t>(c);
    frame.append(B(sum));
    return frame;
}

QByteArray TSim_Loader::Announce(const QByteArray& in_Frame,
                                 const Sim_Loader_Settings& in_Settings) {
    const std::uint8_t code = U(in_Frame, 2);
    const int length = U(in_Frame, 3);
    const std::uint8_t type = code & 0xF0;
    FType = 0;
    FLength = 0;
    if ((code & 0x0F) != (in_Settings.Device_Code & 0x0F) || !Length_Fits(type, length)) {
        ++FRejected; // not for this device, or a length no block has: no answer
        return {};
    }
    FType = type;
    FLength = length;
    return Frame(Sim_Loader_Announce, {});
}

QByteArray TSim_Loader::Data(const QByteArray& in_Frame, const Sim_Loader_Settings& in_Settings) {
    const int block = static_cast<int>(FBlocks.size()) + 1;
    if (in_Settings.Lost_At_Block == block && !FLost_Done) {
        FLost_Done = true;
        FLost_Left = std::max(1, in_Settings.Lost_Frames);
        Swallow();
        return {};
    }
    Keep(in_Frame);
    const std::uint8_t type = FType;
    const int length = FLength;
    FType = 0;
    FLength = 0;
    if (in_Settings.Silent_At_Block == block && FSilenced < in_Settings.Silent_Times) {
        ++FSilenced;
        return {};
    }
    // The framing took exactly the announced length.
    const int n = length - 3 - (type == Sim_Loader_Type_Data ? 1 : 0);
    if (type == 0 || n < 0 || in_Frame.size() != length) {
        ++FRejected;
        return {};
    }
    QByteArray body = in_Frame.mid(2, n);
    if (type == Sim_Loader_Type_Data) {
        const std::uint8_t key = U(in_Frame, 2 + n);
        const std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(body.data()),
                                            static_cast<std::size_t>(body.size()));
        LDR_Descramble_Body(bytes, LDR_Scramble_Effective_Key(key));
        if (LDR_Scramble_Sum(bytes) != key) {
            ++FRejected;
            return {};
        }
    }

    FBlocks.append({type, body});
    ++FTaken;
    if (type == Sim_Loader_Type_EEPROM && U(body, 0) == Info_Lead_1 && U(body, 1) == Info_Lead_2)
        FInfo = body.mid(2);
    else if (type == Sim_Loader_Type_EEPROM)
        Place(FEEPROM, body);
    else if (type == Sim_Loader_Type_Data)
        Place(FProgram, body);
    return Frame(Sim_Loader_Data, {});
}

void TSim_Loader::Place(QByteArray& io_Image, const QByteArray& in_Body) {
    if (in_Body.size() < 2) return;
    const qsizetype address = U(in_Body, 0) * 256 + U(in_Body, 1);
    const QByteArray chunk = in_Body.mid(2);
    if (io_Image.size() < address + chunk.size())
        io_Image.append(QByteArray(address + chunk.size() - io_Image.size(), B(0xFF)));
    std::copy(chunk.cbegin(), chunk.cend(), io_Image.begin() + address);
}
