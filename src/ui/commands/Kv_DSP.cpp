#include "ui/commands/Kv_DSP.h"

#include "app/Kv_Variables.h"
#include "commands/Kv_CAN_Command.h"
#include "commands/Kv_DSP_View.h"
#include "commands/Kv_Maths.h"
#include "config/Kv_CFG.h"
#include "ui/app/Kv_GEN.h"
#include "ui/commands/Kv_CAN.h"
#include "ui/widgets/Unit_Colors.h"
#include "ui/widgets/Unit_Message.h"
#include "ui/widgets/Unit_Objects.h"
#include "util/Unit_Calc.h"
#include "util/Unit_Files.h"
#include "util/Unit_Timers.h"

#include <QAction>
#include <QBuffer>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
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

// A value text as one CSV field: quoted when it holds a separator, quote or line end.
QByteArray Csv_Field(const QString& in_Text) {
    QByteArray field = in_Text.toUtf8();
    if (field.contains(',') || field.contains('"') || field.contains('\n') || field.contains('\r'))
        field = '"' + field.replace('"', "\"\"") + '"';
    return field;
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

void TImage_DSP::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), Bitmap);
}

void TImage_DSP::resizeEvent(QResizeEvent* in_Event) {
    QWidget::resizeEvent(in_Event);
    const qreal ratio = devicePixelRatioF();
    Bitmap = QImage(size() * ratio, QImage::Format_RGB32);
    Bitmap.setDevicePixelRatio(ratio);
    // Drawn again at once: an inactive slot brings no sample that would do it.
    const int num = Box_Of_Image(this);
    if (num != 0)
        DSP_Draw(num);
    else
        Bitmap.fill(Background());
}

void DSP_Draw(int in_Num) {
    if (!Box_Valid(in_Num) || !DSP_Box[in_Num].Image) return;
    DSP_Box_Record& box = DSP_Box[in_Num];
    QImage& bitmap = box.Image->Bitmap;
    bitmap.fill(box.Image->Background());
    if (bitmap.isNull()) return;
    const QSizeF size = bitmap.deviceIndependentSize();
    const double px = size.width() / DSP_OSC_Max;
    const double sy = size.height() / std::max<std::uint32_t>(box.Max, 1);
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor::fromRgba(Colors_Box[Color_Font]), 2, Qt::SolidLine, Qt::RoundCap,
                        Qt::RoundJoin));
    // Sample 1 at the left edge, sample k at k * px. A sample whose value is not a finite
    // number breaks the line instead of drawing to infinity.
    std::array<QPointF, DSP_OSC_Max> run;
    int run_length = 0;
    auto flush = [&] {
        if (run_length > 1) painter.drawPolyline(run.data(), run_length);
        run_length = 0;
    };
    for (int k = 1; k <= box.Count; ++k) {
        if (std::isnan(box.Shown[k])) {
            flush();
            continue;
        }
        const double x = k == 1 ? 0.0 : k * px;
        run[static_cast<std::size_t>(run_length++)] = QPointF(x, size.height() - box.Data[k] * sy);
    }
    flush();
    painter.end();
    box.Image->update();
}

// ---------------------------------------------------------------- window

