#include "ui/commands/Kv_DSP.h"

#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "commands/Kv_DSP_Axis.h"
#include "commands/Kv_DSP_View.h"
#include "commands/Kv_Maths.h"
#include "config/Kv_CFG.h"
#include "ui/app/Kv_GEN.h"
#include "ui/commands/Kv_CAN.h"
#include "ui/widgets/Unit_Component.h"
#include "ui/widgets/Unit_Message.h"
#include "ui/widgets/Unit_Objects.h"
#include "util/Unit_Calc.h"
#include "util/Unit_Files.h"
#include "util/Unit_Timers.h"
#include "util/Unit_Tools.h"

#include <QAction>
#include <QBuffer>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPainter>
#include <QScreen>
#include <QStaticText>
#include <QTimer>
#include <QTransform>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

std::array<DSP_Box_Record, DSP_Data_Max + 1> DSP_Box;
std::array<TForm_DSP*, DSP_Data_Max + 1> DSP_Form{};
int DSP_Num = 0;

namespace {

// The link's view of the graphs: every open graph of a slot takes its values.
class TDSP_Graphs_View final : public TDSP_View {
public:
    void DSP_Set_Data(int in_Slot, std::uint8_t in_A, std::uint8_t in_B) override {
        if (in_Slot >= 1 && in_Slot <= Max_CAN_Num)
            ::DSP_Set_Data(static_cast<std::uint8_t>(in_Slot), in_A, in_B);
    }
    void DSP_Set_Stale(bool in_Stale) override { ::DSP_Set_Stale(in_Stale); }
};

TDSP_Graphs_View DSP_Graphs_View;

} // namespace

void Kv_DSP_Reset() {
    DSP_View.Clear(&DSP_Graphs_View);
    for (TForm_DSP*& form : DSP_Form) {
        delete form; // with its frame and image
        form = nullptr;
    }
    DSP_Box = {};
    DSP_Num = 0;
}

