#include "link/Kv_Port.h"

#include "app/Kv_GEN.h"
#include "link/Unit_ComPort.h"
#include "widgets/Unit_Objects.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QShowEvent>

TForm_Port* Form_Port = nullptr;

TForm_Port::TForm_Port(QWidget* in_Parent) : QWidget(in_Parent, Qt::Window) {
    OBJ_Setup_Form(this, QStringLiteral("Form_Port"), QStringLiteral("Selected port"), 198, 78);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    Layout_Port = OBJ_Create<QWidget>(QStringLiteral("Layout_Port"));
    GroupBox_Port = OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_Port"), QStringLiteral("Port"));
    Label_Ports = OBJ_Create<QLabel>(QStringLiteral("Label_Ports"), QStringLiteral("COM"));
    Label_Ports->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ComboBox_Ports = OBJ_Create<QComboBox>(QStringLiteral("ComboBox_Ports"));
    ComboBox_Ports->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* row = new QHBoxLayout(GroupBox_Port);
    row->addWidget(Label_Ports, 1);
    row->addWidget(ComboBox_Ports);
    auto* inner = new QHBoxLayout(Layout_Port);
    inner->setContentsMargins(4, 4, 4, 4);
    inner->addWidget(GroupBox_Port);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Layout_Port);
    // Only a user's choice runs this: the program fills and selects with signals blocked.
    connect(ComboBox_Ports, &QComboBox::activated, this,
            [](int in_Index) { Form_Port_OnChange(in_Index); });
}

void TForm_Port::Set_List(const QStringList& in_Names) {
    const QSignalBlocker block(ComboBox_Ports);
    ComboBox_Ports->clear();
    ComboBox_Ports->addItems(in_Names);
}

void TForm_Port::Select(int in_Index) {
    const QSignalBlocker block(ComboBox_Ports);
    ComboBox_Ports->setCurrentIndex(in_Index);
}

void TForm_Port::showEvent(QShowEvent* in_Event) {
    QWidget::showEvent(in_Event);
    Form_Centre_On_GEN(this);
    Form_Port_OnShow();
}

void TForm_Port::closeEvent(QCloseEvent* in_Event) {
    QWidget::closeEvent(in_Event);
    Form_Port_OnClose();
}
