#pragma once
// What the link shows in the vehicle window (Form_CAR). Rules: link/Kv_GEN_View.h.

#include "util/Unit_View.h"

#include <QString>

class TCAR_View {
public:
    virtual ~TCAR_View() = default;

    virtual bool Form_CAR_Flag() const { return false; } // the window is shown
    // Label_CFG_Software and Label_CFG_Firmware.
    virtual void CAR_Software_Firmware(const QString& /*in_Software*/,
                                       const QString& /*in_Firmware*/) {}
    virtual void CAN_Set_CAR_Form() {} // refill the window from CAR
};

inline TView_Of<TCAR_View> CAR_View;
