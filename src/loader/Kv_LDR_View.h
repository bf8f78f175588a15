#pragma once
// What the firmware transfer shows besides the caption (which goes through TGEN_View):
// the loader group's buttons, the transfer's progress bar and Button_Config. The core
// keeps every value; the main window implements these methods and only puts them on
// screen. The default implementation does nothing, so the transfer runs without
// windows (tests, benchmarks).
//
// Rules for an implementation: no method may call back into the loader or the link, and
// none may run a nested event loop.

#include "util/Unit_View.h"

#include <QString>

class TLDR_View {
public:
    virtual ~TLDR_View() = default;

    virtual void LDR_Select_Enabled(bool /*in_Enabled*/) {}      // Button_LDR_Select
    virtual void LDR_Load_Enabled(bool /*in_Enabled*/) {}        // Button_LDR_Load
    virtual void LDR_Connect_Text(const QString& /*in_Text*/) {} // Button_LDR_Connect
    // Button_LDR_Connect up (not pressed). Must not run the button's click handler: the
    // loader calls LDR_Btn_Connect_Push itself.
    virtual void LDR_Connect_Release() {}
    virtual void LDR_Bar_Visible(bool /*in_Visible*/) {} // ProgressBar_LDR
    // ProgressBar_LDR maximum, then value; the value is always within 0 .. maximum.
    virtual void LDR_Bar_Range(int /*in_Max*/) {}
    virtual void LDR_Bar_Value(int /*in_Value*/) {}
    virtual void LDR_Config_Visible(bool /*in_Visible*/) {} // Button_Config
    // The loader's state changed (connected, released, link lost, a transfer started or
    // ended): an open firmware file list closes unapplied, its entries no longer apply.
    virtual void LDR_File_List_Close() {}
};

inline TView_Of<TLDR_View> LDR_View;
