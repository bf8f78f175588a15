/*
 * Shows what listening has recorded: a list of the identifiers heard beside the recorded lines of
 * the selected one. Showing the window, a timer tick, the end of listening and loading a name
 * database all lead to Form_Show, which refills the list, restores the selection and then calls
 * ListBox_LSNClick for the lines. That method reads the file again only when the identifier, the
 * file's size or its time differs from what it showed last. The timer's callback is set at each
 * show, closing stops the timer, and the destructor removes the callback, which holds a pointer to
 * the form.
 */
#include "ui/commands/Kv_LSN.h"

#include "app/Kv_LNG.h"
#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "commands/Kv_DBC.h"
#include "ui/app/Kv_GEN.h"
#include "ui/widgets/Unit_Message.h"
#include "ui/widgets/Unit_Objects.h"
#include "util/Unit_Timers.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

// Null while there is no window; LSN_Show then does nothing. The constructor does not set it.
TForm_LSN* Form_LSN = nullptr;

namespace {

// Wide enough for "18FEF100 = 1234567".
constexpr int LSN_List_Width = 130;

// The layout is constructed on the widget, which installs it there and makes the widget its owner,
// so callers add to it and never delete it.
QHBoxLayout* Row_Of(QWidget* in_Widget) {
    auto* row = new QHBoxLayout(in_Widget);
    row->setContentsMargins(4, 4, 4, 4);
    return row;
}

// An empty path means that no database is loaded; Fit_List_Width uses the same test to decide
// whether rows carry names.
QString Database_Text() {
    return DBC_Names.Path.isEmpty()
               ? QStringLiteral("No database names the identifiers")
               : QStringLiteral("Names from %1").arg(QFileInfo(DBC_Names.Path).fileName());
}

QString Capture_Text() {
    if (LSN_Capture.Path.isEmpty()) return QStringLiteral("No capture");
    return QStringLiteral("Capture: %1, frames: %2")
        .arg(QFileInfo(LSN_Capture.Path).fileName())
        .arg(LSN_Capture.Frames);
}

} // namespace

