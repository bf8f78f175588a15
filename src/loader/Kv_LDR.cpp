#include "loader/Kv_LDR.h"

#include "app/Kv_Paths.h"
#include "link/Kv_ECU.h"
#include "link/Kv_GEN_View.h"
#include "link/Kv_SCR.h"
#include "link/Kv_SCR_Answer.h"
#include "link/Unit_ComPort.h"
#include "loader/Kv_LDR_Scramble.h"
#include "loader/Kv_LDR_View.h"
#include "util/Unit_Files.h"
#include "util/Unit_Timers.h"

#include <QFile>
#include <algorithm>
#include <climits>

LDR_Record LDR;

void Kv_LDR_Reset() {
    LDR = {};
}

// ---- TLDR_Bin_File ----

bool TLDR_Bin_File::Open(const QString& in_Path) {
    Close();
    // Read whole and at once: a file changed on disk during a transfer cannot mix two images,
    // and a FIFO or a huge file in Hex/ is refused instead of stalling the window.
    File_Read_Result file = File_Read_All(in_Path, LDR_File_Cap);
    if (file.Status != File_Status::Read) return false;
    FData = std::move(file.Data);
    FOpen = true;
    return true;
}

void TLDR_Bin_File::Close() {
    FData.clear();
    FOpen = false;
    FPosition = 0;
    FRead_Failed = false;
}

bool TLDR_Bin_File::Is_Open() const {
    return FOpen;
}

qint64 TLDR_Bin_File::Position() const {
    return FPosition;
}

bool TLDR_Bin_File::Seek(qint64 in_Position) {
    if (!FOpen || in_Position < 0 || in_Position > Size()) return false;
    FPosition = in_Position;
    return true;
}

Byte TLDR_Bin_File::Read_Byte() {
    if (!FOpen || FPosition >= Size()) {
        FRead_Failed = true;
        return 0;
    }
    return static_cast<Byte>(FData[FPosition++]);
}

bool TLDR_Bin_File::Read_Bytes(std::span<Byte> out_Bytes) {
    for (Byte& b : out_Bytes)
        b = Read_Byte();
    return !FRead_Failed;
}

// ---- Block format ----

LDR_Block_Class LDR_Classify_Block(Byte in_Header, const ECU_Device_Record& in_Device) {
    LDR_Block_Class c;
    if ((in_Header & HEX_Config_label) == HEX_Config_label) {
        c.Type = HEX_Config_Type;
        c.Data_Num = in_Header & 0x0F;
        c.Body_Num = c.Data_Num;
        return c;
    }
    c.Type = (in_Header & HEX_Data_label) != 0 ? HEX_Data_Type : HEX_EEPROM_Type;
    if ((in_Header & HEX_BLOCK_label) == HEX_BLOCK_label)
        c.Data_Num = c.Type == HEX_Data_Type ? in_Device.ECU_Data : in_Device.ECU_Eeprom;
    else
        c.Data_Num = in_Header & 0x7F; // at most 0x5F here
    c.Body_Num = static_cast<Byte>(c.Data_Num + 2);
    return c;
}

bool Get_Active_HEX_file_Version(Byte in_byte) {
    return (in_byte & 0x7F) == LDR.ECU_Device.ECU_Byte;
}

bool LDR_File_For_Device(const QString& in_Path) {
    QFile file(in_Path);
    char tag = 0;
    return file.open(QIODevice::ReadOnly) && file.getChar(&tag) &&
           (static_cast<Byte>(tag) & 0x7F) == ECU_Device_Record{}.ECU_Byte;
}

QStringList LDR_HEX_File_List() {
    QStringList names =
        Get_Program_File_List(KV.User_HEX_File_Path, KV.HEX_File_Path, QStringLiteral("hex"));
    std::stable_partition(names.begin(), names.end(), [](const QString& in_Name) {
        return LDR_File_For_Device(
            Get_Program_File(KV.User_HEX_File_Path, KV.HEX_File_Path, in_Name));
    });
    return names;
}

void check_HEX_file_Blocks(Byte in_Bin_byte) {
    const LDR_Block_Class c = LDR_Classify_Block(in_Bin_byte, LDR.ECU_Device);
    LDR.LDR_Block_Type = c.Type;
    LDR.LDR_Block_Num = c.Body_Num;
}

