#pragma once
// Every control of the program is built here, so that each gets its object name (tests
// find it with findChild) and the common look the same way. The run-time widgets get
// the same frame, colours and text settings; alignment docks a new widget in its
// parent's vertical layout.

#include "app/Kv_LNG.h"
#include "ui/widgets/Unit_Keys.h"

#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QRawFont>
#include <QString>
#include <QStyleOptionProgressBar>
#include <array>
#include <concepts>
#include <optional>
#include <utility>

class QFrame;
class QListWidget;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

// A control of a window under its name, made with the control's own constructor arguments.
template <class T, class... Args> T* OBJ_Create(const QString& in_Name, Args&&... in_Args) {
    auto* control = new T(std::forward<Args>(in_Args)...);
    control->setObjectName(in_Name);
    return control;
}
// The same, where the first argument is the control's text: shown in the chosen language.
template <class T, std::convertible_to<QString> Text, class... Args>
T* OBJ_Create(const QString& in_Name, Text&& in_Text, Args&&... in_Args) {
    auto* control = new T(LNG_Window_Text(in_Name, QString(std::forward<Text>(in_Text))),
                          std::forward<Args>(in_Args)...);
    control->setObjectName(in_Name);
    return control;
}

// The advances of the ASCII characters in one font, each measured once: summed, a text's
// width without shaping it, kerning aside.
class TChar_Advances {
public:
    // in_Text's advance in in_Font; none when it has a character beyond ASCII.
    std::optional<qreal> Sum(const QFont& in_Font, QStringView in_Text);
    // One ASCII character's advance in in_Font.
    qreal Advance(const QFont& in_Font, QChar in_Char);
    // Whether nothing kerns among a number's characters in in_Font: then a digit put for
    // another of the same advance moves no other character.
    bool Numbers_Unkerned(const QFont& in_Font);
    // Whether in_Text has only a number's characters: digits, signs, points and spaces.
    static bool Numeral(QStringView in_Text);

private:
    void Measure_In(const QFont& in_Font);

    std::optional<QFont> FFont;         // what the members below were measured in
    std::array<qreal, 128> FAdvances{}; // below 0: not measured yet
    std::optional<bool> FNumbers_Unkerned;
};

// Draws a number whose characters sit at their summed advances (nothing kerns among them)
// without laying it out or shaping it. In a font the paint engine keeps glyphs of, as one
// glyph run. In a larger one, whose glyphs the engine outlines and fills at every paint
// (most of a value's paint on a large window), from pictures of each character drawn once
// at each quarter-pixel offset it comes at.
class TNumber_Painter {
public:
    // Whether in_Font's glyphs are drawn as outlines at in_Ratio device pixels a pixel.
    static bool Outlined(const QFont& in_Font, qreal in_Ratio);
    // in_Text, a number, on the baseline from in_Origin in in_Ink; of pictures, those reaching
    // into in_Dirty. The painter scales by a whole number and moves by whole device pixels,
    // if at all. False, drawing nothing, where the font lacks one of the characters.
    bool Draw(QPainter& in_Painter, const QFont& in_Font, const QColor& in_Ink, QPointF in_Origin,
              QStringView in_Text, TChar_Advances& in_Advances, const QRect& in_Dirty);

private:
    QFont FFont; // what FRaw_Font was taken from
    QRawFont FRaw_Font;
};

// A group box whose title is elided to its width, clear of in_Title_Inset pixels at either
// side, so that a long title never widens the box or its column.
class TGroupBox_Elided : public QGroupBox {
public:
    explicit TGroupBox_Elided(const QString& in_Title, int in_Title_Inset = 8)
        : QGroupBox(in_Title), FTitle_Inset(in_Title_Inset) {}
    QSize minimumSizeHint() const override;
    // A title that changes with every sample, shown in place of title(): a new one repaints
    // only the title's band and never lays the window out, where setTitle does both.
    void Set_Caption(const QString& in_Caption);
    // The title shown: the caption once one is set, else title().
    QString Caption() const { return FCaption.value_or(title()); }
    // The title as painted.
    QString Shown_Title() const;

protected:
    void paintEvent(QPaintEvent* in_Event) override;

private:
    int FTitle_Inset;
    std::optional<QString> FCaption;
    mutable TChar_Advances FAdvances;
};