namespace {

bool Box_Valid(int in_Num) {
    return in_Num >= 1 && in_Num <= DSP_Data_Max;
}

// A value text as a number; NaN when it is none or not finite ("INF", "NAN", "Error").
double Shown_Value(const QString& in_Text) {
    bool ok = false;
    const double value = QLocale::c().toDouble(in_Text.trimmed(), &ok);
    return ok && std::isfinite(value) ? value : std::nan("");
}

// The smallest or largest displayed value for the caption: whole numbers for an integer
// entry, otherwise two decimals (five significant digits) in the user's notation.
QString Min_Max_Text(float in_Value, bool in_Int) {
    // + 0.0: a negative fraction truncates to 0, never to "-0".
    if (in_Int) return QString::number(std::trunc(in_Value) + 0.0, 'f', 0);
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const double rounded = QString::number(in_Value, 'g', 5).toDouble();
    if (std::fabs(rounded) >= 1e5) return locale.toString(rounded, 'e', 4);
    return locale.toString(rounded, 'f', 2);
}

bool Slot_Int(int in_Slot) {
    const int idx = CFG.Cmd_Idx[static_cast<std::size_t>(in_Slot)];
    return idx >= 0 && idx <= OBD_Command_Max && CMD.Int[static_cast<std::size_t>(idx)];
}

int Box_Of_Image(const TImage_DSP* in_Image) {
    for (int n = 1; n <= DSP_Data_Max; ++n)
        if (DSP_Box[n].Image == in_Image) return n;
    return 0;
}

// The area a graph window may take: the work area of the main window's screen.
QRect Work_Area() {
    QScreen* screen = Form_GEN ? Form_GEN->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// The frame dimmed or plain. Dimmed, the drawing surface is blended over what lies beneath
// it, so it no longer covers its pixels: beneath it is painted afresh, or every redraw
// would blend over the last ones.
void Set_Box_Stale(DSP_Box_Record& io_Box, bool in_Stale) {
    if (!io_Box.Group) return;
    OBJ_Set_Stale(io_Box.Group, in_Stale);
    io_Box.Image->setAttribute(Qt::WA_OpaquePaintEvent, !in_Stale);
}

const QString No_Graph = QStringLiteral("no graph is open there");

// True when in_Error is empty (saved); otherwise says it in the message bar.
bool Save_Or_Say(const QString& in_Path, const QString& in_Error) {
    if (in_Error.isEmpty()) return true;
    MSG_Create(MSG_Parent_GEN, MSG_Num_Cannot_Save_File, File_Save_Message(in_Path, in_Error),
               MSG_Color_Error);
    return false;
}

} // namespace

// ---------------------------------------------------------------- drawing surface

namespace {

// Font heights between two value ticks, and space around a time tick's text.
constexpr double Tick_Spacing = 1.6;
constexpr double Tick_Gap = 4;
constexpr double Marker_Radius = 3;
constexpr double Least_Span_ms = 1000;

// The scales' texts: a little smaller than the window's, never unreadably small.
QFont Scale_Font(const QWidget* in_Widget) {
    QFont font = in_Widget->font();
    if (font.pointSizeF() > 0) font.setPointSizeF(std::max(6.0, font.pointSizeF() * 0.8));
    return font;
}

QColor With_Alpha(QColor in_Color, double in_Alpha) {
    in_Color.setAlphaF(static_cast<float>(in_Alpha));
    return in_Color;
}

// in_Share of in_Ink over in_Background, opaque: the rasteriser fills opaque rectangles
// whole, where translucent lines go span by span through its thread pool at many times
// the cost.
QColor Mixed(const QColor& in_Ink, const QColor& in_Background, double in_Share) {
    auto mix = [in_Share](float in_A, float in_B) {
        return static_cast<float>(in_A * in_Share + in_B * (1 - in_Share));
    };
    return QColor::fromRgbF(mix(in_Ink.redF(), in_Background.redF()),
                            mix(in_Ink.greenF(), in_Background.greenF()),
                            mix(in_Ink.blueF(), in_Background.blueF()));
}

// A text of in_Width in a box of the background colour, so that it stays readable over the
// line. Drawn at a point: laying it out in the box would cost more than the whole grid.
void Draw_Tag(QPainter& in_Painter, const QRectF& in_Rect, const QString& in_Text, double in_Width,
              const QColor& in_Ink, const QColor& in_Background) {
    in_Painter.setPen(in_Ink);
    in_Painter.setBrush(in_Background);
    in_Painter.drawRect(in_Rect);
    in_Painter.drawText(QPointF(in_Rect.center().x() - in_Width / 2,
                                in_Rect.top() + QFontMetricsF(in_Painter.font()).ascent()),
                        in_Text);
}

// The faint grid and the axes, as lines of one device pixel in opaque colour.
void Draw_Grid(QPainter& in_Painter, const DSP_Scales_Layout& in_Layout, double in_Ratio) {
    const QColor ink = QColor::fromRgba(in_Layout.Ink);
    const QColor background = QColor::fromRgba(in_Layout.Background);
    const QRectF& area = in_Layout.Area;
    const QColor grid = Mixed(ink, background, 0.15);
    const double pixel = 1 / in_Ratio;
    for (const double y : in_Layout.Rows)
        in_Painter.fillRect(QRectF(area.left(), y, area.width(), pixel), grid);
    for (const double x : in_Layout.Columns)
        in_Painter.fillRect(QRectF(x, area.top(), pixel, area.height()), grid);
    const QColor axis = Mixed(ink, background, 0.6);
    in_Painter.fillRect(QRectF(area.left(), area.top(), pixel, area.height()), axis);
    in_Painter.fillRect(QRectF(area.left(), area.bottom(), area.width(), pixel), axis);
}

} // namespace

TImage_DSP::TImage_DSP() {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

void TImage_DSP::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (Scales.isNull()) {
        painter.fillRect(rect(), Background());
        return;
    }
    // Inside the plot area lie only the grid's lines: filled and ruled afresh there, which
    // writes the pixels a copy of the kept scales must also read. Around it, the copy.
    const QRect inner = Scales_Drawn.Area.toRect().adjusted(1, 1, -1, -1);
    const qreal ratio = Scales.devicePixelRatio();
    for (const QRect& strip : QRegion(rect()).subtracted(inner))
        painter.drawImage(strip, Scales,
                          QRectF(QPointF(strip.topLeft()) * ratio, QSizeF(strip.size()) * ratio));
    painter.setClipRect(inner);
    painter.fillRect(inner, QColor::fromRgba(Scales_Drawn.Background));
    Draw_Grid(painter, Scales_Drawn, ratio);
    painter.setClipping(false);
    const QColor ink = Ink();
    const QFont font = Scale_Font(this);
    painter.setFont(font);
    // The line: separate segments with square ends, which the raster engine fills each as a
    // thick line directly, where a polyline goes through the general stroker. At this width
    // the ends overlap where the round joins were.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::SquareCap));
    painter.drawLines(Shapes.Segments.data(), Shapes.Segment_Count);
    if (Shapes.Marked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(Shapes.Mark, Marker_Radius, Marker_Radius);
        painter.setRenderHint(QPainter::Antialiasing, false);
        Draw_Tag(painter, Shapes.Tag, Shapes.Tag_Text, Shapes.Tag_Width, ink, Background());
    }

    const int num = Box_Of_Image(this);
    if (Hover < 1 || num == 0 || Hover > DSP_Box[num].Count) return;
    // The sample read: a guide through it and its value and age along the top.
    const QPointF point = DSP_Sample_Point(num, Hover);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(With_Alpha(ink, 0.5), 1, Qt::DashLine));
    painter.drawLine(QPointF(point.x(), Plot.Area.top()), QPointF(point.x(), Plot.Area.bottom()));
    if (!std::isnan(DSP_Box[num].Shown[Hover])) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(point, Marker_Radius, Marker_Radius);
    }
    const QFontMetricsF metrics(font);
    const double width = std::min(Text_Width(font, Hover_Text) + 6, Plot.Area.width());
    // Beside the guide, on the side with room.
    double left = point.x() + Tick_Gap;
    if (left + width > Plot.Area.right()) left = point.x() - Tick_Gap - width;
    left = std::max(left, Plot.Area.left());
    const QString shown = metrics.elidedText(Hover_Text, Qt::ElideRight, width - 6);
    Draw_Tag(painter, QRectF(left, Plot.Area.top(), width, metrics.height()), shown,
             Text_Width(font, shown), ink, Background());
}

