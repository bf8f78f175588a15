#include "ui/widgets/Unit_Component.h"

#include "ui/widgets/Unit_Keys.h"
#include "ui/widgets/Unit_Objects.h"
#include "util/Unit_Timers.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Font sizes are pixel sizes here, the same unit as the widths and heights they fit.
QFont Font_At(const QFont& in_Font, double in_Size) {
    QFont font = in_Font;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(in_Size))));
    return font;
}

// The text unwrapped: its own line breaks count, an empty text is one line high.
QSizeF Single_Line_Size(const QFontMetricsF& in_Metrics, const QString& in_Text) {
    const QSizeF box =
        in_Metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft, in_Text).size();
    return {box.width(), std::max(box.height(), in_Metrics.height())};
}

QSizeF Single_Line_Size(const QFont& in_Font, double in_Size, const QString& in_Text) {
    return Single_Line_Size(QFontMetricsF(Font_At(in_Font, in_Size)), in_Text);
}

double Height_At(const QFont& in_Font, double in_Size, double in_Width, const QString& in_Text) {
    const QSizeF line = Single_Line_Size(in_Font, in_Size, in_Text);
    if (line.width() <= in_Width) return line.height();
    QFontMetricsF metrics(Font_At(in_Font, in_Size));
    return metrics
        .boundingRect(QRectF(0, 0, in_Width, 1e6), Qt::TextWordWrap | Qt::AlignHCenter, in_Text)
        .height();
}

// The largest size from Font_Size_Min to Font_Size_Max at which in_Text fits on one line.
// Every size tried loads a font of its own, so the text is measured in in_Font as it is (its
// font is loaded already) and the size it scales to is tried first: a fit costs a size or two,
// not one per size on the way.
int Fit_One_Line(const QFont& in_Font, double in_Width, double in_Height, const QString& in_Text) {
    auto too_big = [&](int s) {
        const QSizeF line = Single_Line_Size(in_Font, s, in_Text);
        return line.height() > in_Height || line.width() > in_Width;
    };
    const double own = Font_Size(in_Font);
    const QSizeF line = Single_Line_Size(QFontMetricsF(in_Font), in_Text);
    double scaled = Font_Size_Max;
    if (line.width() > 0) scaled = std::min(scaled, own * in_Width / line.width());
    if (line.height() > 0) scaled = std::min(scaled, own * in_Height / line.height());
    int size = std::clamp(static_cast<int>(std::floor(scaled)), Font_Size_Min, Font_Size_Max);
    while (size > Font_Size_Min && too_big(size))
        --size;
    while (size < Font_Size_Max && !too_big(size + 1))
        ++size;
    return size;
}

} // namespace

double Font_Size(const QFont& in_Font) {
    if (in_Font.pixelSize() > 0) return in_Font.pixelSize();
    return QFontInfo(in_Font).pixelSize(); // a point-sized font, in pixels on this screen
}

void Set_Font_Size(QWidget* in_Widget, double in_Size) {
    QFont font = in_Widget->font();
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(in_Size))));
    in_Widget->setFont(font);
}

double GetObjHeightByFontSize(const QLabel* in_CalcLabel, double in_FontSize, double in_Width) {
    return Height_At(in_CalcLabel->font(), in_FontSize, in_Width, in_CalcLabel->text());
}

double GetObjHeightByText(const QLabel* in_Label) {
    return GetObjHeightByFontSize(in_Label, Font_Size(in_Label->font()), in_Label->width()) + 4;
}

int GetFontSizeByText(const QLabel* in_Label) {
    const double height = in_Label->height();
    const double width = in_Label->width();
    int size = std::clamp(static_cast<int>(std::lround(Font_Size(in_Label->font()))), Font_Size_Min,
                          Font_Size_Max);
    auto h = [&](int s) { return GetObjHeightByFontSize(in_Label, s, width); };
    while (size < Font_Size_Max && h(size) < height)
        ++size;
    --size;
    if (size <= Font_Size_Min) return Font_Size_Min;
    while (h(size) > height && size > Font_Size_Min)
        --size;
    return size;
}

int GetFontSizeByTextWidth(const QLabel* in_Label) {
    return Fit_One_Line(in_Label->font(), in_Label->width(), in_Label->height(), in_Label->text());
}

double GetFontSizeByTextWidthHeight(double in_Width, double in_Height, const QString& in_Text) {
    return Fit_One_Line(QFont(), in_Width - 2, in_Height - 2, in_Text);
}

// ---------------------------------------------------------------- the pick list

ComboCheckBox_Record ComboCheckBox;

