/*
 * Lays out and paints a grouped bar chart. layout derives the plot rectangle, the legend line and
 * the axis step from the card's room and the current groups. paint draws the card, grid, bars,
 * thinned labels and centred legend through any painter, and paintEvent simply hands it the
 * widget's rect. groupAt recomputes the same layout for the widget's rect and maps a point's x to
 * a column, which serves both the click signal and the tooltip. setGroups replaces the data and
 * schedules a repaint.
 */
#include "ui/bar_chart.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "ui/chart_parts.h"

namespace ui {
namespace {

// The value axis is cut into at most this many steps.
constexpr int kSteps = 5;
// The bars of a group take this share of its column.
constexpr double kGroupFill = 0.6;
constexpr double kLabelGap = 4;
constexpr double kLegendGap = 16;

// A round step (1, 2 or 5 times a power of ten) that cuts `top` into at most kSteps steps.
double roundStep(double top) {
    // Example: for a top of 1260, raw is 252 and power is 100. 252 fits under neither 100 nor 200,
    // so the step is 500. The tiny tolerance keeps a raw value that lands exactly on a round step
    // from being pushed up to the next one. top must be positive for log10, and axisStep only
    // calls this when the highest value is above zero.
    const double raw = top / kSteps;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (raw <= m * power * (1 + 1e-9)) return m * power;
    }
    return 10 * power;
}

// A figure of the value axis: whole yuan, or fen when the steps are below one yuan.
QString axisText(double v, double step) { return QString::number(v, 'f', step < 1 ? 2 : 0); }

}  // namespace

BarChart::BarChart(const QString& title, std::vector<Series> series, const QString& emptyNote,
                   QWidget* parent)
    : QWidget(parent), title_(title), series_(std::move(series)), emptyNote_(emptyNote) {
    // Qt skips clearing the background before each paint, because paint starts by drawing the card
    // over the area.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BarChart::setGroups(std::vector<Group> groups) {
    groups_ = std::move(groups);
    update();
}

double BarChart::axisStep() const {
    double highest = 0;
    for (const Group& g : groups_) {
        for (double v : g.values) highest = std::max(highest, v);
    }
    // With no groups, or no value above zero, the step falls back to 1.
    return highest > 0 ? roundStep(highest * 1.05) : 1;
}

double BarChart::axisTop() const {
    double highest = 0;
    for (const Group& g : groups_) {
        for (double v : g.values) highest = std::max(highest, v);
    }
    const double step = axisStep();
    // Example: a highest value of 1200 becomes 1260, and with a step of 500 that is ceil(2.52) = 3
    // steps, so the top is 1500. Subtracting 1e-9 stops a quotient like 3.0000000001 from rounding
    // up to 4. With nothing positive, the top is one step.
    return highest > 0 ? std::ceil(highest * 1.05 / step - 1e-9) * step : step;
}

BarChart::Layout BarChart::layout(const QRectF& area) const {
    const QRectF room = charts::cardRoom(area);
    const QFontMetricsF axis(charts::axisFont());
    Layout l;
    const double top = axisTop();
    l.step = axisStep();
    // Rounding recovers the whole number of steps from axisTop, at least one; for example 1500 /
    // 500 gives 3.
    l.ticks = std::max(1, static_cast<int>(std::lround(top / l.step)));
    // The top figure is the widest label the axis will draw, so its width, or at least that of
    // "0", fixes where the plot starts.
    const double labelWidth = std::max(axis.horizontalAdvance(axisText(top, l.step)),
                                       axis.horizontalAdvance(QStringLiteral("0")));
    const double legendHeight = charts::legendLineHeight();
    l.legend = QRectF(room.left(), room.bottom() - legendHeight, room.width(), legendHeight);
    const double left = room.left() + labelWidth + kLabelGap;
    // Half a label's height above the top line, so the top figure is not cut.
    const double plotTop = room.top() + axis.height() / 2;
    // Below the plot there is room for one line of group labels plus its gap, then half the legend
    // gap above the legend.
    const double plotBottom = l.legend.top() - kLegendGap / 2 - axis.height() - kLabelGap;
    // Both sizes are kept at least 1, so that in a tiny area the divisions by the plot's width and
    // height never meet zero or a negative size.
    l.plot = QRectF(left, plotTop, std::max(1.0, room.right() - left - 4),
                    std::max(1.0, plotBottom - plotTop));
    return l;
}