TForm_DSP::TForm_DSP(int in_Tag)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::WindowStaysOnTopHint),
      FTag(in_Tag) {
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
    addActions({picture, samples});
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

// ---------------------------------------------------------------- boxes

std::uint8_t DSP_Get_Num_by_Name(std::uint8_t in_Name) {
    for (int n = 1; n <= DSP_Data_Max; ++n)
        if (DSP_Box[n].Group && DSP_Box[n].Group->property("Tag").toInt() == in_Name)
            return static_cast<std::uint8_t>(n);
    return 0;
}

namespace {

// The frame a window of client size in_Size gets, with the frame of the shown graph windows
// or the main window (the window manager frames them alike).
QSize Frame_Size(const QSize& in_Size) {
    const QWidget* framed = Form_GEN;
    for (int n = 1; n <= DSP_Data_Max; ++n)
        if (DSP_Form[n] && DSP_Form[n]->isVisible()) framed = DSP_Form[n];
    if (!framed) return in_Size;
    return in_Size + (framed->frameGeometry().size() - framed->size());
}

// Where a new graph window's frame goes: beside an open graph (right, below, left, above),
// inside the work area and over no other graph; the first one is centred on the main window;
// with no free place left, a step down and right of the last one.
void DSP_Place(TForm_DSP* in_Form) {
    const QRect area = Work_Area();
    const QSize size = Frame_Size(in_Form->size());
    QList<QRect> taken;
    for (int n = 1; n <= DSP_Data_Max; ++n)
        if (DSP_Form[n] && DSP_Form[n] != in_Form && DSP_Form[n]->isVisible())
            taken << DSP_Form[n]->frameGeometry();
    if (taken.isEmpty()) {
        Form_Centre_On_GEN(in_Form);
        return;
    }
    auto free = [&](const QPoint& in_Pos) {
        const QRect place(in_Pos, size);
        if (!area.contains(place)) return false;
        return std::none_of(taken.cbegin(), taken.cend(),
                            [&](const QRect& in_Taken) { return in_Taken.intersects(place); });
    };
    for (const QRect& beside : taken)
        for (const QPoint pos :
             {QPoint(beside.right() + 1, beside.top()), QPoint(beside.left(), beside.bottom() + 1),
              QPoint(beside.left() - size.width(), beside.top()),
              QPoint(beside.left(), beside.top() - size.height())})
            if (free(pos)) {
                in_Form->move(pos);
                return;
            }
    // The step of a title bar, so that every title stays readable.
    const int step = std::max(24, size.height() - in_Form->height());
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
    box.Group = OBJ_Create<TGroupBox_Elided>(QStringLiteral("GroupBox_DSP"),
                                             scan.Data ? scan.Data->text() : QString());
    box.Group->setProperty("Tag", in_Tag);
    box.Image = OBJ_Create<TImage_DSP>(QStringLiteral("Image_DSP"));
    OBJ_Group_Layout(box.Group)->addWidget(box.Image);
    form->layout()->addWidget(box.Group);
    if (scan.Group) form->setWindowTitle(scan.Group->title());
    OBJ_Set_Stale(box.Group, OBJ_Stale(scan.Data)); // as its box shows it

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

    DSP_Place(form);
    if (in_Saved && (in_Saved->left() >= 0 || in_Saved->top() >= 0)) {
        QPoint pos = form->pos();
        if (in_Saved->left() >= 0) pos.setX(in_Saved->left());
        if (in_Saved->top() >= 0) pos.setY(in_Saved->top());
        // A screen gone since the last run: left where the placing put it.
        bool on_screen = false;
        for (QScreen* screen : QGuiApplication::screens())
            on_screen = on_screen || screen->availableGeometry().intersects(
                                         QRect(pos, Frame_Size(form->size())));
        if (on_screen) form->move(pos);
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
    } else {
        ++box.Count;
    }
    const std::uint32_t value = Calc_Bytes_Format(in_Cnt, in_A, in_B);
    box.Data[box.Count] = value;
    box.Text[box.Count] = text;
    const double shown = Shown_Value(text);
    box.Shown[box.Count] = shown;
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
    box.Group->setTitle(text + QStringLiteral(" [Min: ") + Min_Max_Text(box.MinD, is_int) +
                        QStringLiteral("]") + QStringLiteral(" [Max: ") +
                        Min_Max_Text(box.MaxD, is_int) + QStringLiteral("]"));
}

void DSP_Set_Stale(bool in_Stale) {
    for (int n = 1; n <= DSP_Data_Max; ++n)
        OBJ_Set_Stale(DSP_Box[n].Group, in_Stale);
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
    QByteArray csv = "Sample,Raw,Value\r\n";
    for (int k = 1; k <= box.Count; ++k)
        csv += QByteArray::number(k) + ',' + QByteArray::number(box.Data[k]) + ',' +
               Csv_Field(box.Text[k]) + "\r\n";
    return Save_Or_Say(in_Path, File_Save_All(in_Path, csv));
}