double TImage_DSP::Text_Width(const QFont& in_Font, const QString& in_Text) {
    // Values pass through the newest-value tag: the kept widths are few hundred at most.
    constexpr qsizetype Widths_Max = 256;
    if (in_Font != FWidths_Font || FWidths.size() >= Widths_Max) {
        FWidths.clear();
        FWidths_Font = in_Font;
    }
    const auto found = FWidths.constFind(in_Text);
    if (found != FWidths.cend()) return *found;
    return *FWidths.insert(in_Text, QFontMetricsF(in_Font).horizontalAdvance(in_Text));
}

void TImage_DSP::resizeEvent(QResizeEvent* in_Event) {
    QWidget::resizeEvent(in_Event);
    // Laid out again at once: an inactive slot brings no sample that would do it.
    const int num = Box_Of_Image(this);
    if (num != 0) DSP_Draw(num);
}

void TImage_DSP::changeEvent(QEvent* in_Event) {
    QWidget::changeEvent(in_Event);
    // Another style brings other colours and fonts: the kept scales are drawn again.
    switch (in_Event->type()) {
    case QEvent::StyleChange:
    case QEvent::PaletteChange:
    case QEvent::FontChange:
        if (const int num = Box_Of_Image(this); num != 0) DSP_Draw(num);
        break;
    default:
        break;
    }
}

void TImage_DSP::mouseMoveEvent(QMouseEvent* in_Event) {
    QWidget::mouseMoveEvent(in_Event);
    Hover_At(in_Event->position().x());
}

void TImage_DSP::leaveEvent(QEvent* in_Event) {
    QWidget::leaveEvent(in_Event);
    Hover_At(-1);
}

void TImage_DSP::Hover_At(double in_X) {
    FHover_X = in_X;
    const int num = Box_Of_Image(this);
    Hover = 0;
    Hover_Text.clear();
    if (num != 0 && in_X >= 0) {
        const DSP_Box_Record& box = DSP_Box[num];
        double nearest = std::numeric_limits<double>::infinity();
        for (int k = 1; k <= box.Count; ++k) {
            const double distance = std::fabs(DSP_Sample_Point(num, k).x() - in_X);
            if (distance <= nearest) { // the newer of two at one place
                nearest = distance;
                Hover = k;
            }
        }
        if (Hover != 0) {
            const double age = double(Timers_Now().toMSecsSinceEpoch() - box.Time[Hover]) / 1000;
            Hover_Text = QStringLiteral("%1 (%2 s ago)")
                             .arg(box.Text[Hover], QLocale().toString(std::max(age, 0.0), 'f', 1));
        }
    }
    update();
}

QPointF DSP_Sample_Point(int in_Num, int in_K) {
    if (!Box_Valid(in_Num) || !DSP_Box[in_Num].Image || in_K < 1 || in_K > DSP_OSC_Max) return {};
    const DSP_Box_Record& box = DSP_Box[in_Num];
    const DSP_Plot_Record& plot = box.Image->Plot;
    const QRectF& area = plot.Area;
    const double x =
        area.right() - double(plot.Right_Time - box.Time[in_K]) / double(plot.Span) * area.width();
    const double y =
        area.bottom() - (box.Shown[in_K] - plot.Low) / (plot.High - plot.Low) * area.height();
    return {x, y};
}

namespace {

void Draw_Scales(QImage& in_Image, const DSP_Scales_Layout& in_Layout, const QFont& in_Font) {
    in_Image.fill(in_Layout.Background);
    QPainter painter(&in_Image);
    Draw_Grid(painter, in_Layout, in_Image.devicePixelRatio());
    painter.setFont(in_Font);
    painter.setPen(QColor::fromRgba(in_Layout.Ink));
    for (const auto& [at, text] : in_Layout.Texts)
        painter.drawStaticText(at, text);
}

// io_Kept, written and measured again only when in_Axis's ticks, their notation or the font
// changed; in_Unit follows each text.
const DSP_Axis_Labels& Axis_Labels(DSP_Axis_Labels& io_Kept, const DSP_Axis_Record& in_Axis,
                                   const QString& in_Unit, const QFont& in_Font) {
    if (io_Kept.Ticks == in_Axis.Ticks && io_Kept.Format == in_Axis.Format &&
        io_Kept.Precision == in_Axis.Precision && io_Kept.Font == in_Font)
        return io_Kept;
    io_Kept = {in_Axis.Ticks, in_Axis.Format, in_Axis.Precision, in_Font, {}, {}};
    const QFontMetricsF metrics(in_Font);
    for (const double tick : in_Axis.Ticks) {
        QStaticText text(DSP_Axis_Text(tick, in_Axis) + in_Unit);
        text.setTextFormat(Qt::PlainText);
        text.prepare(QTransform(), in_Font);
        io_Kept.Widths << metrics.horizontalAdvance(text.text());
        io_Kept.Texts << text;
    }
    return io_Kept;
}

} // namespace

