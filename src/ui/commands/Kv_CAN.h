#pragma once
// The live data panel: eight value boxes, one per device command slot.

#include <array>
#include <cstdint>

class QCheckBox;
class QGroupBox;
class QWidget;
class TValue_Label;

constexpr int Max_CAN_Num_Boxes = 8;

struct OBD_Scan_Record {
    QGroupBox* Group = nullptr;
    TValue_Label* Data = nullptr;
    QCheckBox* Filter = nullptr;
    // Space kept clear at either side of the value, for the check box.
    int Value_Inset = 0;
};

// 1-based like the slots.
extern std::array<OBD_Scan_Record, Max_CAN_Num_Boxes + 1> OBD_Scan;
// Forgets the boxes (they go with their window); UI_Reset_Records calls it.
void Kv_CAN_Reset();

void CAN_Create_Data(QWidget* in_Parent);
void CAN_Resize_Data(int in_Height);
void CAN_Filter_Data(bool in_Access);
