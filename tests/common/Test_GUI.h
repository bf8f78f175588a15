#pragma once
// Set-up of the window tests, which link the window library.

// Destroys the windows and returns the window library's records (UI_Reset_Records), then
// the core's (Test_Reset_Records), to their start state.
void Test_Reset_GUI_Records();

class QWidget;
class QString;

// Property in_Name of window in_Window as the X server holds it, as xprop prints it after the
// name ("window id # 0x400006", "_NET_WM_STATE_MAXIMIZED_VERT, ..."); empty when the window
// has none. On X only (platform xcb).
QString Test_X_Property(const QWidget* in_Window, const QString& in_Name);
// The text WM_TRANSIENT_FOR holds for a window transient for in_Window.
QString Test_X_Transient_For(const QWidget* in_Window);