Byte check_HEX_file_EEPROM(Byte in_KS_cnt) {
    TLDR_Bin_File& file = LDR.LDR_Bin_File;
    const int n = LDR.LDR_Block_Num;
    Byte sum = in_KS_cnt;
    Byte lead[2] = {0, 0};
    for (int i = 0; i < std::min(n, 2); ++i) {
        lead[i] = file.Read_Byte();
        sum = static_cast<Byte>(sum + lead[i]);
    }

    enum class Info { Idle, Name, Date, Version } state = Info::Idle;
    QString name, date, version;
    if (n >= 2 && lead[0] == 0x00 && lead[1] == LDR.ECU_Device.ECU_EE_byte) state = Info::Name;

    for (int i = 3; i <= n; ++i) {
        const Byte b = file.Read_Byte();
        sum = static_cast<Byte>(sum + b);
        const QChar ch(static_cast<char16_t>(b)); // one byte is one character, U+0000..U+00FF
        switch (state) {
        case Info::Name:
            name += ch;
            if (name.size() == HEX_Info_Name_Num) state = Info::Date;
            break;
        case Info::Date:
            date += ch;
            if (date.size() == HEX_Info_Date_Num) state = Info::Version;
            break;
        case Info::Version:
            version += ch;
            if (version.size() == HEX_Info_Version_Num) {
                state = Info::Idle;
                if (!file.Read_Failed()) {
                    // Padding of the name may be blanks or control characters.
                    qsizetype first = 0, last = name.size();
                    while (first < last && name[first].unicode() <= 0x20)
                        ++first;
                    while (last > first && name[last - 1].unicode() <= 0x20)
                        --last;
                    LDR.Check_Header_HEX = name.mid(first, last - first) + QLatin1Char(' ') +
                                           version + QLatin1Char(' ') + date;
                }
            }
            break;
        case Info::Idle:
            break;
        }
    }
    return sum;
}

void HEX_Decoding(Byte KS_data) {
    const int n = std::min<int>(LDR.LDR_Block_Num, LDR_Block_Array_Max);
    const std::span<Byte> body(LDR.LDR_Block_Array.data() + 1, static_cast<std::size_t>(n));
    LDR.LDR_Bin_File.Read_Bytes(body);
    LDR_Descramble_Body(body, KS_data);
}

// ---- The check ----

namespace {

// Reads the rest of the block whose header was just classified; true when its check
// byte matches.
bool LDR_Check_Block_Body() {
    TLDR_Bin_File& file = LDR.LDR_Bin_File;
    if (LDR.LDR_Block_Type == HEX_Data_Type) {
        const Byte key = file.Read_Byte();
        const Byte e = LDR_Scramble_Effective_Key(key);
        HEX_Decoding(e);
        const std::span<const Byte> body(LDR.LDR_Block_Array.data() + 1, LDR.LDR_Block_Num);
        return e == LDR_Scramble_Effective_Key(LDR_Scramble_Sum(body));
    }
    Byte sum = 0;
    if (LDR.LDR_Block_Type == HEX_EEPROM_Type) {
        sum = check_HEX_file_EEPROM(0);
    } else {
        for (int i = 0; i < LDR.LDR_Block_Num; ++i)
            sum = static_cast<Byte>(sum + file.Read_Byte());
    }
    return file.Read_Byte() == sum;
}

} // namespace

bool check_HEX_file(const QString& in_Hex_file) {
    TLDR_Bin_File& file = LDR.LDR_Bin_File;
    LDR.Check_Fault = LDR_Check_Fault::None;
    LDR.Check_Header_HEX.clear();
    bool result = false;

    if (!file.Open(in_Hex_file)) {
        LDR.Check_Fault = LDR_Check_Fault::Open_Failed;
    } else {
        const qint64 end_mark = file.Size() - 1;
        qint64 consumed = 0;
        const Byte tag = file.Read_Byte();
        if (file.Read_Failed()) {
            LDR.Check_Fault = LDR_Check_Fault::Truncated;
        } else if (!Get_Active_HEX_file_Version(tag)) {
            LDR.Check_Fault = LDR_Check_Fault::Wrong_Device;
        } else {
            bool matched = false;
            // Every block consumes at least two bytes, so the walk ends on any input.
            do {
                consumed += 1;
                check_HEX_file_Blocks(file.Read_Byte());
                consumed += LDR.LDR_Block_Num + 1;
                matched = LDR_Check_Block_Body();
                if (file.Read_Failed()) {
                    LDR.Check_Fault = LDR_Check_Fault::Truncated;
                    matched = false;
                } else if (!matched) {
                    LDR.Check_Fault = LDR_Check_Fault::Bad_Check_Byte;
                }
            } while (consumed < end_mark && matched);
            result = matched;
        }
    }
    file.Close();

    // A found record always holds two blanks, so an empty text means none was found.
    if (result && !LDR.Check_Header_HEX.isEmpty()) LDR.LDR_Header_HEX = LDR.Check_Header_HEX;
    LDR.Check_Header_HEX.clear();
    return result;
}

