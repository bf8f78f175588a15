#pragma once
// What the link shows in the port window (Form_Port). Rules: link/Kv_GEN_View.h.

#include "util/Unit_View.h"

#include <QString>
#include <QStringList>

class TPort_View {
public:
    virtual ~TPort_View() = default;

    // Shows the window; its show handler must call Form_Port_OnShow().
    virtual void Port_Show() {}
    // Closes the window; its close handler must call Form_Port_OnClose().
    virtual void Port_Close() {}
    virtual void Port_Set_List(const QStringList& /*in_Names*/) {} // ComboBox_Ports items
    virtual void Port_Select(int /*in_Index*/) {}                  // selected entry, -1 none
};

inline TView_Of<TPort_View> Port_View;
