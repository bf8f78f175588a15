#include "ui/widgets/Unit_Objects.h"

#include "ui/widgets/Unit_Colors.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QFrame>
#include <QGlyphRun>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionGroupBox>
#include <QStylePainter>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {

QString Css_Color(std::uint32_t in_Argb) {
    return QColor::fromRgba(in_Argb).name(QColor::HexArgb);
}

} // namespace

void OBJ_Set_Align(QWidget* in_Parent, QWidget* in_Widget, TAlign in_Align) {
    if (!in_Parent) return;
    if (auto* box = qobject_cast<QScrollArea*>(in_Parent); box && in_Align != TAlign::None) {
        box->setWidget(in_Widget);
        return;
    }
    in_Widget->setParent(in_Parent);
    if (in_Align == TAlign::None) return;
    auto* layout = qobject_cast<QBoxLayout*>(in_Parent->layout());
    if (!layout) {
        layout = in_Align == TAlign::Right ? static_cast<QBoxLayout*>(new QHBoxLayout(in_Parent))
                                           : new QVBoxLayout(in_Parent);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    auto docked_at = [layout](int in_Index) {
        const QLayoutItem* item = layout->itemAt(in_Index);
        return item && item->widget()
                   ? static_cast<TAlign>(item->widget()->property("kvr4_align").toInt())
                   : TAlign::None;
    };
    switch (in_Align) {
    case TAlign::Top: {
        // Top-docked widgets stack below each other, above the client and bottom ones.
        int index = 0;
        while (index < layout->count() && docked_at(index) == TAlign::Top)
            ++index;
        layout->insertWidget(index, in_Widget, 0);
        break;
    }
    case TAlign::Client: {
        // Left of the right-docked ones.
        int index = 0;
        while (index < layout->count() && docked_at(index) != TAlign::Right)
            ++index;
        layout->insertWidget(index, in_Widget, 1);
        break;
    }
    case TAlign::Bottom:
    case TAlign::Right:
        layout->addWidget(in_Widget, 0);
        break;
    case TAlign::None:
        break;
    }
    in_Widget->setProperty("kvr4_align", static_cast<int>(in_Align));
}

void TChar_Advances::Measure_In(const QFont& in_Font) {
    if (FFont == in_Font) return;
    FFont = in_Font;
    FAdvances.fill(-1);
    FNumbers_Unkerned.reset();
}

std::optional<qreal> TChar_Advances::Sum(const QFont& in_Font, QStringView in_Text) {
    Measure_In(in_Font);
    qreal sum = 0;
    for (const QChar ch : in_Text) {
        if (ch.unicode() >= FAdvances.size()) return std::nullopt;
        sum += Advance(in_Font, ch);
    }
    return sum;
}

qreal TChar_Advances::Advance(const QFont& in_Font, QChar in_Char) {
    Measure_In(in_Font);
    qreal& advance = FAdvances.at(in_Char.unicode());
    if (advance < 0) advance = QFontMetricsF(in_Font).horizontalAdvance(in_Char);
    return advance;
}

namespace {
// What a number holds besides its digits.
constexpr QStringView Number_Signs = u" +,-.";
} // namespace

bool TChar_Advances::Numeral(QStringView in_Text) {
    return std::all_of(in_Text.cbegin(), in_Text.cend(), [](QChar in_Char) {
        return (in_Char >= u'0' && in_Char <= u'9') || Number_Signs.contains(in_Char);
    });
}

bool TChar_Advances::Numbers_Unkerned(const QFont& in_Font) {
    Measure_In(in_Font);
    if (!FNumbers_Unkerned) {
        // Every ordered pair of digits, then each sign on both sides of every digit: a kern
        // anywhere makes the shaped text differ from its summed advances.
        QStringList runs{QString()};
        for (char16_t first = u'0'; first <= u'9'; ++first)
            for (char16_t second = u'0'; second <= u'9'; ++second)
                runs[0].append(QChar(first)).append(QChar(second));
        for (const QChar sign : Number_Signs) {
            QString run = sign;
            for (char16_t digit = u'0'; digit <= u'9'; ++digit)
                run.append(QChar(digit)).append(sign);
            runs += run;
        }
        const QFontMetricsF metrics(in_Font);
        // Advances are whole 64ths of a pixel, which a double sums exactly.
        FNumbers_Unkerned = std::all_of(runs.cbegin(), runs.cend(), [&](const QString& in_Run) {
            return std::abs(metrics.horizontalAdvance(in_Run) - *Sum(in_Font, in_Run)) < 1.0 / 128;
        });
    }
    return *FNumbers_Unkerned;
}

namespace {

// A character of a number drawn at a quarter-pixel offset, as kept for every value.
struct TPicture_Key {
    QFont Font;
    QRgb Ink = 0;
    qreal Ratio = 1;
    char16_t Char = 0;
    int Quarter_X = 0;
    int Quarter_Y = 0;
    bool operator==(const TPicture_Key&) const = default;
};

size_t qHash(const TPicture_Key& in_Key, size_t in_Seed = 0) {
    return qHashMulti(in_Seed, in_Key.Font, in_Key.Ink, in_Key.Ratio, in_Key.Char, in_Key.Quarter_X,
                      in_Key.Quarter_Y);
}

struct TPicture {
    QImage Image;
    QPoint Origin; // the glyph's origin in the picture, device pixels, its fraction aside
};

// Shared: the eight live values mostly have one font. Forgotten whole past a bound, which
// the digits of a few fonts at any screen's size stay within.
QHash<TPicture_Key, TPicture> Number_Pictures;
qsizetype Number_Pictures_Bytes = 0;
constexpr qsizetype Number_Pictures_Max_Bytes = 32 * 1024 * 1024;

const TPicture& Number_Picture(const TPicture_Key& in_Key) {
    const auto found = Number_Pictures.constFind(in_Key);
    if (found != Number_Pictures.cend()) return *found;
    // The glyph's ink with room for its blended edges and the offset.
    const QRectF ink = QFontMetricsF(in_Key.Font).boundingRect(QChar(in_Key.Char));
    constexpr int Edge = 2;
    const qreal ratio = in_Key.Ratio;
    const int left = static_cast<int>(std::floor(ink.left() * ratio)) - Edge;
    const int top = static_cast<int>(std::floor(ink.top() * ratio)) - Edge;
    const int right = static_cast<int>(std::ceil(ink.right() * ratio)) + Edge + 1;
    const int bottom = static_cast<int>(std::ceil(ink.bottom() * ratio)) + Edge + 1;
    TPicture picture{QImage(right - left, bottom - top, QImage::Format_ARGB32_Premultiplied),
                     QPoint(-left, -top)};
    picture.Image.setDevicePixelRatio(ratio);
    picture.Image.fill(Qt::transparent);
    {
        QPainter painter(&picture.Image);
        painter.setFont(in_Key.Font);
        painter.setPen(QColor::fromRgba(in_Key.Ink));
        painter.drawText(QPointF(-left + in_Key.Quarter_X / 4.0, -top + in_Key.Quarter_Y / 4.0) /
                             ratio,
                         QString(QChar(in_Key.Char)));
    }
    if (Number_Pictures_Bytes + picture.Image.sizeInBytes() > Number_Pictures_Max_Bytes) {
        Number_Pictures.clear();
        Number_Pictures_Bytes = 0;
    }
    Number_Pictures_Bytes += picture.Image.sizeInBytes();
    return *Number_Pictures.insert(in_Key, std::move(picture));
}

} // namespace

bool TNumber_Painter::Outlined(const QFont& in_Font, qreal in_Ratio) {
    // The raster engine keeps a glyph whose pixel size, device pixels, is under 64.
    constexpr int Kept_Glyph_Pixels = 64;
    return QFontInfo(in_Font).pixelSize() * in_Ratio >= Kept_Glyph_Pixels;
}

bool TNumber_Painter::Draw(QPainter& in_Painter, const QFont& in_Font, const QColor& in_Ink,
                           QPointF in_Origin, QStringView in_Text, TChar_Advances& in_Advances,
                           const QRect& in_Dirty) {
    QList<QPointF> positions; // along the baseline from in_Origin
    qreal x = 0;
    for (const QChar ch : in_Text) {
        positions << QPointF(x, 0);
        x += in_Advances.Advance(in_Font, ch);
    }
    const qreal ratio = in_Painter.deviceTransform().m11();
    if (Outlined(in_Font, ratio)) {
        // In device pixels, on a quarter of a pixel: at most an eighth from the outlines'
        // place, as the engine's own kept glyphs are.
        const auto quarters = [ratio](qreal in_At) { return qRound64(in_At * ratio * 4); };
        const qint64 y = quarters(in_Origin.y());
        for (qsizetype i = 0; i < in_Text.size(); ++i) {
            const qint64 at = quarters(in_Origin.x() + positions[i].x());
            const TPicture& picture =
                Number_Picture({in_Font, in_Ink.rgba(), ratio, in_Text[i].unicode(),
                                static_cast<int>(at & 3), static_cast<int>(y & 3)});
            const QPointF top_left = QPointF(qreal((at >> 2) - picture.Origin.x()),
                                             qreal((y >> 2) - picture.Origin.y())) /
                                     ratio;
            if (QRectF(top_left, picture.Image.deviceIndependentSize()).intersects(in_Dirty))
                in_Painter.drawImage(top_left, picture.Image);
        }
        return true;
    }
    if (in_Font != FFont) {
        FFont = in_Font;
        FRaw_Font = QRawFont::fromFont(in_Font);
    }
    // A character the font lacks is drawn from another font, which only laying out finds.
    const QList<quint32> glyphs = FRaw_Font.glyphIndexesForString(in_Text.toString());
    if (glyphs.size() != in_Text.size() || glyphs.contains(0)) return false;
    QGlyphRun run;
    run.setRawFont(FRaw_Font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    in_Painter.setPen(in_Ink);
    in_Painter.drawGlyphRun(in_Origin, run);
    return true;
}

QSize TGroupBox_Elided::minimumSizeHint() const {
    // What the contents need, without the title's width.
    return {std::max(2 * FTitle_Inset, QWidget::minimumSizeHint().width()),
            QGroupBox::minimumSizeHint().height()};
}

void TGroupBox_Elided::Set_Caption(const QString& in_Caption) {
    if (FCaption == in_Caption) return;
    FCaption = in_Caption;
    setAccessibleName(in_Caption);
    // The box keeps room for a title while its title is not empty; its text is not shown.
    const QString room = in_Caption.isEmpty() ? QString() : QStringLiteral(" ");
    if (title() != room) {
        setTitle(room);
        return;
    }
    update(QRect(0, 0, width(), contentsRect().top()));
}

QString TGroupBox_Elided::Shown_Title() const {
    const QString caption = Caption();
    const int room = std::max(0, width() - 2 * FTitle_Inset);
    const QFontMetrics metrics = fontMetrics();
    // Eliding shapes the text: a caption with a character's width to spare is shown whole.
    if (const std::optional<qreal> sum = FAdvances.Sum(font(), caption);
        sum && *sum + metrics.averageCharWidth() <= room)
        return caption;
    return metrics.elidedText(caption, Qt::ElideRight, room);
}

void TGroupBox_Elided::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    option.text = Shown_Title();
    painter.drawComplexControl(QStyle::CC_GroupBox, option);
    // A style sheet marks the focus itself; the plain styles mark only a check box's.
    if (hasFocus() && !testAttribute(Qt::WA_StyleSheet)) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

namespace {

// A style sheet filled in_Widget with one opaque colour.
bool Plain(const QWidget* in_Widget) {
    const QPalette& palette = in_Widget->palette();
    const QBrush& brush = palette.window();
    return in_Widget->testAttribute(Qt::WA_StyledBackground) &&
           palette.isBrushSet(palette.currentColorGroup(), QPalette::Window) &&
           brush.style() == Qt::SolidPattern && brush.isOpaque();
}

// The panel around in_Widget, where a style sheet fills it with one opaque colour; else null.
const QWidget* Plain_Panel(const QWidget* in_Widget) {
    const QWidget* panel = in_Widget->parentWidget();
    // Inside the panel's contents, where only its colour lies.
    return panel && Plain(panel) && panel->contentsRect().contains(in_Widget->geometry()) ? panel
                                                                                          : nullptr;
}

} // namespace

bool OBJ_Plain_Beneath(const QWidget* in_Widget) {
    return Plain(in_Widget) || Plain_Panel(in_Widget);
}

void OBJ_Paint_Plain_Beneath(const QWidget* in_Widget, QPainter& in_Painter) {
    if (const QWidget* panel = Plain_Panel(in_Widget))
        in_Painter.fillRect(in_Widget->rect(), panel->palette().window());
    // What Qt paints before the widget's own painting when it is not opaque.
    if (in_Widget->testAttribute(Qt::WA_StyledBackground)) {
        QStyleOption option;
        option.initFrom(in_Widget);
        in_Widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &in_Painter, in_Widget);
    }
}

namespace {

// Runs in_Change while in_Widget ignores repaint(), which its setters call. Not
// setUpdatesEnabled: enabling them again repaints the whole widget and walks its children.
template <class F> void Unpainted(QWidget* in_Widget, const F& in_Change) {
    const bool updates_disabled = in_Widget->testAttribute(Qt::WA_UpdatesDisabled);
    in_Widget->setAttribute(Qt::WA_UpdatesDisabled);
    in_Change();
    in_Widget->setAttribute(Qt::WA_UpdatesDisabled, updates_disabled);
}

bool Same_Look(const QStyleOptionProgressBar& in_A, const QStyleOptionProgressBar& in_B) {
    return in_A.rect == in_B.rect && in_A.state == in_B.state && in_A.direction == in_B.direction &&
           in_A.palette.cacheKey() == in_B.palette.cacheKey() &&
           in_A.fontMetrics == in_B.fontMetrics && in_A.minimum == in_B.minimum &&
           in_A.maximum == in_B.maximum && in_A.textVisible == in_B.textVisible &&
           (!in_A.textVisible || in_A.text == in_B.text) && // the text follows the value
           in_A.textAlignment == in_B.textAlignment &&
           in_A.invertedAppearance == in_B.invertedAppearance &&
           in_A.bottomToTop == in_B.bottomToTop;
}

} // namespace

bool TActivity_Bar::event(QEvent* in_Event) {
    switch (in_Event->type()) {
    // What lies beneath may change without the bar's own style option doing so.
    case QEvent::Polish:
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::ParentChange:
        FLooks.clear();
        break;
    default:
        break;
    }
    return TPlain_Backed<QProgressBar>::event(in_Event);
}

void TActivity_Bar::paintEvent(QPaintEvent* in_Event) {
    if (!testAttribute(Qt::WA_OpaquePaintEvent)) {
        QProgressBar::paintEvent(in_Event);
        return;
    }
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    const qreal ratio = devicePixelRatio();
    if (!Same_Look(option, FLooks_Option) || ratio != FLooks_Ratio) {
        FLooks.clear();
        FLooks_Option = option;
        FLooks_Ratio = ratio;
    }
    QPixmap& look = FLooks[option.progress];
    if (look.isNull()) {
        look = QPixmap(size() * ratio);
        look.setDevicePixelRatio(ratio);
        QPainter painter(&look);
        OBJ_Paint_Plain_Beneath(this, painter);
        style()->drawControl(QStyle::CE_ProgressBar, &option, &painter, this);
    }
    QPainter(this).drawPixmap(0, 0, look);
}

void TValue_Label::Set_Value(const QString& in_Text) {
    if (in_Text == text()) return;
    const QString before = text();
    Unpainted(this, [&] { setText(in_Text); });
    update(Changed_Span(before));
}

QRect TValue_Label::Changed_Span(const QString& in_Before) {
    const QString now = text();
    // A number whose changed digits keep its width leaves the other characters in place:
    // only the changed ones are painted again (the last digit or two, mostly).
    if (in_Before.size() == now.size() && TChar_Advances::Numeral(in_Before) &&
        TChar_Advances::Numeral(now) &&
        FAdvances.Sum(font(), in_Before) == FAdvances.Sum(font(), now) &&
        FAdvances.Numbers_Unkerned(font())) {
        qsizetype first = 0;
        while (first < now.size() && in_Before[first] == now[first])
            ++first;
        qsizetype last = now.size();
        while (last > first && in_Before[last - 1] == now[last - 1])
            --last;
        return Text_Span(now, first, last);
    }
    return Text_Span(in_Before).united(Text_Span(now));
}

void TValue_Label::paintEvent(QPaintEvent* in_Event) {
    // QLabel's paint draws the frame and asks the style sheet for the palette again at every
    // value, a fifth of the paint, though a value has no frame and its palette is the
    // polished one. Anything beyond one plain text is left to it.
    const bool plain =
        frameShape() == QFrame::NoFrame && indent() <= 0 && !buddy() &&
        !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)) &&
        (textFormat() == Qt::PlainText ||
         (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text())));
    if (!plain) {
        TPlain_Backed<QLabel>::paintEvent(in_Event);
        return;
    }
    QPainter painter(this);
    if (testAttribute(Qt::WA_OpaquePaintEvent)) OBJ_Paint_Plain_Beneath(this, painter);
    const int m = margin();
    const QRect area = contentsRect().adjusted(m, m, -m, -m);
    if (Draw_Number(painter, area, in_Event->rect())) return;
    const Qt::LayoutDirection direction =
        text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const int flags =
        QStyle::visualAlignment(direction, alignment()) | (wordWrap() ? Qt::TextWordWrap : 0) |
        (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
    style()->drawItemText(&painter, area, flags, palette(), isEnabled(), text(), foregroundRole());
}