void DSP_Draw(int in_Num) {
    if (!Box_Valid(in_Num) || !DSP_Box[in_Num].Image) return;
    DSP_Box_Record& box = DSP_Box[in_Num];
    TImage_DSP& image = *box.Image;
    const QSizeF size = image.size();
    const QColor ink = image.Ink();
    const QFont font = Scale_Font(&image);
    const QFontMetricsF metrics(font);
    const double text_height = metrics.height();

    // The value scale spans what the samples show; the time scale the seconds they cover,
    // up to the newest sample at the right edge.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (int k = 1; k <= box.Count; ++k)
        if (!std::isnan(box.Shown[k])) {
            low = std::min(low, box.Shown[k]);
            high = std::max(high, box.Shown[k]);
        }
    if (low > high) low = high = 0;
    if (!box.Scale_To_Data) {
        low = std::min(low, 0.0);
        high = std::max(high, 0.0);
    }
    DSP_Plot_Record& plot = image.Plot;
    const double top = text_height / 2;
    const double bottom = size.height() - text_height - 2;
    const DSP_Axis_Record values = DSP_Get_Axis(
        low, high, static_cast<int>((bottom - top) / (text_height * Tick_Spacing)) + 1);
    const DSP_Axis_Labels& value_labels = Axis_Labels(image.Value_Labels, values, QString(), font);
    const QList<double>& value_widths = value_labels.Widths;
    const double text_width =
        value_widths.isEmpty() ? 0 : *std::max_element(value_widths.cbegin(), value_widths.cend());
    plot.Area = QRectF(QPointF(text_width + Tick_Gap, top), QPointF(size.width() - 2, bottom));
    plot.Low = values.Low;
    plot.High = values.High;
    plot.Right_Time = box.Count > 0 ? box.Time[box.Count] : Timers_Now().toMSecsSinceEpoch();
    plot.Span = std::max<qint64>(Least_Span_ms, box.Count > 0 ? plot.Right_Time - box.Time[1] : 0);
    const QRectF& area = plot.Area;
    if (area.width() < 1 || area.height() < 1) {
        image.Scales = QImage();
        image.update();
        return;
    }
    const double span_s = double(plot.Span) / 1000;
    const double time_width = image.Text_Width(
        font, QStringLiteral("-%1.0 s").arg(static_cast<qint64>(std::ceil(span_s))));
    const DSP_Axis_Record times = DSP_Get_Axis(
        -span_s, 0, static_cast<int>(area.width() / (time_width + text_height)) + 1, false);

    // Faint grid and the scales' texts, on whole pixels; drawn again only when they moved,
    // otherwise copied.
    DSP_Scales_Layout layout;
    layout.Area = area;
    layout.Ink = ink.rgba();
    layout.Background = image.Background().rgba();
    for (qsizetype t = 0; t < values.Ticks.size(); ++t) {
        const double y = std::round(area.bottom() - (values.Ticks[t] - values.Low) /
                                                        (values.High - values.Low) * area.height());
        layout.Rows << y;
        const double text_top = std::clamp(y - text_height / 2, 0.0, size.height() - text_height);
        layout.Texts.append(
            {QPointF(text_width - value_widths[t], text_top), value_labels.Texts[t]});
    }
    // From "0 s" leftwards; a text that would touch the one beside it (the edge pushed it
    // in) is left out, its grid line kept.
    const DSP_Axis_Labels& time_labels =
        Axis_Labels(image.Time_Labels, times, QStringLiteral(" s"), font);
    double free_right = size.width() + Tick_Gap;
    for (qsizetype t = times.Ticks.size() - 1; t >= 0; --t) {
        const double x = std::round(area.right() + times.Ticks[t] / span_s * area.width());
        layout.Columns << x;
        const double width = time_labels.Widths[t];
        const double left = std::clamp(x - width / 2, 0.0, size.width() - width);
        if (left + width + Tick_Gap > free_right) continue;
        free_right = left;
        layout.Texts.append({QPointF(left, area.bottom() + 2), time_labels.Texts[t]});
    }
    const qreal ratio = image.devicePixelRatioF();
    const QSize pixels = (size * ratio).toSize();
    if (image.Scales.size() != pixels || image.Scales.devicePixelRatio() != ratio ||
        !(image.Scales_Drawn == layout)) {
        image.Scales = QImage(pixels, QImage::Format_RGB32);
        image.Scales.setDevicePixelRatio(ratio);
        Draw_Scales(image.Scales, layout, font);
        image.Scales_Drawn = layout;
    }

    // The line, painted over the scales. A sample whose value is not a finite number breaks
    // it instead of drawing to infinity, and so does a time the values stopped following the
    // device.
    DSP_Plot_Shapes& shapes = image.Shapes;
    shapes.Segment_Count = 0;
    QPointF last;
    bool drawing = false; // a segment may end at this sample
    for (int k = 1; k <= box.Count; ++k) {
        if (box.Gap[k]) drawing = false;
        if (std::isnan(box.Shown[k])) {
            drawing = false;
            continue;
        }
        const QPointF point = DSP_Sample_Point(in_Num, k);
        if (drawing)
            shapes.Segments[static_cast<std::size_t>(shapes.Segment_Count++)] = QLineF(last, point);
        last = point;
        drawing = true;
    }

    // The newest value, marked where it ends the line.
    shapes.Marked = box.Count > 0 && !std::isnan(box.Shown[box.Count]);
    if (shapes.Marked) {
        shapes.Mark = DSP_Sample_Point(in_Num, box.Count);
        const QString& text = box.Text[box.Count];
        const double text_width = image.Text_Width(font, text);
        const double width = std::min(text_width + 6, area.width());
        // Above the point when there is room, else below it.
        double tag_top = shapes.Mark.y() - Marker_Radius - 2 - text_height;
        if (tag_top < area.top()) tag_top = shapes.Mark.y() + Marker_Radius + 2;
        tag_top = std::clamp(tag_top, area.top(), std::max(area.top(), bottom - text_height));
        shapes.Tag = QRectF(area.right() - width, tag_top, width, text_height);
        shapes.Tag_Text =
            text_width + 6 > width ? metrics.elidedText(text, Qt::ElideRight, width - 6) : text;
        shapes.Tag_Width = image.Text_Width(font, shapes.Tag_Text);
    }
    if (image.Hover != 0) image.Hover_Again();
    image.update();
}

