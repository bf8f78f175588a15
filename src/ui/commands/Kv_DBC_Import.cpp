/*
 * Lists the signals of a CAN database under their messages and hands the ticked ones to a callback
 * that stores them. DBC_Open fills the tree and FImports side by side; each signal row carries its
 * index into that list, which is how a tick finds its import again. Every later tick recounts the
 * choice against FRoom and switches the import button. The search only hides rows, so it changes
 * neither the list nor the ticks.
 */
#include "ui/commands/Kv_DBC_Import.h"

#include "app/Kv_LNG.h"
#include "ui/widgets/Unit_Message.h"
#include "ui/widgets/Unit_Objects.h"
#include "util/Unit_Calc.h"

#include <QColor>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TForm_DBC* Form_DBC = nullptr;

namespace {

constexpr int DBC_Width = 520;
constexpr int DBC_Height = 440;
constexpr int DBC_Min_Width = 360;
constexpr int DBC_Min_Height = 300;
// The index into FImports of a signal's row.
constexpr int Import_Role = Qt::UserRole + 1;

const QString Error_Style =
    QStringLiteral("color: %1;").arg(QColor::fromRgba(MSG_Color_Error).name(QColor::HexArgb));

// Pads to the width of the identifier's kind, 3 hex digits for 11 bits and 8 for 29: a standard
// 0x1A reads "01A", an extended one "0000001A". The search compares against this text.
QString ID_Text(const DBC_Message& in_Message) {
    return QStringLiteral("%1")
        .arg(in_Message.ID, in_Message.Extended ? 8 : 3, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace

TForm_DBC::TForm_DBC(QWidget* in_Parent) : QWidget(in_Parent, Qt::Dialog) {
    OBJ_Setup_Form(this, QStringLiteral("Form_DBC"), QStringLiteral("Import from database"),
                   DBC_Width, DBC_Height);
    setWindowModality(Qt::WindowModal);
    setMinimumSize(DBC_Min_Width, DBC_Min_Height);
    Label_DBC_File = OBJ_Create<QLabel>(QStringLiteral("Label_DBC_File"));
    Label_DBC_File->setWordWrap(true);
    Edit_DBC_Search = OBJ_Create<QLineEdit>(QStringLiteral("Edit_DBC_Search"));
    Edit_DBC_Search->setPlaceholderText(LNG_Window_Text(
        Edit_DBC_Search->objectName(), QStringLiteral("Search messages and signals")));
    Edit_DBC_Search->setClearButtonEnabled(true);
    Tree_DBC = OBJ_Create<QTreeWidget>(QStringLiteral("Tree_DBC"));
    OBJ_Set_Name(Tree_DBC, QStringLiteral("Messages and signals"));
    // Column titles are window texts by the tree's name and their number from 1, as list entries.
    const QString tree = Tree_DBC->objectName();
    Tree_DBC->setHeaderLabels(
        {LNG_Window_Text(tree + QStringLiteral("_1"), QStringLiteral("Signal")),
         LNG_Window_Text(tree + QStringLiteral("_2"), QStringLiteral("Entry or why not"))});
    Tree_DBC->setUniformRowHeights(true);
    Tree_DBC->setTextElideMode(Qt::ElideRight);
    Tree_DBC->header()->setStretchLastSection(true);
    Label_DBC_Chosen = OBJ_Create<QLabel>(QStringLiteral("Label_DBC_Chosen"));
    Label_DBC_Chosen->setWordWrap(true);
    Button_DBC_Import =
        OBJ_Create_Button(QStringLiteral("Button_DBC_Import"), QStringLiteral("Import"));
    Button_DBC_Cancel =
        OBJ_Create_Button(QStringLiteral("Button_DBC_Cancel"), QStringLiteral("Cancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button_DBC_Import);
    buttons->addWidget(Button_DBC_Cancel);
    // Installed on the form, this layout makes the form the parent of the widgets added to it; the
    // two buttons follow when their row is added.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->addWidget(Label_DBC_File);
    column->addWidget(Edit_DBC_Search);
    column->addWidget(Tree_DBC, 1);
    column->addWidget(Label_DBC_Chosen);
    column->addLayout(buttons);

    connect(Edit_DBC_Search, &QLineEdit::textChanged, this, [this] { Edit_DBC_SearchChange(); });
    // Sent for any change to an item, its text and tool tip included, not only for a tick.
    connect(Tree_DBC, &QTreeWidget::itemChanged, this, [this] { Show_Chosen(); });
    connect(Button_DBC_Import, &QToolButton::clicked, this, [this] { Button_DBC_ImportClick(); });
    connect(Button_DBC_Cancel, &QToolButton::clicked, this, &QWidget::close);
}

// The file is read before anything is touched, so on an error the previous list, room and ticks
// stay as they were.
QString TForm_DBC::DBC_Open(const QString& in_Path, bool in_OBD, int in_Room) {
    const DBC_Database db = DBC_Read_File(in_Path);
    if (!db.Error.isEmpty()) return db.Error;
    FImports.clear();
    FRoom = in_Room;
    // Filling the rows would otherwise run Show_Chosen, a walk over the whole tree, for each text
    // set. It holds until the return, hence the explicit call at the end.
    const QSignalBlocker block(Tree_DBC);
    Tree_DBC->clear();
    int importable = 0;
    int count = 0;
    for (const DBC_Message& m : db.Messages) {
        auto* message = new QTreeWidgetItem(Tree_DBC, {m.Name, ID_Text(m)});
        // Neither a check box nor selection: messages only group their signals.
        message->setFlags(Qt::ItemIsEnabled);
        message->setToolTip(0, m.Comment);
        for (const DBC_Signal& s : m.Signals) {
            const DBC_Import imp = DBC_Get_Import(m, s, in_OBD);
            const QString name = s.Long_Name.isEmpty() ? s.Name
                                                       : s.Name + QStringLiteral(" (") +
                                                             s.Long_Name + QLatin1Char(')');
            auto* item = new QTreeWidgetItem(message, {name, {}});
            // The size before the append below is this signal's index. Signals that cannot be
            // imported are appended too, or the indexes of the later rows would be off.
            item->setData(0, Import_Role, static_cast<int>(FImports.size()));
            item->setToolTip(0, s.Comment.isEmpty() ? name : name + QLatin1Char('\n') + s.Comment);
            if (imp.Reason.isEmpty()) {
                const QString entry = QStringLiteral("%1 byte %2: %3")
                                          .arg(LW2Hex(imp.Code))
                                          .arg(imp.Byte)
                                          .arg(imp.Math);
                item->setText(1, imp.Dim.isEmpty() ? entry : entry + QStringLiteral(" ") + imp.Dim);
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
                // The check box is drawn only once a state is set; the flag alone shows none.
                item->setCheckState(0, Qt::Unchecked);
                ++importable;
            } else {
                item->setText(1, imp.Reason);
                // Listed for what it is, but it cannot be ticked.
                item->setFlags(Qt::NoItemFlags);
            }
            item->setToolTip(1, item->text(1));
            FImports.append(imp);
            ++count;
        }
    }
    Tree_DBC->expandAll();
    Tree_DBC->resizeColumnToContents(0);
    // Long names get at most half of the initial width, 260 pixels, which leaves room for the
    // entry or the reason.
    Tree_DBC->setColumnWidth(0, std::min(Tree_DBC->columnWidth(0), DBC_Width / 2));
    Label_DBC_File->setText(
        QStringLiteral("%1: %2 messages, %3 signals, %4 of them can be imported")
            .arg(QFileInfo(in_Path).fileName())
            .arg(db.Messages.size())
            .arg(count)
            .arg(importable));
    Edit_DBC_Search->clear();
    Show_Chosen();
    return {};
}

// An empty text is contained in every name, so clearing the search shows all rows again.
void TForm_DBC::Edit_DBC_SearchChange() {
    const QString text = Edit_DBC_Search->text().trimmed();
    for (int i = 0; i < Tree_DBC->topLevelItemCount(); ++i) {
        QTreeWidgetItem* message = Tree_DBC->topLevelItem(i);
        // A match on the message's name or identifier shows all its signals, even those that don't
        // match themselves.
        const bool whole = message->text(0).contains(text, Qt::CaseInsensitive) ||
                           message->text(1).contains(text, Qt::CaseInsensitive);
        bool any = false;
        for (int k = 0; k < message->childCount(); ++k) {
            QTreeWidgetItem* item = message->child(k);
            const bool shown = whole || item->text(0).contains(text, Qt::CaseInsensitive);
            item->setHidden(!shown);
            any = any || shown;
        }
        message->setHidden(!any && !whole);
    }
}

// Rows hidden by the search count as well, so ticks gathered over several searches are imported
// together. Rows without a check state read as unchecked.
QList<DBC_Import> TForm_DBC::DBC_Chosen() const {
    QList<DBC_Import> chosen;
    for (int i = 0; i < Tree_DBC->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* message = Tree_DBC->topLevelItem(i);
        for (int k = 0; k < message->childCount(); ++k) {
            const QTreeWidgetItem* item = message->child(k);
            if (item->checkState(0) == Qt::Checked)
                chosen.append(FImports.at(item->data(0, Import_Role).toInt()));
        }
    }
    return chosen;
}

// With room for 3, a fourth tick turns the text to the error colour and disables the button; with
// none ticked the text stays plain, but the button is disabled too.
void TForm_DBC::Show_Chosen() {
    const qsizetype chosen = DBC_Chosen().size();
    const bool fits = chosen <= FRoom;
    Label_DBC_Chosen->setText(
        fits ? QStringLiteral("Chosen: %1. Room in the command table: %2.").arg(chosen).arg(FRoom)
             : QStringLiteral("Entries chosen: %1; the command table has room for %2 more.")
                   .arg(chosen)
                   .arg(FRoom));
    Label_DBC_Chosen->setStyleSheet(fits ? QString() : Error_Style);
    Button_DBC_Import->setEnabled(chosen > 0 && fits);
}

void TForm_DBC::Button_DBC_ImportClick() {
    const QList<DBC_Import> chosen = DBC_Chosen();
    // Calling an empty std::function would throw.
    if (chosen.isEmpty() || !OnImport) return;
    const QString error = OnImport(chosen);
    if (error.isEmpty()) {
        close();
        return;
    }
    // The window stays open with its ticks, so the choice can be changed; the next tick replaces
    // this text with the count.
    Label_DBC_Chosen->setText(error);
    Label_DBC_Chosen->setStyleSheet(Error_Style);
}
