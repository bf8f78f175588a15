#pragma once
// What the link shows in the graph windows (Form_DSP). Rules: link/Kv_GEN_View.h.

#include "util/Unit_View.h"

#include <cstdint>

class TDSP_View {
public:
    virtual ~TDSP_View() = default;

    // A live value's raw bytes for the graph of slot in_Slot, when one is open.
    virtual void DSP_Set_Data(int /*in_Slot*/, std::uint8_t /*in_A*/, std::uint8_t /*in_B*/) {}
    // The graphs no longer follow the device: marked until new values arrive.
    virtual void DSP_Set_Stale(bool /*in_Stale*/) {}
};

inline TView_Of<TDSP_View> DSP_View;