TForm_LSN::TForm_LSN(QWidget* in_Parent) : QWidget(in_Parent, Qt::Window) {
    OBJ_Setup_Form(this, QStringLiteral("Form_LSN"), QStringLiteral("Listen commands"), 324, 480);
    Layout_LSN = OBJ_Create<QWidget>(QStringLiteral("Layout_LSN"));

    Panel_Name_Count = OBJ_Create<QFrame>(QStringLiteral("Panel_Name_Count"));
    Label_LSN_FileCnt = OBJ_Create<QLabel>(QStringLiteral("Label_LSN_FileCnt"));
    Label_LSN_CmdCnt = OBJ_Create<QLabel>(QStringLiteral("Label_LSN_CmdCnt"));
    // Starts at the list's width so that the count stands above the list; Fit_List_Width later
    // changes both together.
    Label_LSN_CmdCnt->setFixedWidth(LSN_List_Width);
    auto* counts = Row_Of(Panel_Name_Count);
    counts->addWidget(Label_LSN_FileCnt, 1);
    counts->addWidget(Label_LSN_CmdCnt);

    Memo_LSN = OBJ_Create<QPlainTextEdit>(QStringLiteral("Memo_LSN"));
    Memo_LSN->setReadOnly(true);
    Memo_LSN->setLineWrapMode(QPlainTextEdit::NoWrap);
    OBJ_Set_Name(Memo_LSN, QStringLiteral("Recorded frames"));
    ListBox_LSN = OBJ_Create<QListWidget>(QStringLiteral("ListBox_LSN"));
    ListBox_LSN->setFixedWidth(LSN_List_Width);
    OBJ_Set_Name(ListBox_LSN, QStringLiteral("Commands heard"));
    // Thousands of identifiers: every row has the same height.
    ListBox_LSN->setUniformItemSizes(true);
    auto* lists = new QHBoxLayout;
    lists->setContentsMargins(4, 0, 4, 0);
    // The stretch of 1 gives the lines all extra width, while the list keeps the fixed width it
    // was given.
    lists->addWidget(Memo_LSN, 1);
    lists->addWidget(ListBox_LSN);

    Label_LSN_Capture = OBJ_Create<QLabel>(QStringLiteral("Label_LSN_Capture"));
    Label_LSN_Capture->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A narrow window wraps the file name rather than cutting it off.
    Label_LSN_Capture->setWordWrap(true);

    Layout_LSN_Ctrl = OBJ_Create<QWidget>(QStringLiteral("Layout_LSN_Ctrl"));
    Switch_LSN_Timer = OBJ_Create<QCheckBox>(QStringLiteral("Switch_LSN_Timer"));
    Label_LSN_Show = OBJ_Create_Label_For(QStringLiteral("Label_LSN_Show"),
                                          QStringLiteral("Show timer"), Switch_LSN_Timer);
    Button_LSN_Show_Dir =
        OBJ_Create_Button(QStringLiteral("Button_LSN_Show_Dir"), QStringLiteral("Directory"));
    Button_LSN_Show_Dir->setFixedWidth(LSN_List_Width);
    Button_LSN_Database =
        OBJ_Create_Button(QStringLiteral("Button_LSN_Database"), QStringLiteral("Database\u2026"));
    Label_LSN_Database = OBJ_Create<QLabel>(QStringLiteral("Label_LSN_Database"));
    Label_LSN_Database->setWordWrap(true);
    auto* ctrl = Row_Of(Layout_LSN_Ctrl);
    ctrl->addWidget(Label_LSN_Show);
    ctrl->addWidget(Switch_LSN_Timer);
    ctrl->addStretch(1);
    ctrl->addWidget(Button_LSN_Show_Dir);

    auto* column = new QVBoxLayout(Layout_LSN);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Panel_Name_Count);
    column->addLayout(lists, 1);
    auto* capture = new QHBoxLayout;
    capture->setContentsMargins(8, 4, 8, 0);
    auto* database = new QHBoxLayout;
    database->addWidget(Label_LSN_Database, 1);
    database->addWidget(Button_LSN_Database);
    auto* notes = new QVBoxLayout;
    notes->addLayout(database);
    notes->addWidget(Label_LSN_Capture);
    capture->addLayout(notes);
    column->addLayout(capture);
    column->addWidget(Layout_LSN_Ctrl);
    OBJ_Create_Form_Scroll(this, Layout_LSN);

    connect(ListBox_LSN, &QListWidget::currentRowChanged, this, [this] { ListBox_LSNClick(); });
    // A click on the row already selected reads its file again too.
    connect(ListBox_LSN, &QListWidget::itemClicked, this, [this] { ListBox_LSNClick(); });
    // The switch pauses and resumes only the refreshing of this window; listening itself is not
    // touched here.
    connect(Switch_LSN_Timer, &QCheckBox::toggled, this, [](bool in_On) {
        if (Timers.Timer_LSN) Timers.Timer_LSN->Set_Enabled(in_On);
    });
    connect(Button_LSN_Show_Dir, &QToolButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl::fromLocalFile(KV.CMD_File_Path)); });
    connect(Button_LSN_Database, &QToolButton::clicked, this,
            [this] { Button_LSN_DatabaseClick(); });
    // Registered last, when every widget exists, because the form's methods use the widgets
    // without checking them for null.
    LSN_View.Set(this);
}

// The timer is not owned by the form and its callback captures this, so the callback has to go
// before the form does; a later tick would otherwise call into a deleted object.
TForm_LSN::~TForm_LSN() {
    LSN_View.Clear(this);
    if (Timers.Timer_LSN) {
        Timers.Timer_LSN->Stop();
        Timers.Timer_LSN->OnTimer = nullptr;
    }
}

// The selection is carried over by identifier, not by row number, since rows may shift: if a new
// identifier comes in above selected row 2, the selection moves to row 3. The identifier is copied
// out before Show_List overwrites the row texts.
void TForm_LSN::Form_Show() {
    const QListWidgetItem* current = ListBox_LSN->currentItem();
    const QString selected = current ? LSN_Get_Item_ID(current->text()) : QString();
    const LSN_List list = LSN_Get_List();
    QStringList texts;
    texts.reserve(list.Items.size());
    int row = -1;
    for (const LSN_List_Item& item : list.Items) {
        // The size before the text is appended is the index this item will get. With no match row
        // stays -1, which clears the selection below and leaves the lines pane as it is.
        if (item.ID == selected) row = static_cast<int>(texts.size());
        // "18FEF100 = 42 CCVS1": the identifier stays in front, where the list is read from.
        const QString name = DBC_Message_Name(item.ID.toUInt(nullptr, 16));
        texts << (name.isEmpty() ? LSN_Item_Text(item)
                                 : LSN_Item_Text(item) + QLatin1Char(' ') + name);
    }
    {
        // The refresh keeps the selection and does not reload the lines shown.
        const QSignalBlocker block(ListBox_LSN);
        ListBox_LSN->setUpdatesEnabled(false);
        Show_List(texts);
        ListBox_LSN->setCurrentRow(row);
        Fit_List_Width(texts);
        ListBox_LSN->setUpdatesEnabled(true);
    }
    Label_LSN_CmdCnt->setText(
        LNG_Window_Text(Label_LSN_CmdCnt->objectName(), QStringLiteral("Commands")) +
        QStringLiteral(": ") + QString::number(list.Cnt));
    Label_LSN_Capture->setText(Capture_Text());
    // The message of a failed load stays on the label until a later load succeeds; without this
    // test the next refresh would replace it.
    if (!FDatabase_Error) Label_LSN_Database->setText(Database_Text());
    // The signals were blocked while the list changed, so the selected identifier's lines are
    // brought up to date by this direct call.
    if (row >= 0) ListBox_LSNClick();
}