// ---------------------------------------------------------------- window

TForm_DSP::TForm_DSP(int in_Tag)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      FTag(in_Tag) {
    Form_Stay_Above_GEN(this);
    OBJ_Setup_Form(this, QStringLiteral("Form_DSP_%1").arg(in_Tag), QStringLiteral("DSP"),
                   DSP_Form_Min_Width, DSP_Form_Min_Height);
    setMinimumSize(DSP_Form_Min_Width, DSP_Form_Min_Height);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* picture = OBJ_Create<QAction>(QStringLiteral("Action_DSP_Save_Picture"),
                                        QStringLiteral("Save picture..."), this);
    auto* samples = OBJ_Create<QAction>(QStringLiteral("Action_DSP_Save_Samples"),
                                        QStringLiteral("Save samples..."), this);
    connect(picture, &QAction::triggered, this, [this] {
        Ask_File(QStringLiteral("Save picture"), QStringLiteral("PNG pictures (*.png)"),
                 DSP_Save_Picture);
    });
    connect(samples, &QAction::triggered, this, [this] {
        Ask_File(QStringLiteral("Save samples"), QStringLiteral("CSV files (*.csv)"),
                 DSP_Save_Samples);
    });
    // Off, the scale also takes in zero, for reading a value against nothing.
    auto* scale = OBJ_Create<QAction>(QStringLiteral("Action_DSP_Scale_To_Data"),
                                      QStringLiteral("Scale to data"), this);
    scale->setCheckable(true);
    scale->setChecked(true);
    connect(scale, &QAction::toggled, this, [this](bool in_On) {
        DSP_Box[FTag].Scale_To_Data = in_On;
        DSP_Draw(FTag);
    });
    addActions({picture, samples, scale});
    setContextMenuPolicy(Qt::ActionsContextMenu);
    DSP_View.Set(&DSP_Graphs_View);
}

// Non-modal: the link keeps polling and the graph keeps drawing while the user chooses.
void TForm_DSP::Ask_File(const QString& in_Caption, const QString& in_Filter,
                         bool (*in_Save)(int, const QString&)) {
    auto* dialog = OBJ_Create<QFileDialog>(QStringLiteral("Dialog_DSP_Save"), this, in_Caption,
                                           KV.User_File_Path, in_Filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(in_Filter.section(QLatin1String("*."), 1).chopped(1));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this, in_Save](const QString& in_Path) { in_Save(FTag, in_Path); });
    dialog->open();
}

void TForm_DSP::closeEvent(QCloseEvent* in_Event) {
    QWidget::closeEvent(in_Event);
    // Released from a timed event, never inside its own close; the box number travels
    // with the event, so two quick closes release both.
    DSP_Num = FTag;
    Timer_Event_ON(Timer_Event_Number_DSP_Destroy, 100, FTag);
}

void TForm_DSP::moveEvent(QMoveEvent* in_Event) {
    QWidget::moveEvent(in_Event);
    Keep_Inside_Once_Framed();
}

void TForm_DSP::showEvent(QShowEvent* in_Event) {
    QWidget::showEvent(in_Event);
    Keep_Inside_Once_Framed();
}

namespace {
// How long a new graph waits for the window manager's frame: a second at most.
constexpr int DSP_Frame_Look_ms = 50;
constexpr int DSP_Frame_Looks = 20;
} // namespace