namespace {

QPointer<QWidget> CMP_Window;
std::array<ComboCheckBox_Kind, CMP_CAN_List_Num + 1> CMP_Kinds{};

const ComboCheckBox_Kind* CMP_Kind(std::uint8_t in_Num) {
    if (in_Num < 1 || in_Num >= CMP_Kinds.size() || !CMP_Kinds[in_Num].Entries) return nullptr;
    return &CMP_Kinds[in_Num];
}

// Enter picks the current entry as a click does, and goes no further: the window's Enter
// would press a message's button too. (Esc reaches the window, which closes the list.)
class TCMP_Keys final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* /*in_Watched*/, QEvent* in_Event) override {
        if (in_Event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(in_Event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        if (QListWidget* list = ComboCheckBox.ListBox; list && list->currentItem()) {
            list->currentItem()->setSelected(true);
            OnClick_CMD_ListBox();
        }
        return true;
    }
};

// A tick in the colour of the entry's text, selected or not, as high as the text: the
// style's own check indicators look like boxes to click.
QIcon CMP_Mark_Icon(const QListWidget* in_List) {
    const int side = QFontMetrics(in_List->font()).height();
    const qreal ratio = in_List->devicePixelRatioF();
    const auto tick = [&](QPalette::ColorRole in_Role) {
        QPixmap pixmap(QSize(side, side) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(in_List->palette().color(in_Role), side / 8.0, Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF{QPointF(side * 0.15, side * 0.55),
                                       QPointF(side * 0.4, side * 0.8),
                                       QPointF(side * 0.85, side * 0.2)});
        return pixmap;
    };
    QIcon icon(tick(QPalette::Text));
    icon.addPixmap(tick(QPalette::HighlightedText), QIcon::Selected);
    return icon;
}

int CMP_Selected_Row() {
    // The selection, not the current item: a list that gets the focus has a current item
    // nobody picked.
    const QListWidget* list = ComboCheckBox.ListBox;
    if (!list || list->selectedItems().isEmpty()) return -1;
    return list->row(list->selectedItems().constFirst());
}

} // namespace

void Unit_Component_Reset() {
    ComboCheckBox_Destroy();
    CMP_Window = nullptr;
    CMP_Kinds = {};
}

void ComboCheckBox_Set_Window(QWidget* in_Window) {
    CMP_Window = in_Window;
}

void ComboCheckBox_Set_Kind(std::uint8_t in_Num, ComboCheckBox_Kind in_Kind) {
    if (in_Num >= 1 && in_Num < CMP_Kinds.size()) CMP_Kinds[in_Num] = std::move(in_Kind);
}

namespace {

// A list of in_Height (at most the tallest) in the middle of in_Window, in its coordinates.
QRect CMP_Place(const QWidget* in_Window, qint64 in_Height) {
    const int height = static_cast<int>(
        std::min<qint64>(in_Height, in_Window->height() * ComboCheckBox_Max_Height / 100));
    const int width = in_Window->width() * ComboCheckBox_Element_Width / 100;
    return {(in_Window->width() - width) / 2, (in_Window->height() - height) / 2, width, height};
}

} // namespace

QRect ComboCheckBox_Area() {
    const QWidget* window = CMP_Window;
    if (!window) return {};
    const QRect place = CMP_Place(window, window->height());
    return {window->mapToGlobal(place.topLeft()), place.size()};
}

void ComboCheckBox_Create(std::uint8_t in_Num, std::uint8_t /*in_Cnt*/) {
    ComboCheckBox_Destroy();
    const ComboCheckBox_Kind* kind = CMP_Kind(in_Num);
    QWidget* window = CMP_Window;
    if (!kind || !window) return;
    auto& cmp = ComboCheckBox;
    cmp.Num = in_Num;
    cmp.StrList = kind->Entries();
    const int opens_on = kind->Opens_On ? kind->Opens_On(cmp.StrList) : -1;

    // Every entry is listed, however many: the list scrolls.
    const qint64 wanted =
        (static_cast<qint64>(cmp.StrList.size()) + 1) * ComboCheckBox_Element_Height + 4;
    cmp.Panel = OBJ_Create_FormRect(QStringLiteral("CMP_Panel"), TAlign::None);
    // A frameless window of its own over the middle of its window: the windows that stay
    // above that one (a graph, the vehicle window) do not cover it.
    cmp.Panel->setParent(window, Qt::Tool | Qt::FramelessWindowHint);
    Form_Keys_Install(cmp.Panel, TForm_Esc::Stays);
    // The height above leaves room for the stroke only: the contents sit right inside it.
    cmp.Panel->layout()->setContentsMargins(0, 0, 0, 0);
    // As a window it would get its layout's minimum size: the list's place is the size.
    cmp.Panel->layout()->setSizeConstraint(QLayout::SetNoConstraint);
    const QRect place = CMP_Place(window, wanted);
    cmp.Panel->setGeometry(QRect(window->mapToGlobal(place.topLeft()), place.size()));

    cmp.Head = OBJ_Create_Panel(QStringLiteral("CMP_Head"), cmp.Panel, TAlign::Top);
    cmp.Head->setFixedHeight(ComboCheckBox_Element_Height);
    cmp.ExitBtn =
        OBJ_Create_SpeedButtonExit(QStringLiteral("CMP_ExitBtn"), cmp.Head, TAlign::Right);
    QObject::connect(cmp.ExitBtn, &QToolButton::clicked, [] { OnClick_CMP_ExitBtn(); });
    cmp.Name = OBJ_Create_Label(QStringLiteral("CMP_Name"), cmp.Head, TAlign::Client);
    cmp.Name->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    cmp.Name->setWordWrap(false);
    cmp.Name->setIndent(OBJ_FormRect_Padding);
    cmp.Name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Set_Font_Size(cmp.Name, ComboCheckBox_Element_FontSize);

    cmp.Scroll = OBJ_Create_VertScrollBox(QStringLiteral("CMP_Scroll"), cmp.Panel, TAlign::Client);
    cmp.Scroll->setFrameShape(QFrame::NoFrame);
    // The list scrolls itself; the box only holds it, at any height.
    cmp.Scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    cmp.ListBox = OBJ_Create_ListBox(QStringLiteral("CMD_ListBox"), cmp.Scroll, TAlign::Client);
    // The frame's stroke borders the list: a border of its own, or a focus frame, would
    // take room from the entries.
    cmp.ListBox->setFrameShape(QFrame::NoFrame);
    cmp.ListBox->setStyleSheet(QStringLiteral("QListWidget, QListWidget:focus { border: none; }"));
    cmp.ListBox->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    cmp.ListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    cmp.ListBox->setUniformItemSizes(true);
    Set_Font_Size(cmp.ListBox, ComboCheckBox_Element_FontSize);
    cmp.ListBox->ensurePolished(); // the mark takes the style's text colour
    for (const QString& entry : std::as_const(cmp.StrList)) {
        auto* item = new QListWidgetItem(entry, cmp.ListBox);
        item->setSizeHint(QSize(0, ComboCheckBox_Element_Height));
        item->setToolTip(entry); // the whole name where the entry elides it
        if (kind->Marked && cmp.ListBox->row(item) == opens_on) {
            QFont bold = cmp.ListBox->font();
            bold.setBold(true);
            item->setFont(bold);
            item->setIcon(CMP_Mark_Icon(cmp.ListBox));
            const int side = QFontMetrics(cmp.ListBox->font()).height();
            cmp.ListBox->setIconSize(QSize(side, side));
        }
    }
    QObject::connect(cmp.ListBox, &QListWidget::itemClicked, [] { OnClick_CMD_ListBox(); });
    QObject::connect(cmp.ListBox, &QListWidget::itemDoubleClicked, [] { OnClick_CMD_ListBox(); });
    cmp.ListBox->installEventFilter(new TCMP_Keys(cmp.ListBox));

    cmp.Panel->layout()->activate();
    cmp.Head->layout()->activate();
    const QString title = kind->Title ? kind->Title() : QString();
    cmp.Name->setText(cmp.Name->fontMetrics().elidedText(
        title, Qt::ElideRight, cmp.Name->contentsRect().width() - cmp.Name->indent()));
    cmp.Name->setToolTip(title);
    cmp.ListBox->setAccessibleName(title);
    cmp.Panel->show();
    cmp.Panel->activateWindow();
    if (QListWidgetItem* item = cmp.ListBox->item(opens_on)) {
        cmp.ListBox->setCurrentItem(item);
        cmp.ListBox->scrollToItem(item, QAbstractItemView::PositionAtCenter);
    }
    cmp.ListBox->setFocus();
}

void ComboCheckBox_Close() {
    if (ComboCheckBox.Num != 0 && ComboCheckBox.Chosen) {
        const int row = CMP_Selected_Row();
        if (row >= 0) ComboCheckBox_Selected(row);
    }
    ComboCheckBox_Destroy();
}

void ComboCheckBox_Selected(int In_Index) {
    const ComboCheckBox_Kind* kind = CMP_Kind(ComboCheckBox.Num);
    if (!kind || !kind->Selected || In_Index < 0 || In_Index >= ComboCheckBox.StrList.size())
        return;
    const QString entry = ComboCheckBox.StrList[In_Index];
    kind->Selected(In_Index, entry);
}

void ComboCheckBox_Destroy() {
    // The frame owns the other pieces; their guarded pointers clear with it.
    delete ComboCheckBox.Panel.data();
    ComboCheckBox = {};
}

void OnClick_CMP_ExitBtn() {
    ComboCheckBox.Chosen = false;
    Timer_Event_ON(Timer_Event_Number_CMP_Destroy, 100);
}

void OnClick_CMD_ListBox() {
    if (ComboCheckBox.Num == 0) return;
    ComboCheckBox.Chosen = true;
    Timer_Event_ON(Timer_Event_Number_CMP_Destroy, 100);
}