bool TValue_Label::Draw_Number(QPainter& in_Painter, const QRect& in_Area, const QRect& in_Dirty) {
    // Where the style would draw it as it does: a number that is a line of its characters'
    // advances, in an enabled label's plain colour, on whole device pixels.
    const QBrush& ink = palette().brush(foregroundRole());
    const QTransform device = in_Painter.deviceTransform();
    const auto whole = [](qreal in_Value) { return in_Value == std::round(in_Value); };
    if (!isEnabled() || wordWrap() || ink.style() != Qt::SolidPattern ||
        device.type() > QTransform::TxScale || device.m11() != device.m22() ||
        !whole(device.m11()) || !whole(device.dx()) || !whole(device.dy()) ||
        !TChar_Advances::Numeral(text()) || !FAdvances.Numbers_Unkerned(font()))
        return false;
    // Placed as the style places one line: aligned by its advance and its font's height.
    const QFontMetricsF metrics(font());
    const qreal width = *FAdvances.Sum(font(), text());
    const Qt::Alignment align = QStyle::visualAlignment(Qt::LeftToRight, alignment());
    qreal x = in_Area.left();
    if (align & Qt::AlignRight)
        x += in_Area.width() - width;
    else if (align & Qt::AlignHCenter)
        x += (in_Area.width() - width) / 2;
    qreal y = in_Area.top();
    const qreal height = metrics.ascent() + metrics.descent();
    if (align & Qt::AlignBottom)
        y += in_Area.height() - height;
    else if (align & Qt::AlignVCenter)
        y += (in_Area.height() - height) / 2;
    return FNumber.Draw(in_Painter, font(), ink.color(), QPointF(x, y + metrics.ascent()), text(),
                        FAdvances, in_Dirty);
}

