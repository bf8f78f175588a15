#pragma once
// The vehicle, owner and configuration window: the vehicle record, the vehicle number
// that names the configuration file, and a summary of the configuration.

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// True while the vehicle window is shown.
extern bool Form_CAR_Flag;

class TForm_CAR : public QWidget {
    Q_OBJECT

public:
    explicit TForm_CAR(QWidget* in_Parent = nullptr);

    QWidget* Layout_CAR;
    QGroupBox* GroupBox_CAR_Vehicle;
    QLineEdit* Edit_CAR_Number;
    QLineEdit* Edit_CAR_Model;
    QLineEdit* Edit_CAR_Engine;
    QLineEdit* Edit_CAR_Mils;
    QGroupBox* GroupBox_CAT_Install;
    QLabel* Edit_CAR_Last;
    QLineEdit* Edit_CAR_Install;
    QLineEdit* Edit_CAR_Installer;
    QGroupBox* GroupBox_CAR_Owner;
    QLineEdit* Edit_CAR_Owner_Name;
    QLineEdit* Edit_CAR_Owner_Address;
    QLineEdit* Edit_CAR_Owner_Phone;
    QLineEdit* Edit_CAR_Owner_Email;
    QGroupBox* GroupBox_CAR_Comments;
    QPlainTextEdit* Memo_CAR_Comments;
    QWidget* Layout_CFG;
    QGroupBox* GroupBox_CAR_Config;
    QPlainTextEdit* Memo_CAR_Config;
    QLabel* Label_CFG_Bus_Commands;
    QPlainTextEdit* Memo_BUS_Commands;
    QGroupBox* GroupBox_CAR_Program;
    QLabel* Label_CFG_Software;
    QLabel* Label_CFG_Firmware;
    QGroupBox* GroupBox_BTN;
    QToolButton* Button_Set_Config;
    QToolButton* Button_Get_Config;
    QToolButton* Button_Load_Config;

    // Record to window: reloads CAR from the vehicle's file, then shows it all.
    void CAN_Set_CAR_Form();
    void CAR_Data_Show_CFG();
    // The data fields back into CAR.
    void CAN_Save_CFG_Data();
    void Button_Set_Config_Click();

protected:
    void showEvent(QShowEvent* in_Event) override;
    void closeEvent(QCloseEvent* in_Event) override;

private:
    void onChange_Number(const QString& in_Text);
};

extern TForm_CAR* Form_CAR;