// Brings the list to in_Texts in three steps: rewrite the rows both have, drop surplus rows,
// append missing ones. With 3 rows and 5 texts, three are compared and the last two added; with 5
// rows and 3 texts, the last two are deleted and nothing is added.
void TForm_LSN::Show_List(const QStringList& in_Texts) {
    // Rows keep their items and only changed texts are set: rebuilding thousands of rows at
    // every refresh cost more than the listening itself.
    const int kept = static_cast<int>(std::min<qsizetype>(ListBox_LSN->count(), in_Texts.size()));
    for (int k = 0; k < kept; ++k) {
        QListWidgetItem* item = ListBox_LSN->item(k);
        if (item->text() != in_Texts[k]) item->setText(in_Texts[k]);
    }
    // takeItem hands the item's ownership to the caller, hence the delete. Taking from the end
    // leaves the indices of the kept rows unchanged.
    while (ListBox_LSN->count() > kept)
        delete ListBox_LSN->takeItem(ListBox_LSN->count() - 1);
    ListBox_LSN->addItems(in_Texts.mid(kept));
}

void TForm_LSN::Fit_List_Width(const QStringList& in_Texts) {
    // Named identifiers take up to half the window; beyond that a name is elided and its
    // row's tip holds it whole.
    int needed = LSN_List_Width;
    const bool named = !DBC_Names.Path.isEmpty();
    if (named) {
        const QFontMetrics metrics(ListBox_LSN->font());
        // The widest text decides, with two average characters of margin and room for the scroll
        // bar, so that the bar does not cover the end of a name.
        for (const QString& text : in_Texts)
            needed =
                std::max(needed, metrics.horizontalAdvance(text) + 2 * metrics.averageCharWidth() +
                                     ListBox_LSN->verticalScrollBar()->sizeHint().width());
    }
    // Rows are kept from one refresh to the next: a tip set for a name goes with it.
    for (int k = 0; k < ListBox_LSN->count(); ++k) {
        QListWidgetItem* item = ListBox_LSN->item(k);
        const QString tip = named ? item->text() : QString();
        if (item->toolTip() != tip) item->setToolTip(tip);
    }
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. In a layout 600 wide, a need of 340 gives 300; in one 200 wide, half is 100, so
    // the bound is raised to 130 and the list stays at 130.
    const int width =
        std::clamp(needed, LSN_List_Width, std::max(LSN_List_Width, Layout_LSN->width() / 2));
    ListBox_LSN->setFixedWidth(width);
    Label_LSN_CmdCnt->setFixedWidth(width);
    Button_LSN_Show_Dir->setFixedWidth(LSN_List_Width);
}

void TForm_LSN::Button_LSN_DatabaseClick() {
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Names from a CAN database"),
        DBC_Names.Path.isEmpty() ? KV.Database_File_Path : QFileInfo(DBC_Names.Path).absolutePath(),
        QStringLiteral("CAN databases (*.dbc);;All files (*)"));
    // A cancelled dialog returns an empty path, and the names loaded before stay in use.
    if (!path.isEmpty()) LSN_Load_Database(path);
}

// Ends with Form_Show so that the rows take the new names at once, even when listening is off and
// no timer refreshes the window.
void TForm_LSN::LSN_Load_Database(const QString& in_Path) {
    const QString error = DBC_Load_Names(in_Path);
    FDatabase_Error = !error.isEmpty();
    Label_LSN_Database->setText(FDatabase_Error ? error : Database_Text());
    Form_Show();
}

