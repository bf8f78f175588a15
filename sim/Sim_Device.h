#pragma once
// The simulated KV-R4 controller: the device's side of the serial protocol, written as
// the device's own code. It shares no parser or builder with the program, so that a
// mistake in one cannot hide in the other.
//
// The device needs no clock: the bus search advances one step per scan-status request
// and the car's driving cycle (Sim_Car) one step per general-data request, so tests are
// exact.

#include "sim/Sim_Loader.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

enum class Sim_Bus {
    Connected, // the bus is found at once
    Search,    // the search runs Search_Steps scan requests, then connects
    NotFound,  // the search runs Search_Steps scan requests, then reports no protocol
};

struct Sim_Settings {
    int Firmware = 120;             // version as major * 100 + minor, 105..120
    std::uint8_t Generation = 13;   // identification byte 3; above 13 is refused by the program
    std::uint8_t CAP_Data_Num = 32; // payload of the capabilities answer (at least 32)
    std::uint8_t SCN_Data_Num = 4;  // payload of the scan-status answer (at least 4)
    std::uint8_t GEN_Data_Num = 46; // payload of the general-data answer (at least 46)
    // Shorter payloads than the layouts need are sent cut short, longer ones padded with
    // zeros: a misbehaving device is a setting too.
    Sim_Bus Bus = Sim_Bus::Connected;
    int Search_Steps = 39;
    bool J1939 = false; // bus found: J1939 on the internal bus, else OBD ISO 15765-4
    // The factory block uses all eight slots (OBD only), not just speed and engine speed.
    bool All_Slots = false;

    // The 30-character identification text: name (16), date (10), version (4), each cut
    // or padded with blanks. An empty Version_Text writes Firmware as "1.20".
    QByteArray Name = "KV-R4";
    QByteArray Date = "2021.03.24";
    QByteArray Version_Text;

    // Listen payload announced by 0x2B while listening; -1: whole records as heard.
    // Any other value (0..255) is announced and sent as it is, records cut short.
    int LSN_Data_Num = -1;

    // Faults.
    bool Silent = false;         // a dead device: takes nothing in, answers nothing
    bool Wrong_Checksum = false; // every answer's checksum is off by one
    QByteArray Leading_Garbage;  // sent before every answer
    QByteArray Extra_Bytes;      // sent after every answer
    int Skip_Answers = 0;        // the next n requests are carried out, their answers lost
    // A configuration write not kept whole: frame byte CFG_Fault_Byte (3 and up; 0: none)
    // keeps its old value, or with CFG_Fault_Alter is stored one higher than written.
    int CFG_Fault_Byte = 0;
    bool CFG_Fault_Alter = false;
    // The line cut at the configuration write: this many frames from the first write on (the
    // write included) are not heard, so the block stays as it was. Once per device.
    int CFG_Write_Lost_Frames = 0;

    // Loader mode (firmware updates): its version and character, and its faults.
    Sim_Loader_Settings Loader;

    // Named devices, each the default device with the one difference its name says.
    // 1.04 is older than the device's code: it announces "1.04" and otherwise acts as 1.05.
    static Sim_Settings Firmware_1_04();
    static Sim_Settings Firmware_1_05();
    static Sim_Settings Firmware_1_12();
    static Sim_Settings Firmware_1_20();
    static Sim_Settings Bus_Connected();
    static Sim_Settings Bus_Searching(int in_Steps);
    static Sim_Settings Bus_Not_Found(int in_Steps);
};

// Frame bytes the device knows.
constexpr std::uint8_t Sim_Header = 0x2C;
constexpr std::uint8_t Sim_Header_Loader = 0xFC; // loader mode (Sim_Loader)
constexpr int Sim_Frame_Max = 255;               // longest frame the device takes in
constexpr int Sim_CFG_Short = 64;                // configuration block before firmware 1.12
constexpr int Sim_CFG_Long = 128;                // and from 1.12 on
constexpr int Sim_Received_Keep = 256;           // request frames kept for Received_Frames()
// A frame whose bytes stop coming for this long is dropped (the receiver's idle time-out).
constexpr int Sim_Idle_Reset_ms = 20;

