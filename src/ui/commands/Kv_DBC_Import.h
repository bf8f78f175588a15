#pragma once
// The import from a CAN database: its messages and signals in a searchable list, the signals
// the device can report to tick, the others with the reason why not.

#include "commands/Kv_DBC.h"

#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TForm_DBC : public QWidget {
    Q_OBJECT

public:
    explicit TForm_DBC(QWidget* in_Parent = nullptr);

    QLabel* Label_DBC_File;
    QLineEdit* Edit_DBC_Search;
    QTreeWidget* Tree_DBC;
    QLabel* Label_DBC_Chosen;
    QToolButton* Button_DBC_Import;
    QToolButton* Button_DBC_Cancel;

    // Appends the chosen entries to the table and saves it, all or none; the reason when none.
    std::function<QString(const QList<DBC_Import>&)> OnImport;

    // Reads the database and lists it for a table with in_Room free entries (of the OBD
    // connector when in_OBD). The reading's error, and nothing shown, when it is malformed.
    QString DBC_Open(const QString& in_Path, bool in_OBD, int in_Room);
    // Shows only the messages and signals whose name, long name or identifier holds the text.
    void Edit_DBC_SearchChange();
    // The ticked signals, in the database's order.
    QList<DBC_Import> DBC_Chosen() const;
    void Button_DBC_ImportClick();

private:
    QList<DBC_Import> FImports; // every signal, in the order of the tree's leaves
    int FRoom = 0;
    void Show_Chosen();
};

extern TForm_DBC* Form_DBC;
