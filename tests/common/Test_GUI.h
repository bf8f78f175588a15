#pragma once
// Set-up of the window tests, which link the window library.

// Destroys the windows and returns the window library's records (UI_Reset_Records), then
// the core's (Test_Reset_Records), to their start state.
void Test_Reset_GUI_Records();

class QRect;
class QWidget;
class QString;

// A window's frame once the window system has placed and framed it (an X window manager
// frames a window after mapping it, and may move it then); offscreen at once. Empty when
// that does not happen in time.
QRect Test_Placed_Frame(QWidget* in_Window);

// Property in_Name of window in_Window as the X server holds it, as xprop prints it after the
// name ("window id # 0x400006", "_NET_WM_STATE_MAXIMIZED_VERT, ..."); empty when the window
// has none. On X only (platform xcb).
QString Test_X_Property(const QWidget* in_Window, const QString& in_Name);
// The text WM_TRANSIENT_FOR holds for a window transient for in_Window.
QString Test_X_Transient_For(const QWidget* in_Window);

class QTemporaryDir;
// Offscreen (QT_QPA_PLATFORM=offscreen), one screen of in_Width x in_Height pixels, described
// in a file in in_Dir, for a QApplication made after this; elsewhere the real screens.
void Test_Offscreen_Screen(const QTemporaryDir& in_Dir, int in_Width, int in_Height);
