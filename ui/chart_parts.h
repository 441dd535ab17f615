#pragma once

// What the statistics page's two charts, the donut and the bars, draw alike: the white card
// they stand on, the title above, the legend's swatches and the colours of the slices. Each
// part is drawn through a painter into a rectangle, so the same code draws the chart on the
// screen and, scaled, on paper.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <functional>

class QEvent;
class QPainter;
class QPoint;
class QWidget;

namespace ui::charts {

// The title's, the legend's and the axes' faces. Their sizes are in the painter's units, so a
// painter scaled for the paper scales the texts with the shapes.
QFont titleFont();
QFont legendFont();
QFont axisFont();

// The colour of the `index`-th slice: ten well-told-apart colours, then round again.
QColor sliceColour(int index);

// Fills `area` white inside a thin grey frame and draws `title` centred at its top.
void drawCard(QPainter& p, const QRectF& area, const QString& title);
// What drawCard leaves of `area` below the title, for the chart itself.
QRectF cardRoom(const QRectF& area);

// One legend entry at `at` (its swatch's top left): a square of `colour` and `text` after it,
// elided to `width` in all. Returns the width it took.
double drawLegendEntry(QPainter& p, QPointF at, const QColor& colour, const QString& text,
                       double width);
// The width one legend entry of `text` takes.
double legendEntryWidth(const QString& text);
// The height of one legend line.
double legendLineHeight();

// A grey note centred in `area`, for a chart with nothing to show.
void drawEmptyNote(QPainter& p, const QRectF& area, const QString& text);

// A chart's tooltip: for a tooltip event, shows the tip of the part under the pointer
// (`tipAt` gives it, empty for none) or hides any. Returns whether `e` was a tooltip event.
bool showPartTip(QWidget* chart, QEvent* e, const std::function<QString(QPoint)>& tipAt);

}  // namespace ui::charts