QString LDR_File_Caption() {
    return LDR.LDR_Header_ECU + QStringLiteral(" \"File: ") + LDR.LDR_Header_HEX + QLatin1Char('"');
}

LDR_Check_Outcome LDR_Check_HEX_File() {
    LDR.ECU_Device = ECU_Device_Record{};
    LDR_Check_Outcome outcome;
    outcome.Load_Enabled = check_HEX_file(KV.HEX_FileFullPath);
    outcome.Caption =
        outcome.Load_Enabled ? LDR_File_Caption() : QString::fromLatin1(LDR_Caption_Not_Compatible);
    LDR.LDR_Open_File = false;
    LDR.LDR_Rapeat_Flag = false;
    LDR.LDR_Programming = false;
    LDR.LDR_Resume = LDR_Resume_State::None;
    return outcome;
}

// ---- Transfer

namespace {

constexpr int LDR_Request_Length = 5;
constexpr int LDR_Ack_Length = 3;

void Show_Progress() {
    const qint64 max = std::clamp<qint64>(LDR.LDR_Progress_Max, 0, INT_MAX);
    LDR_View().LDR_Bar_Value(static_cast<int>(std::clamp<qint64>(LDR.LDR_Progress_Value, 0, max)));
}

void Close_Transfer() {
    LDR.LDR_Bin_File.Close();
    LDR.LDR_Open_File = false;
    LDR.LDR_Rapeat_Flag = false;
    LDR.LDR_Programming = false;
    LDR.LDR_Resume = LDR_Resume_State::None;
}

QString Current_Port() {
    return Ports.ComPortKV ? Ports.ComPortKV->PortName() : QString();
}

// Gives a transfer up where it stands: the file is closed and the loader group goes back
// to the connected state (Select as the button allows, Load waiting for a new check).
// The script step that called still owes a frame: it sends a connect request.
void Stop_Transfer(const QString& in_Caption) {
    Close_Transfer();
    LDR_View().LDR_File_List_Close();
    LDR_View().LDR_Bar_Visible(false);
    LDR_View().LDR_Load_Enabled(false);
    LDR_View().LDR_Select_Enabled(KV.Loader_Connect && GEN_View().LDR_Connect_Pressed());
    GEN_View().GEN_ECU_Caption(in_Caption);
    // The caption changes with the next connection: the result stays until dismissed.
    GEN_View().MSG_Create(MSG_Parent_GEN, MSG_Num_Str_Show_OK, in_Caption, MSG_Color_Error);
    FUN_set_Connect_LDR();
}

// First block, or the first block again after a lost link. The file is checked once more
// before anything is sent: it may have changed since the user picked it.
bool Open_Transfer() {
    if (!check_HEX_file(KV.HEX_FileFullPath)) {
        Stop_Transfer(QString::fromLatin1(LDR_Caption_Not_Compatible));
        return false;
    }
    TLDR_Bin_File& file = LDR.LDR_Bin_File;
    if (!file.Open(KV.HEX_FileFullPath)) {
        Stop_Transfer(QString::fromLatin1(LDR_Caption_Read_Error));
        return false;
    }
    file.Read_Byte(); // the device tag, checked above
    if (file.Read_Failed()) {
        Stop_Transfer(QString::fromLatin1(LDR_Caption_Read_Error));
        return false;
    }
    LDR.LDR_Open_File = true;
    LDR.LDR_Port = Current_Port();
    LDR_View().LDR_File_List_Close();
    LDR.LDR_Progress_Max = file.Size();
    LDR.LDR_Progress_Value = 1;
    LDR_View().LDR_Bar_Range(static_cast<int>(std::min<qint64>(file.Size(), INT_MAX)));
    Show_Progress();
    LDR_View().LDR_Bar_Visible(true);
    LDR_View().LDR_Load_Enabled(false);
    LDR_View().LDR_Select_Enabled(false);
    GEN_View().GEN_ECU_Caption(QString::fromLatin1(LDR_Caption_Programming));
    return true;
}

} // namespace