// Whether in_Widget may paint what lies beneath it itself: a style sheet fills the panel
// around it, or the widget itself, with one opaque colour.
bool OBJ_Plain_Beneath(const QWidget* in_Widget);
// Paints what lies beneath in_Widget: the panel's colour, then the widget's own background.
void OBJ_Paint_Plain_Beneath(const QWidget* in_Widget, QPainter& in_Painter);

// A control that changes with every answer (a value, an activity bar). Where what lies
// beneath it is plain, it paints that itself and counts as opaque, so that a change repaints
// the control alone and not every box and panel beneath it.
template <class T> class TPlain_Backed : public T {
public:
    using T::T;

protected:
    bool event(QEvent* in_Event) override {
        const bool result = T::event(in_Event);
        switch (in_Event->type()) {
        case QEvent::Polish:
        case QEvent::StyleChange:
        case QEvent::PaletteChange:
        case QEvent::ParentChange:
        case QEvent::Move:
        case QEvent::Resize:
            this->setAttribute(Qt::WA_OpaquePaintEvent, OBJ_Plain_Beneath(this));
            break;
        default:
            break;
        }
        return result;
    }
    void paintEvent(QPaintEvent* in_Event) override {
        if (this->testAttribute(Qt::WA_OpaquePaintEvent)) {
            QPainter painter(this);
            OBJ_Paint_Plain_Beneath(this, painter);
        }
        T::paintEvent(in_Event);
    }
};

// An activity bar, which blinks between a few values at every exchange. Where it paints what
// lies beneath it, each value's look is painted once and kept while its size, style and
// state stay.
class TActivity_Bar final : public TPlain_Backed<QProgressBar> {
public:
    using TPlain_Backed<QProgressBar>::TPlain_Backed;
    // Empty while not shown: formatting it took a third of each blink's paint.
    QString text() const override {
        return isTextVisible() ? TPlain_Backed<QProgressBar>::text() : QString();
    }

protected:
    bool event(QEvent* in_Event) override;
    void paintEvent(QPaintEvent* in_Event) override;

private:
    QHash<int, QPixmap> FLooks;            // by value
    QStyleOptionProgressBar FLooks_Option; // what they were painted for, the value aside
    qreal FLooks_Ratio = 0;
};

// A value shown as it comes with each answer.
class TValue_Label final : public TPlain_Backed<QLabel> {
public:
    using TPlain_Backed<QLabel>::TPlain_Backed;
    // setText repaints the whole label; this repaints the span the old and the new text cover,
    // or only the digits that changed where the others keep their places.
    void Set_Value(const QString& in_Text);

protected:
    void paintEvent(QPaintEvent* in_Event) override;

private:
    // The columns in_Text's characters in_From .. in_To - 1 cover, with their glyphs' overhang;
    // the whole text's when in_To is below 0.
    QRect Text_Span(const QString& in_Text, qsizetype in_From = 0, qsizetype in_To = -1);
    // Where the text now differs from in_Before.
    QRect Changed_Span(const QString& in_Before);

    // Draws a number as the style would, without shaping it; false where it is left to the
    // style.
    bool Draw_Number(QPainter& in_Painter, const QRect& in_Area, const QRect& in_Dirty);

    // Measuring the text itself shapes it, which costs as much as painting it.
    TChar_Advances FAdvances;
    TNumber_Painter FNumber;
};

// Keeps in_Value over in_Box's contents less in_Margins, out of any layout: a label in one
// has the window laid out again at every new text, though the box decides its size.
void OBJ_Keep_In_Box(QWidget* in_Value, QWidget* in_Box, const QMargins& in_Margins);

// A text-only button that takes the width its layout gives it.
QToolButton* OBJ_Create_Button(const QString& in_Name, const QString& in_Text,
                               bool in_Checkable = false);
QLabel* OBJ_Create_Centred_Label(const QString& in_Name, const QString& in_Text = {});
// A label beside or above in_Input, tied to it (its buddy): a screen reader names the input by it.
QLabel* OBJ_Create_Label_For(const QString& in_Name, const QString& in_Text, QWidget* in_Input);

