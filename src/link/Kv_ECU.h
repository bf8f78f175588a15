#pragma once
// Frames, the timed transmit path, answer assembly and validation, retries, and
// connecting and disconnecting the device.

#include <QByteArray>
#include <QString>
#include <cstdint>

using Byte = std::uint8_t;

constexpr int ECU_Answer_Timeout = 300;
// Time-outs in a row that are repeated; the next one drops the link.
constexpr int ECU_Retry_Max = 5;

struct Kv_ECU_Record {
    // A frame has been written and its answer is awaited: bytes are only taken then, so
    // late or repeated answers cannot be taken for the answer to the next request.
    bool Answer_Wait = false;
};

extern Kv_ECU_Record ECU;
// ECU back to the start state of a run; Core_Reset_Records calls it.
void Kv_ECU_Reset();

// Connects the link to the program's timers (Timer_Transmit and Timer_Port).
void ECU_Set_Timers();

void set_Buf_Calc_Check_Sum();
void set_Buf_2_3_4(Byte in_Command);
void ECU_Transmitter();
void Read_ComPort(const QByteArray& in_Buff);
void ECU_Receiver();
void ECU_Connect();
void ECU_DisConnect();
// The device is out of reach (six missed answers, or the port failed on its own):
// "Disconnect", the port given up and searched again, the connect script prepared.
void ECU_Link_Lost();
void ECU_Close();
void ECU_ConnectBar(bool in_Visible);
void Create_Connect();
void Port_Connect(const QString& in_Port);