void FUN_set_Connect_LDR() {
    KV.Transmit_Byte = LDR_Request_Length;
    KV.Answer_byte = LDR_Request_Length;
    KV.Buf[1] = LDR_Header;
    KV.Buf[2] = LDR_Connect_Command;
    KV.Buf[3] = LDR_Connect_Command;
    KV.Buf[4] = LDR_Connect_Command;
    set_Buf_Calc_Check_Sum();
}

void FUN_get_Connect_LDR() {
    if (KV.Loader_Connect) return;
    KV.BUS_Connect = false;
    KV.Loader_Connect = true;
    Show_Values_Stale(true, true); // the loader sends none

    const int version = KV.Answer_Mass[3];
    const QChar character(static_cast<char16_t>(KV.Answer_Mass[4]));
    LDR.LDR_Header_ECU =
        QStringLiteral("Loader ") + character + QLatin1Char(' ') +
        QStringLiteral("%1.%2").arg(version / 100).arg(version % 100, 2, 10, QLatin1Char('0'));
    // Released before the loader answered: the sequencer goes back to the device at once,
    // and the group must stay as the release left it.
    if (!GEN_View().LDR_Connect_Pressed()) return;
    // A transfer waiting to start again keeps Select off: a check would take its file.
    LDR_View().LDR_Select_Enabled(!LDR.LDR_Programming);
    LDR_View().LDR_Connect_Text(QString::fromLatin1(LDR_Text_Disconnect));
    GEN_View().GEN_ECU_Caption(LDR.LDR_Header_ECU);
}

void FUN_Calc_Block_Data_LDR() {
    // Only a block repeat reaches this step without a transfer asked for (the transfer was
    // given up meanwhile): nothing to send but the connect request.
    if (!LDR.LDR_Programming) {
        FUN_set_Connect_LDR();
        return;
    }
    if (LDR.LDR_Rapeat_Flag && LDR.LDR_Open_File) {
        LDR.LDR_Bin_File.Close();
        LDR.LDR_Rapeat_Flag = false;
        LDR.LDR_Open_File = false;
    }
    if (!LDR.LDR_Open_File && !Open_Transfer()) return;

    TLDR_Bin_File& file = LDR.LDR_Bin_File;
    ++LDR.LDR_Progress_Value;
    LDR.LDR_File_Position = file.Position();
    const Byte header = file.Read_Byte();
    if (file.Read_Failed()) {
        Stop_Transfer(QString::fromLatin1(LDR_Caption_Read_Error));
        return;
    }
    Show_Progress();

    const LDR_Block_Class block = LDR_Classify_Block(header, LDR.ECU_Device);
    LDR.LDR_Block_Type = block.Type;
    LDR.LDR_Block_Num = block.Data_Num;
    // L: the data frame's length, body N plus header, command, checksum (and K).
    int length = block.Body_Num + 3;
    if (block.Type == HEX_Data_Type) ++length;

    KV.Buf[1] = LDR_Header;
    KV.Buf[2] = LDR_Usart_Command;
    KV.Buf[3] = static_cast<Byte>((LDR.ECU_Device.ECU_Byte & 0x0F) | block.Type);
    KV.Buf[4] = static_cast<Byte>(length);
    KV.Transmit_Byte = LDR_Request_Length;
    KV.Answer_byte = LDR_Ack_Length;
    set_Buf_Calc_Check_Sum();
}

