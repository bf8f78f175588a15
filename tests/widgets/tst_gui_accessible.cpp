// What a screen reader hears of every window: each input has a name, and no two inputs of a
// window share one, in English and in German. Offscreen and on an X server alike: Qt answers
// the queries without a screen reader running (QAccessible::isActive only decides whether
// changes are announced).

#include "app/Kv_LNG.h"
#include "common/Test_GUI.h"
#include "config/Config_GUI_Fixture.h"
#include "ui/commands/Kv_Add_Cmd.h"
#include "ui/commands/Kv_Byte.h"
#include "ui/commands/Kv_DBC_Import.h"
#include "ui/commands/Kv_DSP.h"
#include "ui/commands/Kv_LSN.h"
#include "ui/config/Kv_DTB.h"
#include "ui/link/Kv_Port.h"
#include "ui/widgets/Unit_Component.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QProgressBar>
#include <QSpinBox>
#include <QtTest>

namespace {

// The roles a user acts on or reads a state from.
bool Input(QAccessible::Role in_Role) {
    switch (in_Role) {
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Slider:
    case QAccessible::ProgressBar:
    case QAccessible::PushButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
        return true;
    default:
        return false;
    }
}

// The name heard. Qt on Unix gives a combo box's current entry as its name and leaves what it
// chooses to the labels it is related to, which the screen reader reads with it.
QString Heard_Name(QAccessibleInterface* in_Input) {
    if (in_Input->role() != QAccessible::ComboBox) return in_Input->text(QAccessible::Name);
    QStringList labels;
    for (const auto& [label, relation] : in_Input->relations(QAccessible::Label))
        labels << label->text(QAccessible::Name);
    return labels.join(QStringLiteral(", "));
}

QString Heard_Name(QWidget* in_Input) {
    return Heard_Name(QAccessible::queryAccessibleInterface(in_Input));
}

// The inputs under in_Node by their names; an input's own parts (a spin box's edit) are its.
void Collect(QAccessibleInterface* in_Node, QMultiMap<QString, QString>& io_Names) {
    for (int i = 0; i < in_Node->childCount(); ++i) {
        QAccessibleInterface* child = in_Node->child(i);
        if (!child) continue;
        if (Input(child->role()))
            io_Names.insert(Heard_Name(child).trimmed(), child->object()->objectName());
        else
            Collect(child, io_Names);
    }
}

// "window object: 'name' ..." for every unnamed input and every name two inputs have.
QStringList Faults(QWidget* in_Window) {
    QMultiMap<QString, QString> names;
    Collect(QAccessible::queryAccessibleInterface(in_Window), names);
    QStringList faults;
    for (const QString& name : names.uniqueKeys())
        if (name.isEmpty() || names.count(name) > 1)
            for (const QString& object : names.values(name))
                faults << QStringLiteral("%1 %2: '%3' %4")
                              .arg(in_Window->objectName(), object, name,
                                   name.isEmpty() ? QStringLiteral("has no name")
                                                  : QStringLiteral("is not its own"));
    return faults;
}

} // namespace

class Test_GUI_Accessible : public QObject {
    Q_OBJECT

private slots:
    void init() {
        Test_Reset_GUI_Records();
        FProgram.Before_Show = {};
    }
    void cleanup() { FProgram.Stop(); }

    void every_input_has_a_name_of_its_own_data();
    void every_input_has_a_name_of_its_own();
    void names_are_the_labels_beside_the_inputs();

private:
    TConfig_GUI_Fixture FProgram;
};

void Test_GUI_Accessible::every_input_has_a_name_of_its_own_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("scanning_time"); // a name made of a label and its group
    QTest::addColumn<QString>("bus_bar");       // a name the window gives
    QTest::newRow("English") << "English"
                             << "Scanning, Time, sec"
                             << "CAN bus activity";
    QTest::newRow("German") << "Deutsch"
                            << "Scannen, Zeit, s"
                            << "CAN-Bus-Aktivität";
}

void Test_GUI_Accessible::every_input_has_a_name_of_its_own() {
    QFETCH(QString, language);
    QFETCH(QString, scanning_time);
    QFETCH(QString, bus_bar);
    FProgram.Before_Show = [language] {
        if (language == QLatin1String("English")) return;
        QDir().mkpath(KV.Language_File_Path);
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + "/Language/Deutsch.lng",
                            KV.Language_File_Path + "/Deutsch.lng"));
        Settings.Language = language;
        LNG_Load_Window_Texts();
    };
    QVERIFY(FProgram.Start(Sim_Settings{}));
    QCOMPARE(LNG.Window_Language, language);
    DSP_Create(1);
    for (QWidget* window : std::initializer_list<QWidget*>{Form_SCN, Form_Port, Form_CMD, Form_DBC,
                                                           Form_LSN, Form_CAR, Form_DTB, Form_Byte})
        window->show();
    QStringList faults;
    // The main window with a message bar, then with a pick list (one of them at a time).
    MSG_Create(MSG_Parent_GEN, MSG_Num_DisConnect_ECU, QStringLiteral("Lost"), MSG_Color_Error);
    faults << Faults(Form_GEN);
    MSG_Destroy();
    ComboCheckBox_Create(CMP_CAN_List_Num, 0);
    faults << Faults(Form_GEN);
    for (QWidget* window :
         std::initializer_list<QWidget*>{Form_SCN, Form_Port, Form_CMD, Form_DBC, Form_LSN,
                                         Form_CAR, Form_DTB, Form_Byte, DSP_Form[1]})
        faults << Faults(window);
    faults.removeDuplicates();
    for (const QString& fault : faults)
        qWarning("%s", qPrintable(fault));
    QVERIFY(faults.isEmpty());
    QCOMPARE(Heard_Name(Form_SCN->NumberBox_TMR_Scanning), scanning_time);
    QCOMPARE(Heard_Name(Form_GEN->ProgressBar_CAN_Bus_Status), bus_bar);
}

// A label beside an input is tied to it, and inputs that share a label's text are told apart
// by their group; a name follows the label's text.
void Test_GUI_Accessible::names_are_the_labels_beside_the_inputs() {
    QVERIFY(FProgram.Start(Sim_Settings{}));
    Form_SCN->show();
    Form_CAR->show();
    QCOMPARE(Heard_Name(Form_SCN->ComboBox_Bus), QString("Connection type, Configuration"));
    QCOMPARE(Heard_Name(Form_SCN->CheckBox_Mode_Scan), QString("Scanning, Mode"));
    QCOMPARE(Heard_Name(Form_SCN->NumberBox_TMR_Start), QString("Start pause"));
    QCOMPARE(Heard_Name(Form_CAR->Edit_CAR_Model), QString("Model"));
    QCOMPARE(Heard_Name(Form_SCN->ProgressBar_CLV_Cruise_On), QString("Cruise active"));
    QCOMPARE(Heard_Name(Form_SCN->NumberBox_CLV_Cruise_On), QString("Active"));
    Form_SCN->SCN_CLV_Limit_Unit(QStringLiteral("rpm"));
    QCOMPARE(Heard_Name(Form_SCN->NumberBox_CLV_Limit), QString("rpm"));
}

QTEST_MAIN(Test_GUI_Accessible)
#include "tst_gui_accessible.moc"