QRect TValue_Label::Text_Span(const QString& in_Text, qsizetype in_From, qsizetype in_To) {
    const QFontMetrics metrics = fontMetrics();
    const QRect area = contentsRect();
    const std::optional<qreal> sum = FAdvances.Sum(font(), in_Text);
    const int advance =
        sum ? static_cast<int>(std::ceil(*sum)) : metrics.horizontalAdvance(in_Text);
    const QRect place =
        QStyle::alignedRect(layoutDirection(), alignment(), QSize(advance, area.height()), area);
    int left = place.left();
    int right = place.right() + 1;
    if (sum && in_To >= 0) {
        const QStringView text(in_Text);
        left += static_cast<int>(std::floor(*FAdvances.Sum(font(), text.first(in_From))));
        right =
            place.left() + static_cast<int>(std::ceil(*FAdvances.Sum(font(), text.first(in_To))));
    }
    // Glyphs may reach past their advances (bearings, slant, kerning the sum leaves out), and
    // edges blend into the next pixel.
    const int overhang = metrics.height() / 4 + 1;
    return QRect(left - overhang, 0, right - left + 2 * overhang, height());
}

namespace {

class TBox_Place final : public QObject {
public:
    TBox_Place(QWidget* in_Value, const QMargins& in_Margins)
        : QObject(in_Value), FValue(in_Value), FMargins(in_Margins) {}