void FUN_Send_Block_Data_LDR() {
    // A transfer given up since its announce: the rest of the block is never read.
    if (!LDR.LDR_Open_File) {
        FUN_set_Connect_LDR();
        return;
    }
    // The announce was taken: the loader of the transfer's own port still runs.
    if (LDR.LDR_Resume == LDR_Resume_State::Probing) LDR.LDR_Resume = LDR_Resume_State::None;
    TLDR_Bin_File& file = LDR.LDR_Bin_File;
    KV.Answer_byte = LDR_Ack_Length;
    KV.Buf[1] = LDR_Header;
    KV.Buf[2] = LDR_Transmit_Command;
    if (LDR.LDR_Block_Type != HEX_Config_Type)
        LDR.LDR_Block_Num = static_cast<Byte>(LDR.LDR_Block_Num + 2);
    const int n = LDR.LDR_Block_Num; // at most 98: the frame fits the buffer
    KV.Transmit_Byte = static_cast<Byte>(n + 3);
    LDR.LDR_Progress_Value += n + 1;

    const std::span<Byte> body(KV.Buf.data() + 3, static_cast<std::size_t>(n));
    if (LDR.LDR_Block_Type == HEX_Data_Type) {
        const Byte key = file.Read_Byte();
        file.Read_Bytes(body);
        KV.Buf[n + 3] = key;
        KV.Transmit_Byte = static_cast<Byte>(n + 4);
    } else {
        file.Read_Bytes(body);
        file.Read_Byte(); // the check byte S stays in the file
    }
    if (file.Read_Failed()) {
        Stop_Transfer(QString::fromLatin1(LDR_Caption_Read_Error));
        return;
    }
    Show_Progress();
    set_Buf_Calc_Check_Sum();
}

void FUN_Check_Transmit_LDR() {
    if (!LDR.LDR_Open_File || LDR.LDR_Progress_Value < LDR.LDR_Progress_Max) return;
    Close_Transfer();
    LDR_View().LDR_File_List_Close();
    LDR_View().LDR_Select_Enabled(true);
    LDR_View().LDR_Bar_Visible(false);
    GEN_View().GEN_ECU_Caption(QString::fromLatin1(LDR_Caption_Completed));
    GEN_View().MSG_Create(MSG_Parent_GEN, MSG_Num_Str_Show_OK,
                          QString::fromLatin1(LDR_Caption_Completed), MSG_Color_Hint);
    if (Timers.Timer_LDR) Timers.Timer_LDR->Start(LDR_Timer_Interval);
}

void LDR_Block_Timeout() {
    if (!LDR.LDR_Open_File) return; // given up meanwhile: the step back sends a connect request
    LDR.LDR_Progress_Value = std::max<qint64>(1, LDR.LDR_Progress_Value - LDR.LDR_Block_Num - 2);
    Show_Progress();
    LDR.LDR_Bin_File.Seek(LDR.LDR_File_Position);
}

void LDR_Link_Lost() {
    LDR_View().LDR_File_List_Close();
    if (LDR.LDR_Resume == LDR_Resume_State::Probing) {
        // No loader took the announce: whatever answers next is asked about first.
        LDR.LDR_Rapeat_Flag = true;
        LDR.LDR_Resume = LDR_Resume_State::Ask;
        return;
    }
    // Said once per interruption: the link is lost again at every round of requests while
    // the device stays away.
    if (!LDR.LDR_Open_File || LDR.LDR_Rapeat_Flag) return;
    LDR.LDR_Rapeat_Flag = true;
    LDR.LDR_Resume = LDR_Resume_State::Waiting;
    GEN_View().MSG_Create(MSG_Parent_GEN, MSG_Num_LDR_Interrupted,
                          QString::fromLatin1(LDR_Message_Interrupted).arg(LDR.LDR_Port),
                          MSG_Color_Error);
}

bool LDR_Port_Opened(const QString& in_Port) {
    if (!LDR.LDR_Programming) return false;
    switch (LDR.LDR_Resume) {
    case LDR_Resume_State::None:
        // Another port chosen in the middle of a transfer cuts it as a lost link would.
        if (LDR.LDR_Open_File && !LDR.LDR_Rapeat_Flag) {
            LDR.LDR_Rapeat_Flag = true;
            LDR.LDR_Resume = LDR_Resume_State::Ask;
        }
        return false;
    case LDR_Resume_State::Probing: // an announce out on the port before proves nothing here
        LDR.LDR_Resume = LDR_Resume_State::Ask;
        return false;
    case LDR_Resume_State::Waiting:
        if (!Port_Name_Equal(in_Port, LDR.LDR_Port)) return false;
        LDR.LDR_Resume = LDR_Resume_State::Probing;
        set_SCR_Block_Set_LDR_Resume();
        return true;
    case LDR_Resume_State::Ask:
    case LDR_Resume_State::Asked:
        return false;
    }
    return false;
}

