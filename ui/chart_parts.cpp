/*
 * Holds the drawing pieces the charts share: fonts, a repeating palette, the card with its title,
 * the room left under it, legend entries and the empty-chart note. Every function that paints
 * saves and restores the painter, so the caller's pen, brush and font survive each call. cardRoom
 * works from the same padding and title font as drawCard, so a chart's separately computed layout
 * matches the card already drawn. showPartTip lets a chart's event handler pass tooltip events
 * here.
 */
#include "ui/chart_parts.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QWidget>
#include <algorithm>
#include <iterator>

#include "ui/controls.h"

namespace ui::charts {
namespace {

constexpr double kCardPadding = 6;
constexpr double kSwatch = 10;
constexpr double kSwatchGap = 5;

}  // namespace

QFont titleFont() { return pixelFont(QString(), 13); }
QFont legendFont() { return pixelFont(QString(), 11); }
QFont axisFont() { return pixelFont(QString(), 10); }

QColor sliceColour(int index) {
    static const QColor kColours[] = {QColor(0x20, 0x9f, 0xdf), QColor(0x99, 0xca, 0x53),
                                      QColor(0xf6, 0xa6, 0x25), QColor(0x6d, 0x5f, 0xd5),
                                      QColor(0xbf, 0x59, 0x3e), QColor(0x2b, 0xb3, 0xa6),
                                      QColor(0xe0, 0x5d, 0x8b), QColor(0x4a, 0x6f, 0xb1),
                                      QColor(0xd9, 0xc1, 0x3b), QColor(0x8c, 0x8c, 0x8c)};
    constexpr int n = static_cast<int>(std::size(kColours));
    // The double modulo keeps negative indices in range: with ten colours, -1 gives (-1 + 10) % 10
    // = 9, the last colour, and 12 gives 2.
    return kColours[((index % n) + n) % n];
}

namespace {

QRectF titleArea(const QRectF& area) {
    return QRectF(area.left(), area.top() + kCardPadding, area.width(),
                  QFontMetricsF(titleFont()).height());
}

}  // namespace

void drawCard(QPainter& p, const QRectF& area, const QString& title) {
    p.save();
    p.setPen(QPen(QColor(205, 205, 205), 1));
    p.setBrush(Qt::white);
    // Moving the outline half a pixel inward centres the 1-wide pen on whole pixels inside area
    // instead of straddling its edge.
    p.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setFont(titleFont());
    p.setPen(QColor(60, 60, 60));
    p.drawText(titleArea(area), Qt::AlignCenter, title);
    p.restore();
}

QRectF cardRoom(const QRectF& area) {
    // The room starts one padding below the title line, which itself sits one padding below the
    // top. Both sizes are clamped at zero for areas too small to hold them.
    const double top = titleArea(area).bottom() + kCardPadding;
    return QRectF(area.left() + kCardPadding, top, std::max(0.0, area.width() - 2 * kCardPadding),
                  std::max(0.0, area.bottom() - kCardPadding - top));
}

// Adds 5 to the text height as spacing under each legend line.
double legendLineHeight() { return QFontMetricsF(legendFont()).height() + 5; }

double legendEntryWidth(const QString& text) {
    return kSwatch + kSwatchGap + QFontMetricsF(legendFont()).horizontalAdvance(text) + 1;
}

double drawLegendEntry(QPainter& p, QPointF at, const QColor& colour, const QString& text,
                       double width) {
    const QFontMetricsF fm(legendFont());
    // The text gets whatever the swatch and its gap leave of width, and is elided to fit.
    const double textWidth = std::max(0.0, width - kSwatch - kSwatchGap);
    const QString shown = fm.elidedText(text, Qt::ElideRight, textWidth);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    const double line = fm.height();
    // Centres the square vertically on the text line.
    p.drawRect(QRectF(at.x(), at.y() + (line - kSwatch) / 2, kSwatch, kSwatch));
    p.setFont(legendFont());
    p.setPen(QColor(50, 50, 50));
    p.drawText(QRectF(at.x() + kSwatch + kSwatchGap, at.y(), textWidth + 1, line),
               Qt::AlignLeft | Qt::AlignVCenter, shown);
    p.restore();
    // Returns the swatch, the gap and the width of the shown text after eliding, so callers can
    // place the next entry after it.
    return kSwatch + kSwatchGap + fm.horizontalAdvance(shown);
}

void drawEmptyNote(QPainter& p, const QRectF& area, const QString& text) {
    p.save();
    p.setFont(legendFont());
    p.setPen(QColor(140, 140, 140));
    p.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, text);
    p.restore();
}

bool showPartTip(QWidget* chart, QEvent* e, const std::function<QString(QPoint)>& tipAt) {
    // Any other event returns false, so the caller goes on to its own handling.
    if (e->type() != QEvent::ToolTip) return false;
    auto* help = static_cast<QHelpEvent*>(e);
    const QString tip = tipAt(help->pos());
    if (!tip.isEmpty()) {
        QToolTip::showText(help->globalPos(), tip, chart);
    } else {
        QToolTip::hideText();
        // Over no part the tip is hidden and the event ignored. true is still returned, so callers
        // that chain with || do not pass the event on.
        e->ignore();
    }
    return true;
}

}  // namespace ui::charts
