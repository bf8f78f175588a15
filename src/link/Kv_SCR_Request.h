#pragma once
// The request builders of the device protocol: each fills Buf, the request length and
// the expected answer length, and hands over to set_Buf_Calc_Check_Sum.

#include "config/Kv_CFG_Edit.h"

#include <cstdint>

using Byte = std::uint8_t;

// Frame length for a payload the device announced: payload + header, command and
// checksum, limited to the 255-byte frame buffer (a longer answer can never be valid).
Byte Answer_Length(int in_Payload);

void FUN_Get_Block_ECU_Request();
void FUN_Get_Block_CAP_Request();
void FUN_Get_Block_GEN_Request();
void FUN_Get_Block_CFG_Request();
void FUN_Get_Block_PID_Request();
void FUN_Get_Block_SCN_Request();
void FUN_Get_Bytes_LSN_Request();
void FUN_Get_Block_LSN_Request();
void FUN_Set_Block_URT_Sending();
void FUN_Set_Block_CMD_Sending();
void FUN_Set_Block_CFG_Sending();

// Queues a write of in_Edit onto the device's configuration, with in_CAR for the vehicle
// file (null: the file keeps the vehicle data it has), asked for in window in_Parent (a message bar parent), where its messages go while it
// is open. A write waiting already takes the new fields on top. It belongs to the device of
// the session: while that device is silent it waits for it (the user is told at once). False,
// with a message and nothing queued, while no device of this run has answered or the loader
// is connected.
bool CFG_Write_Request(const CFG_Edit_Record& in_Edit, const CAR_Record* in_CAR,
                       std::uint8_t in_Parent);
