#include "ui/loader/Kv_LDR_Group.h"

#include "app/Kv_Paths.h"
#include "app/Kv_Variables.h"
#include "loader/Kv_LDR.h"
#include "loader/Kv_LDR_Import.h"
#include "loader/Kv_LDR_View.h"
#include "ui/app/Kv_GEN.h"
#include "ui/widgets/Unit_Component.h"
#include "ui/widgets/Unit_Objects.h"
#include "util/Unit_Files.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QToolButton>

namespace {

// The firmware file list's last entry; no file name is like it, as they all end in ".hex".
const QString Other_File_Entry = QStringLiteral("Other file…");

// Modal for the main window, so the loader group stays as it is until the pick, but without
// a nested event loop: the link keeps running while the user looks for the file.
void Ask_Other_HEX_File(QWidget* in_Owner) {
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    auto* dialog = OBJ_Create<QFileDialog>(
        QStringLiteral("Dialog_LDR_Open"), in_Owner, QStringLiteral("Firmware file"),
        QFileInfo(downloads).isDir() ? downloads : QDir::homePath());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilters(
        {QStringLiteral("Firmware files (*.hex)"), QStringLiteral("All files (*)")});
    // Qt's own dialog: the same on every system and reachable by the tests.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    QObject::connect(dialog, &QFileDialog::fileSelected, in_Owner,
                     [](const QString& in_Path) { LDR_Import_HEX_File(in_Path); });
    dialog->open();
}

class TLDR_Group_View final : public TLDR_View {
public:
    explicit TLDR_Group_View(TForm_GEN* in_Form) : F(in_Form) {}

    void LDR_Select_Enabled(bool in_Enabled) override {
        F->Button_LDR_Select->setEnabled(in_Enabled);
    }
    void LDR_Load_Enabled(bool in_Enabled) override { F->Button_LDR_Load->setEnabled(in_Enabled); }
    void LDR_Connect_Text(const QString& in_Text) override {
        F->Button_LDR_Connect->setText(in_Text);
    }
    void LDR_Connect_Release() override {
        const QSignalBlocker block(F->Button_LDR_Connect);
        F->Button_LDR_Connect->setChecked(false);
    }
    void LDR_Bar_Visible(bool in_Visible) override { F->ProgressBar_LDR->setVisible(in_Visible); }
    void LDR_Bar_Range(int in_Max) override { F->ProgressBar_LDR->setRange(0, in_Max); }
    void LDR_Bar_Value(int in_Value) override { OBJ_Set_Bar_Value(F->ProgressBar_LDR, in_Value); }
    void LDR_File_List_Close() override { LDR_Close_File_List(); }
    void LDR_Config_Visible(bool in_Visible) override { F->Button_Config->setVisible(in_Visible); }

private:
    TForm_GEN* F;
};

} // namespace

std::unique_ptr<TLDR_View> LDR_Create_Group_View(TForm_GEN* in_Form) {
    return std::make_unique<TLDR_Group_View>(in_Form);
}

void LDR_Install_File_List(QWidget* in_Window) {
    const auto path = [](const QString& in_Entry) {
        return Get_Program_File(KV.User_HEX_File_Path, KV.HEX_File_Path, in_Entry);
    };
    ComboCheckBox_Set_Kind(
        CMP_HEX_File_Num,
        {[] { return QStringLiteral("File Open"); },
         [] { return LDR_HEX_File_List() << Other_File_Entry; },
         [in_Window, path](int, const QString& in_Entry) {
             // A check would stop a transfer that has the file.
             if (LDR.LDR_Programming || LDR.LDR_Open_File) return;
             if (in_Entry == Other_File_Entry) {
                 Ask_Other_HEX_File(in_Window);
                 return;
             }
             KV.HEX_FileFullPath = path(in_Entry);
             LDR_Check_HEX_File_Show();
         },
         // The device's own files come first: the list opens on the first of them.
         [path](const QStringList& in_Entries) {
             return !in_Entries.isEmpty() && LDR_File_For_Device(path(in_Entries.first())) ? 0 : -1;
         }});
}

void LDR_Close_File_List() {
    if (ComboCheckBox.Num == CMP_HEX_File_Num) ComboCheckBox_Destroy();
}