void TForm_DSP::Keep_Inside_Once_Framed() {
    if (FFramed || !isVisible()) return;
    // Placed with a frame guessed from another window's, which a window manager may frame
    // otherwise (a maximised main window has no border): once framed, kept inside whole. The
    // frame comes some time after the window is mapped, not always with a move.
    if (frameGeometry() == geometry()) {
        if (FFrame_Looks++ < DSP_Frame_Looks)
            QTimer::singleShot(DSP_Frame_Look_ms, this, [this] { Keep_Inside_Once_Framed(); });
        return;
    }
    FFramed = true;
    OBJ_Fit_Work_Area(this);
}

// ---------------------------------------------------------------- boxes

std::uint8_t DSP_Get_Num_by_Name(std::uint8_t in_Name) {
    for (int n = 1; n <= DSP_Data_Max; ++n)
        if (DSP_Box[n].Group && DSP_Box[n].Group->property("Tag").toInt() == in_Name)
            return static_cast<std::uint8_t>(n);
    return 0;
}

namespace {

// The frame the window manager gives a graph: that of a shown graph, else the main window's,
// else the guess for any window (a maximised main window has lost its borders).
QMargins Graph_Frame(const TForm_DSP* in_Form) {
    for (int n = 1; n <= DSP_Data_Max; ++n)
        if (DSP_Form[n] && DSP_Form[n] != in_Form && DSP_Form[n]->isVisible())
            return OBJ_Form_Frame(DSP_Form[n]);
    if (Form_GEN && !Form_GEN->isMaximized()) return OBJ_Form_Frame(Form_GEN);
    return OBJ_Form_Frame(in_Form);
}

// Kept between a new graph and what it must not cover: a window manager may put a frame a
// pixel or two from where it was asked.
constexpr int DSP_Place_Gap = 4;

// The four places of a frame of in_Size beside in_Beside: right, below, left, above.
std::array<QRect, 4> Beside(const QRect& in_Beside, const QSize& in_Size) {
    const QRect around =
        in_Beside.adjusted(-DSP_Place_Gap, -DSP_Place_Gap, DSP_Place_Gap, DSP_Place_Gap);
    return {QRect(QPoint(around.right() + 1, in_Beside.top()), in_Size),
            QRect(QPoint(in_Beside.left(), around.bottom() + 1), in_Size),
            QRect(QPoint(around.left() - in_Size.width(), in_Beside.top()), in_Size),
            QRect(QPoint(in_Beside.left(), around.top() - in_Size.height()), in_Size)};
}

// Where a new graph window's frame goes: inside the work area, over no other graph and clear
// of the main window's pick lists (a box's commands, the firmware files), which open in its
// middle. Beside an open graph, else beside the main window, else in the work area below,
// left or right of the lists (at the bottom) or above them; with in_Narrow also made smaller
// to fit there, never below the graph's smallest size (a stored size is kept). With no free
// place left, a step down and right of the last one.
void DSP_Place(TForm_DSP* in_Form, bool in_Narrow) {
    const QRect area = Work_Area();
    QRect lists = ComboCheckBox_Area();
    if (!lists.isEmpty())
        lists.adjust(-DSP_Place_Gap, -DSP_Place_Gap, DSP_Place_Gap, DSP_Place_Gap);
    const QMargins frame = Graph_Frame(in_Form);
    const QSize size = in_Form->size().grownBy(frame);
    const QSize smallest = in_Form->minimumSize().grownBy(frame);
    QList<QRect> taken;
    for (int n = 1; n <= DSP_Data_Max; ++n)
        if (DSP_Form[n] && DSP_Form[n] != in_Form && DSP_Form[n]->isVisible())
            taken << DSP_Form[n]->frameGeometry();
    const QList<QRect> strips =
        lists.isEmpty()
            ? QList<QRect>{area}
            : QList<QRect>{QRect(QPoint(area.left(), lists.bottom() + 1), area.bottomRight()),
                           QRect(area.topLeft(), QPoint(lists.left() - 1, area.bottom())),
                           QRect(QPoint(lists.right() + 1, area.top()), area.bottomRight()),
                           QRect(area.topLeft(), QPoint(area.right(), lists.top() - 1))};
    QList<QSize> sizes{size};
    for (const QRect& strip : strips) {
        const QSize fitted = size.boundedTo(strip.size());
        if (in_Narrow && fitted.width() >= smallest.width() &&
            fitted.height() >= smallest.height() && !sizes.contains(fitted))
            sizes << fitted;
    }
    auto free = [&](const QRect& in_Place) {
        return area.contains(in_Place) && !in_Place.intersects(lists) &&
               std::none_of(taken.cbegin(), taken.cend(),
                            [&](const QRect& in_Taken) { return in_Taken.intersects(in_Place); });
    };
    for (const QSize& each : sizes) {
        QList<QRect> places;
        for (const QRect& graph : taken)
            for (const QRect& place : Beside(graph, each))
                places << place;
        if (Form_GEN)
            for (const QRect& place : Beside(Form_GEN->frameGeometry(), each))
                places << place;
        for (const QRect& strip : strips)
            places << QRect(
                QPoint(strip.left(), std::max(strip.top(), strip.bottom() + 1 - each.height())),
                each);
        for (const QRect& place : places)
            if (free(place)) {
                in_Form->resize(each.shrunkBy(frame));
                in_Form->move(place.topLeft());
                return;
            }
    }
    if (taken.isEmpty()) {
        Form_Centre_On_GEN(in_Form);
        return;
    }
    // The step of a title bar, so that every title stays readable.
    const int step = std::max(24, frame.top());
    const QPoint last = taken.last().topLeft() + QPoint(step, step);
    in_Form->move(
        std::clamp(last.x(), area.left(), std::max(area.left(), area.right() - size.width())),
        std::clamp(last.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
}

// Opens the graph window of slot in_Tag; placed and sized from in_Saved where it holds a
// place on a screen (-1 and 0 for what the file does not keep), else beside the open
// graphs. Placed before its first show, so that the position is the frame's.
void DSP_Open(std::uint8_t in_Tag, const QRect* in_Saved) {
    if (in_Tag < 1 || in_Tag > Max_CAN_Num_Boxes) return;
    if (DSP_Get_Num_by_Name(in_Tag) != 0) return;
    int num = 1;
    while (num <= DSP_Data_Max && DSP_Box[num].Group)
        ++num;
    if (num > DSP_Data_Max) return;
    DSP_Num = num;
    DSP_Box_Record& box = DSP_Box[num];
    const OBD_Scan_Record& scan = OBD_Scan[in_Tag];

    auto* form = new TForm_DSP(num);
    box.Group = OBJ_Create<TGroupBox_Elided>(QStringLiteral("GroupBox_DSP"), QString());
    box.Group->Set_Caption(scan.Data ? scan.Data->text() : QString());
    box.Group->setProperty("Tag", in_Tag);
    box.Image = OBJ_Create<TImage_DSP>(QStringLiteral("Image_DSP"));
    OBJ_Group_Layout(box.Group)->addWidget(box.Image);
    form->layout()->addWidget(box.Group);
    if (scan.Group) form->setWindowTitle(scan.Group->title());
    Set_Box_Stale(box, OBJ_Stale(scan.Data)); // as its box shows it

    const QRect area = Work_Area();
    const QSize main =
        Form_GEN ? Form_GEN->size() : QSize(Form_GEN_Design_Width, Form_GEN_Design_Height);
    QSize size(std::clamp(GetPercentInt(main.width(), 70), DSP_Form_Min_Width,
                          std::max(DSP_Form_Min_Width, area.width())),
               std::clamp(GetPercentInt(main.height(), 25), DSP_Form_Min_Height,
                          std::max(DSP_Form_Min_Height, area.height())));
    if (in_Saved && in_Saved->width() > 0) size.setWidth(std::min(in_Saved->width(), area.width()));
    if (in_Saved && in_Saved->height() > 0)
        size.setHeight(std::min(in_Saved->height(), area.height()));
    form->resize(size.expandedTo(form->minimumSize()));
    DSP_Form[num] = form;
    DSP_Clear();

    const bool stored = in_Saved && (in_Saved->left() >= 0 || in_Saved->top() >= 0);
    DSP_Place(form, !stored);
    if (stored) {
        QPoint pos = form->pos();
        if (in_Saved->left() >= 0) pos.setX(in_Saved->left());
        if (in_Saved->top() >= 0) pos.setY(in_Saved->top());
        form->move(pos); // kept whole on its screen as it is shown
    }
    form->show();
}

} // namespace

void DSP_Create(std::uint8_t in_Tag) {
    DSP_Open(in_Tag, nullptr);
}

namespace {

void Clear_Box(DSP_Box_Record& in_Box) {
    in_Box.Count = 0;
    in_Box.Max = 10;
    in_Box.MaxD = 0;
    in_Box.MinD = 65535;
    in_Box.Data.fill(0);
    in_Box.Text.fill(QString());
    in_Box.Shown.fill(0);
    in_Box.Time.fill(0);
    in_Box.Gap.fill(false);
    in_Box.Gap_Next = false;
}

} // namespace

void DSP_Clear() {
    if (Box_Valid(DSP_Num)) Clear_Box(DSP_Box[DSP_Num]);
}

void DSP_Set_Data(std::uint8_t in_Cnt, std::uint8_t in_A, std::uint8_t in_B) {
    const int num = DSP_Get_Num_by_Name(in_Cnt);
    if (num == 0) return;
    DSP_Box_Record& box = DSP_Box[num];
    if (box.Cmd_Idx != CFG.Cmd_Idx[in_Cnt] || box.Cmd_Code != CFG.Cmd_Code[in_Cnt]) {
        Clear_Box(box);
        box.Cmd_Idx = CFG.Cmd_Idx[in_Cnt];
        box.Cmd_Code = CFG.Cmd_Code[in_Cnt];
    }
    const OBD_Scan_Record& scan = OBD_Scan[in_Cnt];
    const QString text = scan.Data ? scan.Data->text() : QString();
    if (box.Count >= DSP_OSC_Max) {
        // The oldest sample drops out.
        std::copy(box.Data.begin() + 2, box.Data.end(), box.Data.begin() + 1);
        std::move(box.Text.begin() + 2, box.Text.end(), box.Text.begin() + 1);
        std::copy(box.Shown.begin() + 2, box.Shown.end(), box.Shown.begin() + 1);
        std::copy(box.Time.begin() + 2, box.Time.end(), box.Time.begin() + 1);
        std::copy(box.Gap.begin() + 2, box.Gap.end(), box.Gap.begin() + 1);
    } else {
        ++box.Count;
    }
    const std::uint32_t value = Calc_Bytes_Format(in_Cnt, in_A, in_B);
    box.Data[box.Count] = value;
    box.Text[box.Count] = text;
    const double shown = Shown_Value(text);
    box.Shown[box.Count] = shown;
    box.Time[box.Count] = Timers_Now().toMSecsSinceEpoch();
    box.Gap[box.Count] = box.Gap_Next;
    box.Gap_Next = false;
    box.Max = std::max(box.Max, value);
    DSP_Draw(num);

    if (scan.Group && DSP_Form[num]) DSP_Form[num]->setWindowTitle(scan.Group->title());
    if (!std::isnan(shown)) {
        // Kept within the field's range: a larger double has no float.
        const auto value_d = static_cast<float>(std::clamp<double>(
            shown, std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max()));
        // The first number sets both: the start values 65535 and 0 were never shown, and a
        // slot that stays below 0 or above 65535 would otherwise keep one of them.
        const bool first = box.MinD > box.MaxD;
        box.MaxD = first ? value_d : std::max(box.MaxD, value_d);
        box.MinD = first ? value_d : std::min(box.MinD, value_d);
    }
    const bool is_int = Slot_Int(in_Cnt);
    box.Group->Set_Caption(text + QStringLiteral(" [Min: ") + Min_Max_Text(box.MinD, is_int) +
                           QStringLiteral("]") + QStringLiteral(" [Max: ") +
                           Min_Max_Text(box.MaxD, is_int) + QStringLiteral("]"));
}

void DSP_Set_Stale(bool in_Stale) {
    for (int n = 1; n <= DSP_Data_Max; ++n) {
        Set_Box_Stale(DSP_Box[n], in_Stale);
        if (in_Stale && DSP_Box[n].Count > 0) DSP_Box[n].Gap_Next = true;
    }
}

void DSP_Destroy() {
    if (!Box_Valid(DSP_Num)) return;
    DSP_Box_Record& box = DSP_Box[DSP_Num];
    if (box.Group) {
        delete box.Image;
        delete box.Group;
    }
    delete DSP_Form[DSP_Num];
    DSP_Form[DSP_Num] = nullptr;
    box = {};
}

void DSP_Destroy_Box(int in_Num) {
    DSP_Num = in_Num;
    DSP_Destroy();
}

// ---------------------------------------------------------------- settings

std::array<std::optional<Settings_DSP_Box>, DSP_Box_Max + 1> DSP_Settings_Data() {
    std::array<std::optional<Settings_DSP_Box>, DSP_Box_Max + 1> result{};
    for (int n = 1; n <= DSP_Data_Max; ++n) {
        // A window closed just before the exit waits for its release: not reopened.
        if (!DSP_Box[n].Group || !DSP_Form[n] || !DSP_Form[n]->isVisible()) continue;
        result[n] = Settings_DSP_Box{DSP_Box[n].Group->property("Tag").toInt(),
                                     QRect(DSP_Form[n]->pos(), DSP_Form[n]->size())};
    }
    return result;
}

void DSP_Reopen(const std::array<std::optional<Settings_DSP_Box>, DSP_Box_Max + 1>& in_Boxes) {
    for (const auto& saved : in_Boxes)
        if (saved && saved->Name >= 1 && saved->Name <= Max_CAN_Num_Boxes)
            DSP_Open(static_cast<std::uint8_t>(saved->Name), &saved->Rect);
}

// ---------------------------------------------------------------- saving

bool DSP_Save_Picture(int in_Num, const QString& in_Path) {
    if (!Box_Valid(in_Num) || !DSP_Box[in_Num].Group) return Save_Or_Say(in_Path, No_Graph);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!DSP_Box[in_Num].Group->grab().save(&buffer, "PNG"))
        return Save_Or_Say(in_Path, QStringLiteral("the picture could not be made"));
    return Save_Or_Say(in_Path, File_Save_All(in_Path, png));
}

bool DSP_Save_Samples(int in_Num, const QString& in_Path) {
    if (!Box_Valid(in_Num) || !DSP_Box[in_Num].Group) return Save_Or_Say(in_Path, No_Graph);
    const DSP_Box_Record& box = DSP_Box[in_Num];
    // The time comes last, so that the columns read by place stay where they were.
    QByteArray csv = "Sample,Raw,Value,Time\r\n";
    for (int k = 1; k <= box.Count; ++k)
        csv += QByteArray::number(k) + ',' + QByteArray::number(box.Data[k]) + ',' +
               Csv_Field(box.Text[k]) + ',' +
               Csv_Time(QDateTime::fromMSecsSinceEpoch(box.Time[k])).toUtf8() + "\r\n";
    return Save_Or_Say(in_Path, File_Save_All(in_Path, csv));
}