class TSim_Device {
public:
    explicit TSim_Device(const Sim_Settings& in_Settings = {});

    Sim_Settings& Settings() { return FSettings; }

    // Takes the bytes the program wrote (any chunking) and returns what the device sends
    // back, possibly empty.
    QByteArray Receive(const QByteArray& in_Bytes);
    // Drops a partly received frame; the device state stays. The ports call it when the
    // line has been quiet for Sim_Idle_Reset_ms, as the device's receiver would.
    void Reset_Receiver();

    // The configuration block as the device keeps it (64 or 128 bytes by firmware).
    QByteArray Config_Block() const;
    // Puts a block in place as if written; shorter input leaves the rest as it was.
    void Set_Config_Block(const QByteArray& in_Block);
    bool Scan_Mode() const;
    bool Listen_Mode() const;
    bool Bus_Connected() const;
    bool PID_Event() const { return FPID_Event; }
    int Search_Count() const { return FSearch_Count; }
    int Requests_Answered() const { return FAnswered; }
    // The loader mode and what it received.
    const TSim_Loader& Loader() const { return FLoader; }

    // What the device received: every complete request frame with a good checksum, the
    // most recent Sim_Received_Keep of them, oldest first; and the bytes it skipped while
    // looking for a frame (noise, bad checksums, unknown commands).
    const QList<QByteArray>& Received_Frames() const { return FReceived; }
    int Requests_Received() const { return FReceived_Count; }
    qsizetype Bytes_Skipped() const { return FSkipped; }
    void Clear_Received();

private:
    enum class Bus_State { Searching, Connected, Not_Found, Stopped };

    bool Is_Header(std::uint8_t in_Byte) const;
    int Request_Length(std::uint8_t in_Header, std::uint8_t in_Command) const;
    QByteArray Answer(const QByteArray& in_Frame);
    QByteArray Frame(std::uint8_t in_Command, const QByteArray& in_Payload) const;
    int CFG_Length() const;
    void Restart();
    void Restart_Search();
    void Step_Search();
    void Finish_Search();

    QByteArray Answer_ECU();
    QByteArray Answer_CAP();
    QByteArray Answer_GEN();
    QByteArray Answer_CFG();
    QByteArray Answer_Set_CFG(const QByteArray& in_Frame);
    QByteArray Answer_URT(const QByteArray& in_Frame);
    QByteArray Answer_CMD(const QByteArray& in_Frame);
    QByteArray Answer_PID();
    QByteArray Answer_SCN();
    QByteArray Answer_LSN_Length();
    QByteArray Answer_LSN_Data();
    QByteArray Listen_Records(int in_Bytes);

    Sim_Settings FSettings;
    QByteArray FConfig;  // Sim_CFG_Long bytes, frame byte 3 first
    QByteArray FPending; // received bytes not yet part of a frame
    int FAnnounced = 0;  // length of the next 0x27 frame, from 0x22; 0: none
    int FDeaf = 0;              // frames still not heard after the cut at the write
    bool FWrite_Cut = false;    // that cut has happened
    Bus_State FBus = Bus_State::Connected;
    int FSearch_Count = 0;
    bool FPID_Event = false;
    bool FListen = false;
    QByteArray FListen_Batch;          // pending listen data, kept until the next 0x2B
    std::uint32_t FListen_Seq = 0;     // records heard so far
    std::uint32_t FListen_Batches = 0; // batches announced so far
    std::uint32_t FGEN_Tick = 0;       // the car's step; a reset of the controller leaves it
    int FAnswered = 0;
    QList<QByteArray> FReceived;
    int FReceived_Count = 0;
    qsizetype FSkipped = 0;
    TSim_Loader FLoader;
};