    void Place(const QWidget* in_Box) {
        const QRect space = in_Box->contentsRect().marginsRemoved(FMargins);
        // Of a fixed size, a widget asks nobody for room when its contents change.
        FValue->setFixedSize(space.size().expandedTo(QSize(0, 0)));
        FValue->move(space.topLeft());
    }

protected:
    bool eventFilter(QObject* in_Watched, QEvent* in_Event) override {
        if (in_Event->type() == QEvent::Resize || in_Event->type() == QEvent::ContentsRectChange)
            Place(static_cast<const QWidget*>(in_Watched));
        return false;
    }

private:
    QWidget* FValue;
    QMargins FMargins;
};

} // namespace

void OBJ_Keep_In_Box(QWidget* in_Value, QWidget* in_Box, const QMargins& in_Margins) {
    in_Value->setParent(in_Box);
    auto* place = new TBox_Place(in_Value, in_Margins);
    in_Box->installEventFilter(place);
    place->Place(in_Box);
}

QToolButton* OBJ_Create_Button(const QString& in_Name, const QString& in_Text, bool in_Checkable) {
    auto* button = OBJ_Create<QToolButton>(in_Name);
    button->setText(LNG_Window_Text(in_Name, in_Text));
    button->setCheckable(in_Checkable);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return button;
}

