#pragma once
// The commands editor window: look at the entries of the command table, change one or
// append one; each change is saved to the command file at once.

#include <QList>
#include <QWidget>
#include <cstdint>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;
struct CMD_Data_Record;
struct DBC_Import;

class TForm_CMD : public QWidget {
    Q_OBJECT

public:
    explicit TForm_CMD(QWidget* in_Parent = nullptr);

    QWidget* Layout_CMD;
    QLineEdit* Edit_Name;
    QLineEdit* Edit_Dim;
    QLineEdit* Edit_Code;
    QSpinBox* NumB_Byte;
    QLabel* Label_Code;
    QLineEdit* Edit_Math;
    QCheckBox* CheckBox_Int;
    QComboBox* ComboBox_List;
    QToolButton* Button_Old;
    QToolButton* Button_New;
    QToolButton* Button_Add;
    // "Database": "Import from database…" and "Export to database…".
    QToolButton* Button_DBC;
    QAction* Action_DBC_Import;
    QAction* Action_DBC_Export;

    // The entry being edited, 1-based; 0 when none.
    int CMD_Edit_Index = 0;
    // The last valid code: an invalid edit of the hexadecimal code goes back to it.
    std::uint32_t CMD_Edit_Comand = 0;

    void ComboBox_ListChange();
    // The user changed the hexadecimal code.
    void Edit_CodeChangeTracking();
    void Button_NewClick();
    void Button_AddClick();
    void Button_OldClick();
    // The two actions: pick a file, then the two below.
    void Button_DBC_ImportClick();
    void Button_DBC_ExportClick();
    // Opens the import window on a database; a malformed one is told in the message bar.
    void DBC_Import_Open(const QString& in_Path);
    // Appends the entries and saves the command file, all or none; the reason when none.
    QString DBC_Import_Entries(const QList<DBC_Import>& in_Imports);
    // Writes the table as a database; the message bar tells what was written and skipped.
    void DBC_Export_Save(const QString& in_Path);

signals:
    // An entry was appended: the scanning window's command lists must be built again.
    void Commands_Appended();

protected:
    void showEvent(QShowEvent* in_Event) override;

private:
    // The code of Label_Code, which is what is saved; none when it is not a 32-bit number.
    std::optional<std::uint32_t> Code_Of_Label() const;
    // The code to save, once the fields can be saved; none, with the reason shown, otherwise.
    std::optional<std::uint32_t> Fields_Code() const;
    // Copies the fields into entry CMD_Edit_Index.
    void Set_CAN_Data_Cmd(std::uint32_t in_Code);
    // Saves entry CMD_Edit_Index; when the file does not take it, the table goes back to
    // in_Before and the message bar says so.
    bool Save_Entry(bool in_New, const CMD_Data_Record& in_Before);
    // The folder of the last database opened or written: the next file dialog starts there.
    QString FDBC_Folder;
};

extern TForm_CMD* Form_CMD;

// Opens the window as the scanning window's "Add new command" button does.
void CMD_Show();
