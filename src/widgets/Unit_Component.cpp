#include "widgets/Unit_Component.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <algorithm>
#include <cmath>

namespace {

// Font sizes are pixel sizes here, the same unit as the widths and heights they fit.
QFont Font_At(const QFont& in_Font, double in_Size) {
    QFont font = in_Font;
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(in_Size))));
    return font;
}

// The text unwrapped: its own line breaks count, an empty text is one line high.
QSizeF Single_Line_Size(const QFont& in_Font, double in_Size, const QString& in_Text) {
    QFontMetricsF metrics(Font_At(in_Font, in_Size));
    const QSizeF box = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft, in_Text).size();
    return {box.width(), std::max(box.height(), metrics.height())};
}

double Height_At(const QFont& in_Font, double in_Size, double in_Width, const QString& in_Text) {
    const QSizeF line = Single_Line_Size(in_Font, in_Size, in_Text);
    if (line.width() <= in_Width) return line.height();
    QFontMetricsF metrics(Font_At(in_Font, in_Size));
    return metrics
        .boundingRect(QRectF(0, 0, in_Width, 1e6), Qt::TextWordWrap | Qt::AlignHCenter, in_Text)
        .height();
}

int Fit_One_Line(const QFont& in_Font, int in_Size, double in_Width, double in_Height,
                 const QString& in_Text) {
    int size = std::clamp(in_Size, Font_Size_Min, Font_Size_Max);
    auto fits_below = [&](int s) {
        const QSizeF line = Single_Line_Size(in_Font, s, in_Text);
        return line.height() < in_Height && line.width() < in_Width;
    };
    auto too_big = [&](int s) {
        const QSizeF line = Single_Line_Size(in_Font, s, in_Text);
        return line.height() > in_Height || line.width() > in_Width;
    };
    while (size < Font_Size_Max && fits_below(size))
        ++size;
    while (size > Font_Size_Min && too_big(size))
        --size;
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
    return Fit_One_Line(in_Label->font(),
                        static_cast<int>(std::lround(Font_Size(in_Label->font()))),
                        in_Label->width(), in_Label->height(), in_Label->text());
}

double GetFontSizeByTextWidthHeight(double in_Width, double in_Height, const QString& in_Text) {
    return Fit_One_Line(QFont(), 5, in_Width - 2, in_Height - 2, in_Text);
}
