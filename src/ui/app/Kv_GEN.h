#pragma once
// The main window: link state, device caption, bus state, engine speed, events,
// loader controls and the live-value panel.

#include "app/Kv_SET.h"

#include <QWidget>
#include <cstdio>
#include <functional>
#include <memory>

class QBoxLayout;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QScrollArea;
class QToolButton;
class TValue_Label;

constexpr int Form_GEN_Design_Width = 391;
constexpr int Form_GEN_Design_Height = 561;
// The right-hand column at the design width and above.
constexpr int SET_Column_Width = 200;
constexpr int Bus_Bar_Size = 15;
// Height of the firmware transfer's bar along the foot of the device caption.
constexpr int LDR_Bar_Height = 15; // room for the percentage

class TForm_GEN : public QWidget {
    Q_OBJECT

public:
    explicit TForm_GEN(QWidget* in_Parent = nullptr);
    ~TForm_GEN() override;

    QFrame* Panel_ECU;
    QProgressBar* ProgressBar_ECU;
    QLabel* Label_ECU_Caption;
    QLabel* Label_ECU_Search;
    QProgressBar* ProgressBar_LDR;
    QToolButton* Button_Config;
    QToolButton* Button_Port;
    QWidget* Layout_GEN;
    QScrollArea* VertScrollBox_SET;
    QGroupBox* GroupBox_LDR;
    QLabel* Label_LDR_File;
    QWidget* Layout_LDR_Btn;
    QToolButton* Button_LDR_Select;
    QToolButton* Button_LDR_Load;
    QToolButton* Button_LDR_Connect;
    QGroupBox* GroupBox_Language;
    QComboBox* ComboBox_Language;
    QGroupBox* GroupBox_Style;
    QComboBox* ComboBox_Style;
    QGroupBox* GroupBox_REC;
    QToolButton* Button_REC_Record;
    QLabel* Label_REC_File;
    QLabel* Label_REC_Rows;
    QGroupBox* GroupBox_Events;
    QPlainTextEdit* Memo_Events;
    QLabel* Label_Event;
    QGroupBox* GroupBox_RPM_Command;
    TValue_Label* Label_RPM_Command;
    QGroupBox* GroupBox_CAN_Bus;
    QLabel* Label_CAN_Bus;
    QFrame* Panel_CAN_Bus_Status;
    QProgressBar* ProgressBar_CAN_Bus_Status;
    QLabel* Label_CAN_Bus_Status;
    QScrollArea* VertScrollBox_CAN_Data;
    QWidget* CAN_Data_Content;

    // The values the settings file keeps of this window at exit.
    Settings_Window Window_Geometry() const;
    // How many live values the answers have put on screen so far.
    int Live_Values_Shown() const;

    void Place_LDR_Bar();
    // The drive log on (into in_Path, or a new file of the session when empty) or off, as
    // the Record switch does; a file that cannot be made is said in the message bar and
    // returned ("Could not save FILE: REASON"), empty otherwise.
    QString REC_Switch(bool in_On, const QString& in_Path = {});
    // The system asks the program to end (in_Signal names how): closed as the window's close
    // does, without asking; what a question would have said goes to in_Report instead.
    void Close_On_Signal(const QString& in_Signal, std::FILE* in_Report = stderr);
    void onMouseDown_CAN_Scan(int in_Slot, Qt::MouseButton in_Button);
    void onChange_ADR_Filter(int in_Slot, bool in_Checked);

    // Before the first show the restored geometry goes in, so that the window system places
    // the frame (title bar included) where it was; the scanning window restored with it
    // comes up after it, above it.
    void setVisible(bool in_Visible) override;

protected:
    void showEvent(QShowEvent* in_Event) override;
    void resizeEvent(QResizeEvent* in_Event) override;
    void closeEvent(QCloseEvent* in_Event) override;
    bool eventFilter(QObject* in_Watched, QEvent* in_Event) override;

private:
    friend class TForm_GEN_View;
    void Form_GEN_First_Show();
    void Fit_ECU_Caption();
    void Show_Search_Text(const QString& in_Text);
    void Fit_Bus_Text();
    void Show_REC_State();
    // The language and style choices side by side, or stacked where the column scrolls.
    void Arrange_Choices();
    QBoxLayout* FChoices = nullptr;
    // Where an unattended close says what a question would have asked; null when the
    // user closes.
    std::FILE* FClose_Report = nullptr;
    bool FShown = false;
    bool FPlaced = false;
    // What the drive log's file name was last fitted for: it is told at every answer.
    struct {
        QString Name;
        int Width = -1;
        double Font = -1;
    } FREC_Fitted;
    QString FSearch_Text; // what the search hint says, whole
    std::unique_ptr<class TForm_GEN_View> FView;
    std::unique_ptr<class TLDR_View> FLDR_View; // the loader group's
};

extern TForm_GEN* Form_GEN;
extern bool Form_GEN_Show;

// Centres a window on the main window (a shown window keeps its size), kept on the main
// window's screen as far as it fits.
void Form_Centre_On_GEN(QWidget* in_Form);
// Makes a window a tool window of the main window (its other window flags kept): the window
// manager keeps it above the main window, as it is transient for it, and never above other
// programs. Called before the window is first shown.
void Form_Stay_Above_GEN(QWidget* in_Form);
// Raises a window's client width and height to 300 when smaller.
void Form_GEN_Check_Size(QWidget* in_Form);
// Places a window from stored geometry: its client area at the stored size and its frame at
// the stored position (centred on the screen's work area when both are 0), always on a screen
// and at least 300 x 300; then maximised when in_Screen, so that un-maximising gives that size
// and place. Called before the window's first show: only then does the window system take
// the position as the frame's, which is what Form_Get_Geometry returns.
void Form_Set_Geometry(QWidget* in_Form, bool in_Screen, int in_X, int in_Y, int in_Width,
                       int in_Height);
// A window's geometry for the settings file: maximised or not, and its un-maximised place
// and size, never below 300 x 300; in_Stored where the window system reports none.
Settings_Window Form_Get_Geometry(const QWidget* in_Form, const QRect& in_Stored);