QLabel* OBJ_Create_Centred_Label(const QString& in_Name, const QString& in_Text) {
    auto* label = OBJ_Create<QLabel>(in_Name, in_Text);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel* OBJ_Create_Label_For(const QString& in_Name, const QString& in_Text, QWidget* in_Input) {
    auto* label = OBJ_Create<QLabel>(in_Name, in_Text);
    label->setBuddy(in_Input);
    return label;
}

QVBoxLayout* OBJ_Group_Layout(QWidget* in_Group) {
    auto* layout = new QVBoxLayout(in_Group);
    layout->setContentsMargins(4, OBJ_Group_Margin_Top, 4, 4);
    layout->setSpacing(3);
    return layout;
}

QFrame* OBJ_Create_FormRect(const QString& in_Name, TAlign in_Align) {
    auto* rect = OBJ_Create<QFrame>(in_Name);
    rect->setProperty("kvr4_align", static_cast<int>(in_Align));
    // Selected by a property: every frame has a name of its own.
    rect->setProperty("kvr4_form_rect", true);
    rect->setStyleSheet(QStringLiteral("QFrame[kvr4_form_rect=\"true\"] { border: %1px solid %2; "
                                       "background: %3; }")
                            .arg(QString::number(OBJ_FormRect_Stroke),
                                 Css_Color(Colors_Box[Color_Style]),
                                 Css_Color(Colors_Box[Color_Background])));
    // The style sheet's border already insets the contents by the stroke.
    const int inset = OBJ_FormRect_Padding - OBJ_FormRect_Stroke;
    auto* layout = new QVBoxLayout(rect);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(0);
    return rect;
}

QFrame* OBJ_Create_Panel(const QString& in_Name, QWidget* in_Parent, TAlign in_Align) {
    auto* panel = OBJ_Create<QFrame>(in_Name);
    OBJ_Set_Align(in_Parent, panel, in_Align);
    return panel;
}

QToolButton* OBJ_Create_SpeedButtonExit(const QString& in_Name, QWidget* in_Parent,
                                        TAlign in_Align) {
    auto* button = OBJ_Create<QToolButton>(in_Name);
    OBJ_Set_Align(in_Parent, button, in_Align);
    // The style's close symbol drawn in the button's text colour: its own dark strokes
    // would vanish on a dark style.
    button->ensurePolished();
    QPixmap symbol = button->style()
                         ->standardIcon(QStyle::SP_DialogCloseButton, nullptr, button)
                         .pixmap(button->iconSize());
    if (symbol.isNull()) {
        button->setText(QStringLiteral("\u2715"));
    } else {
        QPainter painter(&symbol);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(symbol.rect(), button->palette().color(QPalette::ButtonText));
        painter.end();
        button->setIcon(QIcon(symbol));
    }
    button->setAutoRaise(true);
    // It closes without applying anything: the message bar's "Cancel", in the same words.
    button->setAccessibleName(
        LNG_Window_Text(QStringLiteral("MSG_Btn_Cancel"), QStringLiteral("Cancel")));
    if (in_Parent) button->setFixedSize(in_Parent->height(), in_Parent->height()); // a square
    return button;
}

QLabel* OBJ_Create_Label(const QString& in_Name, QWidget* in_Parent, TAlign in_Align) {
    auto* label = OBJ_Create<QLabel>(in_Name);
    OBJ_Set_Align(in_Parent, label, in_Align);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QScrollArea* OBJ_Create_VertScrollBox(const QString& in_Name, QWidget* in_Parent, TAlign in_Align) {
    auto* box = OBJ_Create<QScrollArea>(in_Name);
    OBJ_Set_Align(in_Parent, box, in_Align);
    box->setWidgetResizable(true);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return box;
}

QListWidget* OBJ_Create_ListBox(const QString& in_Name, QWidget* in_Parent, TAlign in_Align) {
    auto* list = OBJ_Create<QListWidget>(in_Name);
    OBJ_Set_Align(in_Parent, list, in_Align);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

namespace {

// Names a window's inputs as it is shown, once its controls and their texts are in place.
class TInput_Names final : public QObject {
public:
    explicit TInput_Names(QWidget* in_Form) : QObject(in_Form), FForm(in_Form) {
        in_Form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* in_Watched, QEvent* in_Event) override {
        if (in_Watched == FForm && in_Event->type() == QEvent::Show) OBJ_Name_Inputs(FForm);
        return false;
    }

private:
    QWidget* FForm;
};

// What a user acts on or reads a state from.
bool Input(const QWidget* in_Widget) {
    return qobject_cast<const QAbstractButton*>(in_Widget) ||
           qobject_cast<const QComboBox*>(in_Widget) ||
           qobject_cast<const QAbstractSpinBox*>(in_Widget) ||
           qobject_cast<const QLineEdit*>(in_Widget) ||
           qobject_cast<const QPlainTextEdit*>(in_Widget) ||
           qobject_cast<const QTextEdit*>(in_Widget) ||
           qobject_cast<const QProgressBar*>(in_Widget) ||
           (qobject_cast<const QAbstractSlider*>(in_Widget) &&
            !qobject_cast<const QScrollBar*>(in_Widget));
}

// A shown text as a name: without mnemonic marks and runs of spaces.
QString As_Name(QString in_Text) {
    return in_Text.remove(u'&').simplified();
}

const char* const Set_Name_Property = "kvr4_name";    // OBJ_Set_Name's text
const char* const Given_Name_Property = "kvr4_named"; // the name OBJ_Name_Inputs gave

constexpr const char* Form_Page_Scroll = "VertScrollBox_Page";

void Fit_Work_Area(QWidget* in_Form, bool in_Placed_Unmade) {
    const QMargins frame = OBJ_Form_Frame(in_Form);
    // A window made but not framed yet is placed by its client area (before it is made, by
    // its frame; once framed, Qt counts the frame in). in_Placed_Unmade: its place was given
    // before it was made, so it is its frame's.
    const bool unframed = in_Form->testAttribute(Qt::WA_WState_Created) &&
                          in_Form->frameGeometry() == in_Form->geometry();
    const QPoint client = unframed ? QPoint(frame.left(), frame.top()) : QPoint();
    QRect outer(in_Form->pos() - (in_Placed_Unmade ? QPoint() : client),
                in_Form->size().grownBy(frame));
    QScreen* screen = QGuiApplication::screenAt(outer.center());
    if (!screen) screen = in_Form->screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QSize room = area.size().shrunkBy(frame);
    if (const auto* box = in_Form->findChild<QScrollArea*>(QLatin1String(Form_Page_Scroll),
                                                           Qt::FindDirectChildrenOnly);
        box && box->widget()) {
        // Where the page is cut one way, that way's scroll bar takes room from the other.
        QSize needed = box->widget()->minimumSizeHint();
        const int bar = box->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, box);
        if (needed.height() > room.height()) needed.rwidth() += bar;
        if (needed.width() > room.width()) needed.rheight() += bar;
        in_Form->setMinimumSize(needed.boundedTo(room));
    }
    if (in_Form->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) return;
    const QSize size = in_Form->size().boundedTo(room).expandedTo(in_Form->minimumSize());
    if (size != in_Form->size()) in_Form->resize(size);
    outer.setSize(size.grownBy(frame));
    const QPoint at(std::clamp(outer.left(), area.left(),
                               std::max(area.left(), area.right() + 1 - outer.width())),
                    std::clamp(outer.top(), area.top(),
                               std::max(area.top(), area.bottom() + 1 - outer.height())));
    if (at != outer.topLeft()) in_Form->move(at + client);
}

// Fitted as it is shown: the window system maps it only afterwards, so it never appears
// beyond the screen's edge first.
class TForm_Fit final : public QObject {
public:
    explicit TForm_Fit(QWidget* in_Form) : QObject(in_Form), FForm(in_Form) {
        in_Form->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* in_Watched, QEvent* in_Event) override {
        if (in_Watched != FForm || in_Event->type() != QEvent::Show || in_Event->spontaneous())
            return false;
        Fit_Work_Area(FForm, true);
        // Moved to a screen of another size, it keeps fitting.
        if (!FScreen_Watched && FForm->windowHandle()) {
            FScreen_Watched = true;
            connect(FForm->windowHandle(), &QWindow::screenChanged, this,
                    [this] { OBJ_Fit_Work_Area(FForm); });
        }
        return false;
    }

private:
    QWidget* FForm;
    bool FScreen_Watched = false;
};

// A window's page as a resizable scroll box holds it, filling the view down to the page's
// smallest size; but a page with wrapping texts gets the view's height too, where QScrollArea
// would give it its preferred height and scroll a window at its design size.
class TForm_Scroll final : public QScrollArea {
public:
    TForm_Scroll() {
        // Across as well: a small screen can be narrower than the design too.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setFrameShape(QFrame::NoFrame);
    }
    void Set_Page(QWidget* in_Page) {
        setWidget(in_Page);
        Fit_Page();
    }

protected:
    void resizeEvent(QResizeEvent* in_Event) override {
        QScrollArea::resizeEvent(in_Event);
        Fit_Page();
    }
    bool eventFilter(QObject* in_Watched, QEvent* in_Event) override {
        if (in_Watched == widget() && in_Event->type() == QEvent::LayoutRequest) Fit_Page();
        return QScrollArea::eventFilter(in_Watched, in_Event);
    }

private:
    void Fit_Page() {
        QWidget* page = widget();
        if (!page) return;
        const QSize smallest = page->minimumSizeHint();
        QSize view = maximumViewportSize();
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        // The bar one way can make the page too large the other way as well.
        bool across = smallest.width() > view.width();
        bool down = smallest.height() > view.height();
        down = down || (across && smallest.height() > view.height() - bar);
        across = across || (down && smallest.width() > view.width() - bar);
        if (down) view.rwidth() -= bar;
        if (across) view.rheight() -= bar;
        page->resize(view.expandedTo(smallest));
    }
};

QMargins Frame_Of(const QWidget* in_Window) {
    const QRect outer = in_Window->frameGeometry();
    const QRect inner = in_Window->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

} // namespace

void OBJ_Setup_Form(QWidget* in_Form, const QString& in_Name, const QString& in_Caption,
                    int in_Width, int in_Height, TForm_Esc in_Esc) {
    in_Form->setObjectName(in_Name);
    in_Form->setWindowTitle(LNG_Window_Text(in_Name, in_Caption));
    in_Form->resize(in_Width, in_Height);
    Form_Keys_Install(in_Form, in_Esc);
    new TInput_Names(in_Form);
    new TForm_Fit(in_Form);
}

void OBJ_Create_Form_Scroll(QWidget* in_Form, QWidget* in_Page) {
    auto* box = OBJ_Create<TForm_Scroll>(QLatin1String(Form_Page_Scroll));
    OBJ_Set_Align(in_Form, box, TAlign::Client);
    box->Set_Page(in_Page);
}

QMargins OBJ_Form_Frame(const QWidget* in_Form) {
    if (in_Form->isVisible())
        if (const QMargins frame = Frame_Of(in_Form); !frame.isNull()) return frame;
    for (const QWidget* each : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = each->windowType();
        // A window without flags is of type Qt::Widget; lists and tips have no frame, and a
        // maximised window has no borders.
        if (each == in_Form || !each->isVisible() || each->isMaximized() || each->isFullScreen() ||
            (type != Qt::Widget && type != Qt::Window && type != Qt::Dialog && type != Qt::Tool))
            continue;
        if (const QMargins frame = Frame_Of(each); !frame.isNull()) return frame;
    }
    // Nothing framed yet (the window manager frames a window after mapping it): a title bar
    // and borders as the style draws them.
    const QStyle* style = in_Form->style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, in_Form);
    return {border, border + style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, in_Form),
            border, border};
}

void OBJ_Fit_Work_Area(QWidget* in_Form) {
    Fit_Work_Area(in_Form, false);
}

void OBJ_Set_Name(QWidget* in_Control, const QString& in_English) {
    const QString name = LNG_Window_Text(in_Control->objectName(), in_English);
    in_Control->setProperty(Set_Name_Property, name);
    in_Control->setProperty(Given_Name_Property, name);
    in_Control->setAccessibleName(name);
}

void OBJ_Name_Inputs(QWidget* in_Window) {
    const QList<QWidget*> widgets = in_Window->findChildren<QWidget*>();
    QHash<const QWidget*, const QLabel*> labels; // by the input each is tied to
    for (const QWidget* widget : widgets)
        if (const auto* label = qobject_cast<const QLabel*>(widget); label && label->buddy())
            labels.insert(label->buddy(), label);
    struct TInput {
        QWidget* Widget;
        QString Name;
        QString Group;
        bool Live; // the name Qt itself takes from a shown text
    };
    QList<TInput> inputs;
    QHash<QString, int> uses;
    for (QWidget* widget : widgets) {
        if (widget->window() != in_Window || !Input(widget)) continue;
        // A dialog's inputs are the dialog's, a spin box's edit is the spin box's.
        bool part = false;
        for (const QWidget* above = widget->parentWidget(); above && above != in_Window;
             above = above->parentWidget())
            part = part || Input(above);
        if (part) continue;
        TInput input{widget, widget->property(Set_Name_Property).toString(), {}, false};
        const QGroupBox* group = nullptr;
        for (QWidget* above = widget->parentWidget(); above && !group;
             above = above->parentWidget())
            group = qobject_cast<const QGroupBox*>(above);
        if (group) {
            const auto* elided = dynamic_cast<const TGroupBox_Elided*>(group);
            input.Group = As_Name(elided ? elided->Caption() : group->title());
        }
        // A combo box is heard by its entry on some systems, whatever names it: never live.
        const bool combo = qobject_cast<const QComboBox*>(widget);
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        const auto* edit = qobject_cast<const QLineEdit*>(widget);
        // Qt finds a label tied to a control beside it, in the same parent.
        if (const QLabel* label = labels.value(widget); input.Name.isEmpty() && label) {
            input.Name = As_Name(label->text());
            input.Live = !combo && label->parentWidget() == widget->parentWidget();
        }
        if (input.Name.isEmpty() && button) {
            input.Name = As_Name(button->text());
            input.Live = !input.Name.isEmpty();
        }
        if (input.Name.isEmpty() && edit) input.Name = As_Name(edit->placeholderText());
        if (input.Name.isEmpty()) {
            input.Name = input.Group;
            // Qt names a control by the title of the group it stands in directly.
            input.Live = !combo && group && group == widget->parentWidget() &&
                         As_Name(group->title()) == input.Group;
        }
        ++uses[input.Name];
        inputs.append(input);
    }
    for (const TInput& input : inputs) {
        QString name = input.Name;
        bool live = input.Live;
        if (uses.value(name) > 1 && !input.Group.isEmpty() && input.Group != name) {
            name += QStringLiteral(", ") + input.Group;
            live = false;
        }
        QWidget* widget = input.Widget;
        const QVariant given = widget->property(Given_Name_Property);
        // A name given before and no longer right goes; a name set otherwise stays.
        if (widget->accessibleName().isEmpty() ||
            (given.isValid() && widget->accessibleName() == given.toString())) {
            widget->setAccessibleName(live ? QString() : name);
            widget->setProperty(Given_Name_Property, live ? QVariant() : QVariant(name));
        }
    }
}

void OBJ_Show_Form(QWidget* in_Form) {
    in_Form->show();
    in_Form->raise();
}

void OBJ_Set_Bar_Value(QProgressBar* in_Bar, int in_Value) {
    if (in_Bar->value() == in_Value) return;
    Unpainted(in_Bar, [&] { in_Bar->setValue(in_Value); });
    in_Bar->update();
}

namespace {

// A style sheet reads a widget's marks (its dynamic properties) only when polished again.
void Repolish(QWidget* in_Widget) {
    in_Widget->style()->unpolish(in_Widget);
    in_Widget->style()->polish(in_Widget);
    in_Widget->update();
}

} // namespace

void OBJ_Set_Stale(QWidget* in_Widget, bool in_Stale) {
    if (!in_Widget || OBJ_Stale(in_Widget) == in_Stale) return;
    if (!in_Stale) {
        in_Widget->setGraphicsEffect(nullptr);
        return;
    }
    auto* dim = new QGraphicsOpacityEffect(in_Widget);
    dim->setOpacity(OBJ_Stale_Opacity);
    in_Widget->setGraphicsEffect(dim);
}

void OBJ_Set_Unsent(QWidget* in_Widget, bool in_Unsent) {
    if (!in_Widget || OBJ_Unsent(in_Widget) == in_Unsent) return;
    in_Widget->setProperty("unsent", in_Unsent);
    QFont font = in_Widget->font();
    font.setItalic(in_Unsent);
    in_Widget->setFont(font);
    // The control's own tooltip comes back once it is sent.
    if (in_Unsent) in_Widget->setProperty("sent_tip", in_Widget->toolTip());
    in_Widget->setToolTip(in_Unsent ? QStringLiteral("Changed, not sent to the device yet")
                                    : in_Widget->property("sent_tip").toString());
    Repolish(in_Widget);
}

bool OBJ_Unsent(const QWidget* in_Widget) {
    return in_Widget && in_Widget->property("unsent").toBool();
}

bool OBJ_Stale(const QWidget* in_Widget) {
    return in_Widget && qobject_cast<QGraphicsOpacityEffect*>(in_Widget->graphicsEffect());
}

void OBJ_Set_Empty(QWidget* in_Widget, bool in_Empty) {
    if (!in_Widget || OBJ_Empty(in_Widget) == in_Empty) return;
    in_Widget->setProperty("empty", in_Empty);
    Repolish(in_Widget);
}

bool OBJ_Empty(const QWidget* in_Widget) {
    return in_Widget && in_Widget->property("empty").toBool();
}
