#pragma once
// Graph windows: the last hundred values of one live slot as a line over a value scale and
// a time scale, with the slot's value and the smallest and largest displayed values in the
// frame's caption.

#include "app/Kv_SET.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QStaticText>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <utility>

class TGroupBox_Elided;

constexpr int DSP_Data_Max = DSP_Box_Max;
constexpr int DSP_OSC_Max = 100;
// The client size of a graph window before it is sized, and the smallest it may become.
constexpr int DSP_Form_Min_Width = 152;
constexpr int DSP_Form_Min_Height = 110;

// Where the last drawing put the samples: the plot area inside the scales, the value range
// it spans from bottom to top, and the time span that ends at its right edge.
struct DSP_Plot_Record {
    QRectF Area;
    double Low = 0;
    double High = 1;
    qint64 Right_Time = 0; // ms since the epoch on the clock of the run
    qint64 Span = 1000;    // ms
};

// The scales as last drawn: grid lines, texts at their places, plot area and colours. A
// redraw that gives the same copies them instead of drawing them again.
struct DSP_Scales_Layout {
    QRectF Area;
    QList<double> Rows;                           // the value grid lines' heights
    QList<double> Columns;                        // the time grid lines' places
    QList<std::pair<QPointF, QStaticText>> Texts; // at their top left corners
    QRgb Ink = 0;
    QRgb Background = 0;
    bool operator==(const DSP_Scales_Layout&) const = default;
};

// What a redraw shows over the scales: the line and the newest value's mark and tag.
struct DSP_Plot_Shapes {
    std::array<QLineF, DSP_OSC_Max> Segments{};
    int Segment_Count = 0;
    bool Marked = false; // the newest sample has a value to mark
    QPointF Mark;
    QRectF Tag;
    QString Tag_Text;
    double Tag_Width = 0;
};

// An axis's tick texts, laid out in the scales' font, and their widths, as last measured: the
// same ticks come again with nearly every redraw, and writing, measuring and shaping them
// cost more than the rest of the layout.
struct DSP_Axis_Labels {
    QList<double> Ticks;
    char Format = 'f';
    int Precision = 0;
    QFont Font;
    QList<QStaticText> Texts;
    QList<double> Widths;
};

// The drawing surface. A redraw lays the graph out and keeps its scales as a picture at the
// screen's pixel density; a paint copies that picture onto the window and draws the line and
// the newest value over it. The mouse over it reads the nearest sample.
class TImage_DSP : public QWidget {
public:
    TImage_DSP();
    DSP_Plot_Record Plot;
    DSP_Plot_Shapes Shapes;
    QImage Scales; // null while the plot has no room: the background alone is painted
    DSP_Scales_Layout Scales_Drawn;
    DSP_Axis_Labels Value_Labels;
    DSP_Axis_Labels Time_Labels;
    // The sample under the mouse (0: none) and its value and age, as shown over the graph.
    int Hover = 0;
    QString Hover_Text;
    // The style's colours: the line, the marks and the texts, over the background.
    QColor Ink() const { return palette().color(foregroundRole()); }
    QColor Background() const { return palette().color(backgroundRole()); }
    // Reads the sample nearest to in_X (logical pixels); below 0 reads none.
    void Hover_At(double in_X);
    // Reads again where the mouse is, after the samples moved under it.
    void Hover_Again() { Hover_At(FHover_X); }
    // A text's width in in_Font. Kept: the newest values' texts come again and again, and
    // measuring one means shaping it.
    double Text_Width(const QFont& in_Font, const QString& in_Text);

protected:
    void paintEvent(QPaintEvent* in_Event) override;
    void resizeEvent(QResizeEvent* in_Event) override;
    void changeEvent(QEvent* in_Event) override;
    void mouseMoveEvent(QMouseEvent* in_Event) override;
    void leaveEvent(QEvent* in_Event) override;

private:
    double FHover_X = -1;
    QFont FWidths_Font;
    QHash<QString, double> FWidths;
};

