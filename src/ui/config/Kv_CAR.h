#pragma once
// The vehicle, owner and configuration window: the vehicle record, the vehicle number
// that names the configuration file, and a summary of the configuration.

#include "config/Kv_CAR_View.h"
#include "config/Kv_CFG.h"
#include "config/Kv_CFG_Edit.h"

#include <QWidget>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// True while the vehicle window is shown; its destruction clears it.
extern bool Form_CAR_Flag;

// The window is the link's view of it while it exists.
class TForm_CAR : public QWidget, public TCAR_View {
    Q_OBJECT

public:
    explicit TForm_CAR(QWidget* in_Parent = nullptr);
    ~TForm_CAR() override;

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

    // Record to window after a configuration read: the summary and versions follow the
    // device; the number and the data fields follow it too (the data from the vehicle's
    // file) unless the user has typed into them since the window was filled.
    void CAN_Set_CAR_Form() override;
    bool Form_CAR_Flag() const override { return ::Form_CAR_Flag; }
    void CAR_Software_Firmware(const QString& in_Software, const QString& in_Firmware) override;
    // Record to window, every field (on show, after Load); in_Reload: CAR from the vehicle's
    // file first, else as it is (a loaded file brought its own).
    void CAR_Fill(bool in_Reload);
    void CAR_Data_Show_CFG();
    // After a Load: the file's number and vehicle data (CAR) shown.
    void CAR_Fill_Loaded(const QString& in_Number);
    // The data fields back into CAR.
    void CAN_Save_CFG_Data();
    void Button_Set_Config_Click();
    // The vehicle data typed here and not saved; none when nothing was typed.
    std::optional<CAR_Record> Typed_Vehicle_Data() const;
    // The vehicle number typed here and not yet sent, as an edit; empty when none.
    CFG_Edit_Record Number_Edit() const;
    // Vehicle data or a number typed and neither saved nor sent.
    bool Has_Unsaved() const;

protected:
    void showEvent(QShowEvent* in_Event) override;
    void closeEvent(QCloseEvent* in_Event) override;

private:
    void onChange_Number(const QString& in_Text);
    void Show_Number_And_Data(bool in_Number, bool in_Data);
    // The data fields as a vehicle record.
    CAR_Record Typed_Data() const;
    bool Data_Typed() const;
    // The vehicle number typed, as a file name takes it; empty (and asked for) when none.
    QString Typed_Number() const;
    // The vehicle data written to the vehicle file alone, the device left as it is; false
    // (with a message) when they could not be.
    bool Save_Vehicle_File();

    // What the last fill put into the number edit and the data fields: anything else there
    // was typed by the user.
    QString FShown_Number;
    CAR_Record FShown_Data;
    bool FPlaced = false;
    bool FClose_Asked = false; // the close question answered: this close goes through
};

extern TForm_CAR* Form_CAR;
