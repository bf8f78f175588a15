#pragma once
// The byte content window: the data bytes of the last frame of command channels 1 and 2,
// bit by bit.

#include "commands/Kv_Byte_View.h"

#include <QWidget>
#include <array>
#include <cstdint>

class QGroupBox;
class QLabel;

// Two channels of eight byte boxes.
constexpr int Byte_Data_Max_Num = 16;
constexpr int Byte_Channel_Num = 2;
constexpr int Byte_Channel_Bytes = Byte_Data_Max_Num / Byte_Channel_Num;

struct Byte_Box_Record {
    QGroupBox* Group = nullptr;
    std::array<QLabel*, 8> Bits{}; // bit 0 .. 7
};

// The window is the link's view of it while it exists.
class TForm_Byte : public QWidget, public TByte_View {
    Q_OBJECT

public:
    explicit TForm_Byte(QWidget* in_Parent = nullptr);
    ~TForm_Byte() override;

    QWidget* Layout_Byte;
    QWidget* Layout_CH1;
    QWidget* Layout_CH2;

    // True while the window is shown.
    bool Form_Byte_Flag = false;
    // [channel 1..2][byte 1..8]; a column's boxes exist from its first data until close.
    std::array<std::array<Byte_Box_Record, Byte_Channel_Bytes + 1>, Byte_Channel_Num + 1>
        Byte_Box{};

    // Shows the eight data bytes (1-based, index 0 unused) in the column of channel in_CMD
    // (1 or 2), building the column's boxes on first use. Other channels are ignored.
    void BYTE_Show_Data(int in_CMD, const std::array<std::uint8_t, 9>& in_Bytes);
    void Byte_Refresh(int in_Slot, const std::array<std::uint8_t, 9>& in_Data) override;

protected:
    void showEvent(QShowEvent* in_Event) override;
    void closeEvent(QCloseEvent* in_Event) override;
};

extern TForm_Byte* Form_Byte;

// Opens the window as the scanning window's "Show Bits" button does.
void BYTE_Show();
