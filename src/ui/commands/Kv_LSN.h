#pragma once
// The listen commands window: the identifiers recorded in listen mode, largest file first,
// the lines of the one selected, and the capture of the session that runs.

#include "commands/Kv_LSN_View.h"

#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QToolButton;

// The window is the core's listen view while it exists.
class TForm_LSN : public QWidget, public TLSN_View {
    Q_OBJECT

public:
    explicit TForm_LSN(QWidget* in_Parent = nullptr);
    ~TForm_LSN() override;

    QWidget* Layout_LSN;
    QFrame* Panel_Name_Count;
    QLabel* Label_LSN_CmdCnt;
    QLabel* Label_LSN_FileCnt;
    QListWidget* ListBox_LSN;
    QPlainTextEdit* Memo_LSN;
    QLabel* Label_LSN_Capture;
    QWidget* Layout_LSN_Ctrl;
    QLabel* Label_LSN_Show;
    QCheckBox* Switch_LSN_Timer;
    QToolButton* Button_LSN_Show_Dir;
    // A CAN database names the identifiers of the list (the editor's import loads one too).
    QToolButton* Button_LSN_Database;
    QLabel* Label_LSN_Database;

    // Lists the recorded identifiers again, and the lines of the one selected when its file
    // changed (Timer_LSN runs it every 3 s while switched on).
    void Form_Show();
    void LSN_Listening_Changed(bool in_Listening) override;
    // Shows the selected identifier's lines and count, read again when its file changed.
    void ListBox_LSNClick();
    // Picks a database, then the one below.
    void Button_LSN_DatabaseClick();
    // Names the identifiers from the database; a malformed one is told in Label_LSN_Database.
    void LSN_Load_Database(const QString& in_Path);

protected:
    void showEvent(QShowEvent* in_Event) override;
    void closeEvent(QCloseEvent* in_Event) override;

private:
    void Timer_LSNTimer();
    // The refresh timer and its switch on while listening, off otherwise.
    void Follow_Listening(bool in_Listening);
    // The list's rows become in_Texts.
    void Show_List(const QStringList& in_Texts);
    void Fit_List_Width(const QStringList& in_Texts);
    // The file whose lines Memo_LSN shows, as it was when read.
    QString FShown_ID;
    qint64 FShown_Size = -1;
    qint64 FShown_Time = -1;
    // Label_LSN_Database tells why the last database was refused, until another is read.
    bool FDatabase_Error = false;
};

extern TForm_LSN* Form_LSN;

// Opens the window as the scanning window's "Show Listen" button does.
void LSN_Show();