struct DSP_Box_Record {
    // The frame; null while the box is free. Its "Tag" property is the live slot 1..8.
    TGroupBox_Elided* Group = nullptr;
    TImage_DSP* Image = nullptr;
    std::uint8_t Count = 0;
    // Raw samples, oldest first (1-based), and beside each the value text shown with it,
    // that text's number (NaN when it is none: such a sample is not drawn), its time (ms
    // since the epoch on the clock of the run) and whether the values stopped before it
    // (the line breaks there).
    std::array<std::uint32_t, DSP_OSC_Max + 1> Data{};
    std::array<QString, DSP_OSC_Max + 1> Text{};
    std::array<double, DSP_OSC_Max + 1> Shown{};
    std::array<qint64, DSP_OSC_Max + 1> Time{};
    std::array<bool, DSP_OSC_Max + 1> Gap{};
    // The values stopped following the device: the next sample starts a new line.
    bool Gap_Next = false;
    // The value scale spans the samples' range; off, it also takes in zero.
    bool Scale_To_Data = true;
    float MinD = 65535;
    float MaxD = 0;
    std::uint32_t Max = 10;
    // The slot's command the samples were read with: another one starts the graph afresh.
    std::uint8_t Cmd_Idx = 0;
    std::uint32_t Cmd_Code = 0;
};

extern std::array<DSP_Box_Record, DSP_Data_Max + 1> DSP_Box;
// Frees every graph window and forgets the boxes; UI_Reset_Records calls it.
void Kv_DSP_Reset();

class TForm_DSP : public QWidget {
    Q_OBJECT

public:
    // in_Tag: the box number 1..8.
    explicit TForm_DSP(int in_Tag);
    int Tag() const { return FTag; }

protected:
    void closeEvent(QCloseEvent* in_Event) override;
    void moveEvent(QMoveEvent* in_Event) override;
    void showEvent(QShowEvent* in_Event) override;

private:
    void Keep_Inside_Once_Framed();
    void Ask_File(const QString& in_Caption, const QString& in_Filter,
                  bool (*in_Save)(int, const QString&));
    int FTag;
    bool FFramed = false; // its frame known and kept in the work area
    int FFrame_Looks = 0; // times looked for the frame before it came
};

extern std::array<TForm_DSP*, DSP_Data_Max + 1> DSP_Form;
extern int DSP_Num;

void DSP_Create(std::uint8_t in_Tag);
void DSP_Set_Data(std::uint8_t in_Cnt, std::uint8_t in_A, std::uint8_t in_B);
// Every graph dimmed while its values no longer follow the device, or shown plain again.
void DSP_Set_Stale(bool in_Stale);
std::uint8_t DSP_Get_Num_by_Name(std::uint8_t in_Name);
void DSP_Clear();
void DSP_Destroy();
// Timed event 6: releases the box its close queued.
void DSP_Destroy_Box(int in_Num);
// Lays out box in_Num's scales and samples, and has its graph painted again.
void DSP_Draw(int in_Num);
// Where sample in_K of box in_Num lies in the last drawing, in logical pixels.
QPointF DSP_Sample_Point(int in_Num, int in_K);

// The graph windows the settings file keeps at exit: every shown one, by box.
std::array<std::optional<Settings_DSP_Box>, DSP_Box_Max + 1> DSP_Settings_Data();
// Reopens the graphs the settings file keeps, in box order, at their places when given.
void DSP_Reopen(const std::array<std::optional<Settings_DSP_Box>, DSP_Box_Max + 1>& in_Boxes);

// The graph's frame as a PNG picture; false when it cannot be written.
bool DSP_Save_Picture(int in_Num, const QString& in_Path);
// The samples as CSV: a header, then sample number, raw value, displayed value and time.
bool DSP_Save_Samples(int in_Num, const QString& in_Path);
