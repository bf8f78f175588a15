#pragma once
// What the link shows in the byte view (Form_Byte). Rules: link/Kv_GEN_View.h.

#include "util/Unit_View.h"

#include <array>
#include <cstdint>

class TByte_View {
public:
    virtual ~TByte_View() = default;

    // The answer's bytes (1-based, Byte_CMD) of channel 1 or 2, shown while the window is.
    virtual void Byte_Refresh(int /*in_Slot*/, const std::array<std::uint8_t, 9>& /*in_Data*/) {}
};

inline TView_Of<TByte_View> Byte_View;