// Space above a group box's contents: the box already keeps its title clear.
constexpr int OBJ_Group_Margin_Top = 4;
// The vertical layout of a group box's contents, with the windows' common margins.
QVBoxLayout* OBJ_Group_Layout(QWidget* in_Group);

enum class TAlign { None, Top, Client, Bottom, Right };

// Inner space of the run-time frame on every side, its 2-pixel stroke included.
constexpr int OBJ_FormRect_Padding = 4;
constexpr int OBJ_FormRect_Stroke = 2;

QFrame* OBJ_Create_FormRect(const QString& in_Name, TAlign in_Align);
QFrame* OBJ_Create_Panel(const QString& in_Name, QWidget* in_Parent, TAlign in_Align);
QToolButton* OBJ_Create_SpeedButtonExit(const QString& in_Name, QWidget* in_Parent,
                                        TAlign in_Align);
QLabel* OBJ_Create_Label(const QString& in_Name, QWidget* in_Parent, TAlign in_Align);
QScrollArea* OBJ_Create_VertScrollBox(const QString& in_Name, QWidget* in_Parent, TAlign in_Align);
QListWidget* OBJ_Create_ListBox(const QString& in_Name, QWidget* in_Parent, TAlign in_Align);

// Docks in_Widget in in_Parent's layout by in_Align: a vertical one, or a horizontal one when
// the first widget docks at the right; in a scroll box the widget becomes its contents.
void OBJ_Set_Align(QWidget* in_Parent, QWidget* in_Widget, TAlign in_Align);

// A window of the program: its object name, caption and client size, the keys every
// window answers (Unit_Keys), and whenever it is shown its inputs named (OBJ_Name_Inputs)
// and the window fitted to its screen (OBJ_Fit_Work_Area).
void OBJ_Setup_Form(QWidget* in_Form, const QString& in_Name, const QString& in_Caption,
                    int in_Width, int in_Height, TForm_Esc in_Esc = TForm_Esc::Closes);

// The name a screen reader gives a control that shows no text of its own (a bar, a memo): a
// window text under the control's name.
void OBJ_Set_Name(QWidget* in_Control, const QString& in_English);
// Names in_Window's inputs for screen readers from the texts the window shows: a label tied
// to an input (its buddy), else the input's own text or set name, else its group's title.
// Inputs that would share a name are told apart by their groups ("Scanning, Time, sec").
// Names Qt takes from the shown texts itself are left to it, so that they follow the texts.
void OBJ_Name_Inputs(QWidget* in_Window);

// Shows a window, above the others of the program also when it is shown already: a window
// opened from another comes up over it.
void OBJ_Show_Form(QWidget* in_Form);

// The whole content of a window whose design can be larger than a screen: in_Page fills the
// window while there is room and scrolls where there is not (scroll box "VertScrollBox_Page").
void OBJ_Create_Form_Scroll(QWidget* in_Form, QWidget* in_Page);
// The frame the window system draws round a window; before it has one, the frame of another
// shown window of the program, as it gets one like it, else the style's.
QMargins OBJ_Form_Frame(const QWidget* in_Form);
// A window, frame and all, within the work area of the screen it is on: no larger than the
// work area (nor smaller than its minimum) and moved inside it, unless maximised. A scrolled
// window's minimum is its page's, as far as the work area holds it.
void OBJ_Fit_Work_Area(QWidget* in_Form);

// A bar's value, shown at the next paint: QProgressBar::setValue paints the window at once,
// which the link's activity bars would do several times an exchange.
void OBJ_Set_Bar_Value(QProgressBar* in_Bar, int in_Value);

// Values that no longer follow the device are dimmed, not cleared: the last ones stay
// readable, and nobody takes them for current.
constexpr double OBJ_Stale_Opacity = 0.35;
void OBJ_Set_Stale(QWidget* in_Widget, bool in_Stale);
// A control whose value the user changed and has not sent yet: shown in italics, and its
// tooltip says so.
void OBJ_Set_Unsent(QWidget* in_Widget, bool in_Unsent);
bool OBJ_Unsent(const QWidget* in_Widget);
bool OBJ_Stale(const QWidget* in_Widget);
// A live box whose slot holds no command: the style dims it by its "empty" property.
void OBJ_Set_Empty(QWidget* in_Widget, bool in_Empty);
bool OBJ_Empty(const QWidget* in_Widget);
