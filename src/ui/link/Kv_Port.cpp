#include "ui/link/Kv_Port.h"

#include "link/Unit_ComPort.h"
#include "ui/app/Kv_GEN.h"
#include "ui/widgets/Unit_Message.h"
#include "ui/widgets/Unit_Objects.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QShowEvent>

TForm_Port* Form_Port = nullptr;

namespace {

// The list is searched again whenever it is opened, so what is plugged in shows.
class TPort_ComboBox final : public QComboBox {
public:
    void showPopup() override {
        Form_Port_OnDropDown();
        QComboBox::showPopup();
    }
};

// Space kept between the window and a message it must not cover.
constexpr int Port_Message_Gap = 8;

} // namespace

TForm_Port::TForm_Port(QWidget* in_Parent) : QWidget(in_Parent, Qt::Window) {
    OBJ_Setup_Form(this, QStringLiteral("Form_Port"), QStringLiteral("Selected port"), 198, 78);
    Form_Stay_Above_GEN(this);
    Layout_Port = OBJ_Create<QWidget>(QStringLiteral("Layout_Port"));
    GroupBox_Port = OBJ_Create<QGroupBox>(QStringLiteral("GroupBox_Port"), QStringLiteral("Port"));
    Label_Ports = OBJ_Create<QLabel>(QStringLiteral("Label_Ports"), QStringLiteral("COM"));
    Label_Ports->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ComboBox_Ports = OBJ_Create<TPort_ComboBox>(QStringLiteral("ComboBox_Ports"));
    // A port the system does not list (a pseudo-terminal, /dev/serial/by-id/...) can be typed.
    ComboBox_Ports->setEditable(true);
    ComboBox_Ports->setInsertPolicy(QComboBox::NoInsert);
    ComboBox_Ports->setCompleter(nullptr);
    // As wide as the longest name, in the field and in its list.
    ComboBox_Ports->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ComboBox_Ports->view()->setTextElideMode(Qt::ElideNone);
    auto* row = new QHBoxLayout(GroupBox_Port);
    row->addWidget(Label_Ports);
    row->addWidget(ComboBox_Ports, 1);
    auto* inner = new QHBoxLayout(Layout_Port);
    inner->setContentsMargins(4, 4, 4, 4);
    inner->addWidget(GroupBox_Port);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The window grows with the longest name instead of cutting it.
    outer->setSizeConstraint(QLayout::SetMinimumSize);
    outer->addWidget(Layout_Port);
    // Only a user's choice runs these: the program fills and selects with signals blocked.
    connect(ComboBox_Ports, &QComboBox::activated, this,
            [](int in_Index) { Form_Port_OnChange(in_Index); });
    // Enter, or leaving the field, uses what was typed.
    connect(ComboBox_Ports->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { Form_Port_OnEnter(ComboBox_Ports->currentText()); });
    Port_View.Set(this);
}

TForm_Port::~TForm_Port() {
    // The field loses its focus while the window's children go: no longer this window's
    // entry then.
    disconnect(ComboBox_Ports->lineEdit(), nullptr, this, nullptr);
    Port_View.Clear(this);
}

void TForm_Port::Port_Set_List(const QStringList& in_Names) {
    const Typed_Text keep(ComboBox_Ports);
    const QSignalBlocker block(ComboBox_Ports);
    ComboBox_Ports->clear();
    ComboBox_Ports->addItems(in_Names);
}

void TForm_Port::Port_Select(int in_Index) {
    const Typed_Text keep(ComboBox_Ports);
    const QSignalBlocker block(ComboBox_Ports);
    ComboBox_Ports->setCurrentIndex(in_Index);
}

TForm_Port::Typed_Text::Typed_Text(QComboBox* in_Box)
    : FEdit(in_Box->lineEdit()), FTyping(FEdit && FEdit->isModified()),
      FText(FTyping ? FEdit->text() : QString()) {}

TForm_Port::Typed_Text::~Typed_Text() {
    // A refresh while the user types leaves the typed text alone.
    if (!FTyping) return;
    FEdit->setText(FText);
    FEdit->setModified(true);
}

void TForm_Port::Place() {
    if (!Form_GEN) return;
    Form_Centre_On_GEN(this);
    const QSize own = frameGeometry().size();
    QPoint at = pos();
    // A message of the program is never covered: the window goes just below it, or above
    // it when the screen has no room below.
    const QFrame* message = MSG_Box.Panel;
    if (message && message->isVisible()) {
        const QRect bar(message->mapToGlobal(QPoint(0, 0)), message->size());
        if (QRect(at, own).intersects(bar)) {
            at.setY(bar.bottom() + 1 + Port_Message_Gap);
            const QScreen* screen = Form_GEN->screen();
            if (screen && at.y() + own.height() > screen->availableGeometry().bottom() + 1)
                at.setY(bar.top() - Port_Message_Gap - own.height());
        }
    }
    if (at != pos()) move(at);
}

void TForm_Port::showEvent(QShowEvent* in_Event) {
    QWidget::showEvent(in_Event);
    Place();
    Form_Port_OnShow();
}

void TForm_Port::closeEvent(QCloseEvent* in_Event) {
    QWidget::closeEvent(in_Event);
    Form_Port_OnClose();
}