bool LDR_Hold() {
    switch (LDR.LDR_Resume) {
    case LDR_Resume_State::None:
    case LDR_Resume_State::Probing:
        return false;
    case LDR_Resume_State::Waiting:
    case LDR_Resume_State::Ask:
        LDR.LDR_Resume = LDR_Resume_State::Asked;
        GEN_View().MSG_Create(
            MSG_Parent_GEN, MSG_Num_LDR_Restart,
            QString::fromLatin1(LDR_Message_Restart).arg(LDR.LDR_Port, Current_Port()),
            MSG_Color_Error);
        return true;
    case LDR_Resume_State::Asked:
        return true;
    }
    return true;
}

void LDR_Restart_Yes() {
    if (LDR.LDR_Resume != LDR_Resume_State::Asked) return; // the transfer ended meanwhile
    // The repeat flag stays: the next announce step reopens the file at its first block.
    LDR.LDR_Resume = LDR_Resume_State::None;
}

void LDR_Restart_No() {
    if (LDR.LDR_Resume != LDR_Resume_State::Asked) return;
    LDR_View().LDR_Connect_Release();
    LDR_Btn_Connect_Push();
}

void LDR_Btn_Connect_Push() {
    // Whatever the click, a pending release after completion is no longer wanted.
    if (Timers.Timer_LDR) Timers.Timer_LDR->Stop();
    const bool pressed = GEN_View().LDR_Connect_Pressed();
    if (!pressed) {
        // The device protocol takes over at the next answer; a later loader connection
        // must not go on reading the file from wherever this one stopped.
        Close_Transfer();
        LDR_View().LDR_Connect_Text(QString::fromLatin1(LDR_Text_Connect));
        LDR_View().LDR_Load_Enabled(false);
        LDR_View().LDR_Select_Enabled(false);
        LDR_View().LDR_Bar_Visible(false);
    }
    LDR_View().LDR_File_List_Close();
    LDR_View().LDR_Config_Visible(!pressed);
}

void LDR_Btn_Load_Push() {
    LDR.LDR_Programming = true;
}

void LDR_Timer_Tick() {
    if (Timers.Timer_LDR) Timers.Timer_LDR->Stop();
    LDR_View().LDR_Connect_Release();
    LDR_Btn_Connect_Push();
}

LDR_Check_Outcome LDR_Check_HEX_File_Show() {
    // Select is off while a transfer has the file; should a check come anyway, the
    // transfer ends with it (the check closes the file and clears the flags).
    if (LDR.LDR_Open_File) LDR_View().LDR_Bar_Visible(false);
    const LDR_Check_Outcome outcome = LDR_Check_HEX_File();
    LDR_View().LDR_Load_Enabled(outcome.Load_Enabled);
    GEN_View().GEN_ECU_Caption(outcome.Caption);
    return outcome;
}

void LDR_Install_Steps() {
    SCR_Loader.FUN_set_Connect_LDR = FUN_set_Connect_LDR;
    SCR_Loader.FUN_Calc_Block_Data_LDR = FUN_Calc_Block_Data_LDR;
    SCR_Loader.FUN_Send_Block_Data_LDR = FUN_Send_Block_Data_LDR;
    SCR_Loader.LDR_Programming = [] { return LDR.LDR_Programming; };
    SCR_Loader.FUN_get_Connect_LDR = [] {
        FUN_get_Connect_LDR();
        return true;
    };
    SCR_Loader.FUN_Check_Transmit_LDR = [] {
        FUN_Check_Transmit_LDR();
        return true;
    };
    SCR_Loader.LDR_Block_Timeout = LDR_Block_Timeout;
    SCR_Loader.LDR_Link_Lost = LDR_Link_Lost;
    SCR_Loader.LDR_Port_Opened = LDR_Port_Opened;
    SCR_Loader.LDR_Hold = LDR_Hold;
    if (Timers.Timer_LDR) Timers.Timer_LDR->OnTimer = LDR_Timer_Tick;
}
