#pragma once
// What the core tells the listen window (Form_LSN). Rules: link/Kv_GEN_View.h.

#include "util/Unit_View.h"

class TLSN_View {
public:
    virtual ~TLSN_View() = default;

    // Listening began or ended as far as the window can tell (LSN_Listening): its refresh
    // timer and its switch follow.
    virtual void LSN_Listening_Changed(bool /*in_Listening*/) {}
};

inline TView_Of<TLSN_View> LSN_View;