void BarChart::paint(QPainter& p, const QRectF& area) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    charts::drawCard(p, area, title_);
    const Layout l = layout(area);
    const QFontMetricsF axis(charts::axisFont());
    p.setFont(charts::axisFont());

    // The value axis: its figures at the left, a light line across for each step.
    const double top = l.step * l.ticks;
    // The line for k = 0 is the baseline and is drawn darker than the grid. Each line is labelled
    // with step × k, so the figures run evenly from zero up to the top.
    for (int k = 0; k <= l.ticks; ++k) {
        const double y = l.plot.bottom() - l.plot.height() * k / l.ticks;
        p.setPen(QPen(k == 0 ? QColor(150, 150, 150) : QColor(228, 228, 228), 1));
        p.drawLine(QPointF(l.plot.left(), y), QPointF(l.plot.right(), y));
        p.setPen(QColor(90, 90, 90));
        p.drawText(QRectF(area.left(), y - axis.height() / 2,
                          l.plot.left() - kLabelGap - area.left(), axis.height()),
                   Qt::AlignRight | Qt::AlignVCenter, axisText(l.step * k, l.step));
    }

    if (groups_.empty()) {
        charts::drawEmptyNote(p, l.plot, emptyNote_);
    } else {
        // The groups' labels: every n-th, so that neighbours keep a gap between them.
        const double column = l.plot.width() / static_cast<double>(groups_.size());
        double widest = 0;
        for (const Group& g : groups_) widest = std::max(widest, axis.horizontalAdvance(g.label));
        // Example: the widest label is 40 wide and a column is 16, so ceil(48 / 16) = 3 and only
        // every third group gets its label. The 8 keeps a gap between neighbours.
        const int every = std::max(1, static_cast<int>(std::ceil((widest + 8) / column)));
        // The bars share 60% of the column equally. With a column of 50 and two series, each bar
        // is 15 wide and 10 is left on either side.
        const double barWidth =
            column * kGroupFill / static_cast<double>(std::max<size_t>(1, series_.size()));
        for (size_t i = 0; i < groups_.size(); ++i) {
            const Group& g = groups_[i];
            const double x = l.plot.left() + column * static_cast<double>(i);
            double bx = x + column * (1 - kGroupFill) / 2;
            for (size_t s = 0; s < series_.size(); ++s) {
                // A group with fewer values than there are series draws zeros for the rest, and
                // negative values are clamped to zero, so no bar reaches below the baseline.
                const double v = s < g.values.size() ? std::max(0.0, g.values[s]) : 0.0;
                const double h = l.plot.height() * v / top;
                p.setPen(Qt::NoPen);
                p.setBrush(series_[s].colour);
                // A zero-height bar is skipped entirely, but bx still advances so the other series
                // keep their slots.
                if (h > 0) p.drawRect(QRectF(bx, l.plot.bottom() - h, barWidth, h));
                bx += barWidth;
            }
            if (i % static_cast<size_t>(every) == 0) {
                p.setPen(QColor(90, 90, 90));
                // The label box is centred under its column and is never narrower than the widest
                // label, so a label may overhang into a neighbour's column, which the thinning
                // leaves empty.
                const double w = std::max(column, widest + 8);
                p.drawText(
                    QRectF(x + column / 2 - w / 2, l.plot.bottom() + kLabelGap, w, axis.height()),
                    Qt::AlignHCenter | Qt::AlignTop, g.label);
            }
        }
    }

    // The legend, centred on its line.
    double width = 0;
    for (const Series& s : series_) width += charts::legendEntryWidth(s.name) + kLegendGap;
    // Drops the gap counted after the last entry, so the legend's measured width spans only its
    // entries and is centred on that.
    width -= kLegendGap;
    double x = l.legend.center().x() - width / 2;
    for (const Series& s : series_) {
        x += charts::drawLegendEntry(p, QPointF(x, l.legend.top()), s.colour, s.name,
                                     charts::legendEntryWidth(s.name)) +
             kLegendGap;
    }
    p.restore();
}

int BarChart::groupAt(const QPointF& at) const {
    if (groups_.empty()) return -1;
    const Layout l = layout(QRectF(rect()));
    if (!l.plot.contains(at)) return -1;
    const double column = l.plot.width() / static_cast<double>(groups_.size());
    // The contains check keeps x at or right of the plot's left edge. Truncation then picks the
    // column: with a plot 300 wide and 6 groups, x 120 past the left gives group 2. The bound
    // check covers a point on the right edge.
    const auto i = static_cast<size_t>((at.x() - l.plot.left()) / column);
    return i < groups_.size() ? static_cast<int>(i) : -1;
}

void BarChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()));
}

// Acts on the release of the left button over a group; a release outside every column emits
// nothing.
void BarChart::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        const int i = groupAt(e->position());
        if (i >= 0) emit groupClicked(i);
    }
    QWidget::mouseReleaseEvent(e);
}

bool BarChart::event(QEvent* e) {
    const auto tipAt = [this](QPoint at) {
        const int i = groupAt(at);
        return i >= 0 ? groups_[static_cast<size_t>(i)].tip : QString();
    };
    // showPartTip handles only tooltip events and returns false for the rest, which then go to
    // QWidget::event.
    return charts::showPartTip(this, e, tipAt) || QWidget::event(e);
}

}  // namespace ui