// Reached from both list signals and from Form_Show, so one click can call it twice; the second
// call finds identifier, size and time unchanged and returns early.
void TForm_LSN::ListBox_LSNClick() {
    const QListWidgetItem* item = ListBox_LSN->currentItem();
    if (!item) return;
    const QString id = LSN_Get_Item_ID(item->text());
    const QFileInfo file(LSN_Get_File_Path(id));
    // A missing file counts as size -1 and time -1, so a file that disappears differs from what
    // was shown and the pane is cleared once.
    const qint64 size = file.isFile() ? file.size() : -1;
    const qint64 time = file.isFile() ? file.lastModified().toMSecsSinceEpoch() : -1;
    // Files only grow: the same size and time are the lines shown already.
    if (id == FShown_ID && size == FShown_Size && time == FShown_Time) return;
    QScrollBar* scroll = Memo_LSN->verticalScrollBar();
    const bool same = id == FShown_ID;
    // A new identifier shows its newest lines; a refresh keeps the place, or the end.
    const bool at_end = !same || scroll->value() == scroll->maximum();
    // Both the position and the at-end test are taken before the text is cleared, because clearing
    // resets the scroll bar.
    const int place = scroll->value();
    // Size and time were taken before the lines are read. If the file grows in between, its next
    // size differs from the one kept here and the following refresh reads it again.
    FShown_ID = id;
    FShown_Size = size;
    FShown_Time = time;
    Memo_LSN->setUpdatesEnabled(false);
    Memo_LSN->clear();
    const qint64 lines = LSN_Get_Line_Count(id);
    if (lines >= 0) {
        Memo_LSN->setPlainText(LSN_Get_Lines(id).join(QLatin1Char('\n')));
        Label_LSN_FileCnt->setText(
            LNG_Window_Text(Label_LSN_FileCnt->objectName(), QStringLiteral("Lines countner")) +
            QStringLiteral(": ") + QString::number(lines));
    }
    // A reader at the end, say 500 of 500, follows to 520 when the text grows; one at 120 stays at
    // 120. Updates are still off, so neither the empty pane nor the jump is painted.
    scroll->setValue(at_end ? scroll->maximum() : place);
    Memo_LSN->setUpdatesEnabled(true);
}

// A tick that finds listening over goes through LSN_Listening_Changed, which does one last refresh
// and then turns the timer and its switch off.
void TForm_LSN::Timer_LSNTimer() {
    if (LSN_Listening())
        Form_Show();
    else
        LSN_Listening_Changed(false);
}

void TForm_LSN::LSN_Listening_Changed(bool in_Listening) {
    // A hidden window needs nothing here, since showEvent refreshes it and reads the listening
    // state itself.
    if (!isVisible()) return;
    // Listening ended (a session's cap, a lost link, Stop): the last refresh is done.
    if (!in_Listening) Form_Show();
    Follow_Listening(in_Listening);
}

void TForm_LSN::Follow_Listening(bool in_Listening) {
    if (Timers.Timer_LSN) Timers.Timer_LSN->Set_Enabled(in_Listening);
    // Without the blocker setChecked would emit toggled, whose handler sets the timer a second
    // time.
    const QSignalBlocker block(Switch_LSN_Timer);
    Switch_LSN_Timer->setEnabled(in_Listening);
    Switch_LSN_Timer->setChecked(in_Listening);
}

void TForm_LSN::showEvent(QShowEvent* in_Event) {
    QWidget::showEvent(in_Event);
    Form_Centre_On_GEN(this);
    // Data files that another copy, a kill or a crash left out of the index are listed too.
    if (const QString error = LSN_Index_Rebuild(); !error.isEmpty())
        MSG_Create(MSG_Parent_GEN, MSG_Num_Str_Show_OK, error, MSG_Color_Error);
    Form_Show();
    // The callback is in place before Follow_Listening can start the timer, and the index was
    // rebuilt before Form_Show so that the first list already holds the files found.
    if (Timers.Timer_LSN) Timers.Timer_LSN->OnTimer = [this] { Timer_LSNTimer(); };
    Follow_Listening(LSN_Listening());
}

void TForm_LSN::closeEvent(QCloseEvent* in_Event) {
    QWidget::closeEvent(in_Event);
    // The form may live on after closing, so the timer is stopped here; the next showEvent turns
    // it on again if listening is running.
    if (Timers.Timer_LSN) Timers.Timer_LSN->Stop();
}

void LSN_Show() {
    if (!Form_LSN) return;
    OBJ_Show_Form(Form_LSN);
}
