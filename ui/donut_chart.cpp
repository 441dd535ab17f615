/*
 * Draws a ring of shares with a legend beside it, and maps points in the widget back to slices for
 * clicks and tooltips. Painting and hit-testing both start from layout(), which splits the card's
 * room into a ring square and a legend column, and from total(), which counts only positive
 * values. Slices are laid clockwise from twelve o'clock in vector order, so paint and sliceAt walk
 * the same cumulative angles. Negative and zero slices take no arc and no legend line, but keep
 * their index for colour and signals.
 */
#include "ui/donut_chart.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "ui/chart_parts.h"

namespace ui {
namespace {

// The hole's share of the ring's diameter.
constexpr double kHole = 0.45;
// The ring fills this much of the smaller side of its room.
constexpr double kRingFill = 0.86;
// The legend takes at most this share of the chart's width.
constexpr double kLegendShare = 0.45;
// Space between the ring's room and the legend column.
constexpr double kLegendGap = 12;

// The angle of `at` around `centre` in degrees clockwise from twelve o'clock, in [0, 360).
double clockAngle(const QPointF& centre, const QPointF& at) {
    // The x difference goes first and the y difference is flipped because screen y grows downward:
    // a point straight above the centre gives 0 and a point to its right gives 90.
    const double a = std::atan2(at.x() - centre.x(), centre.y() - at.y()) * 180 / std::numbers::pi;
    return a < 0 ? a + 360 : a;
}

}  // namespace

DonutChart::DonutChart(const QString& title, const QString& emptyNote, QWidget* parent)
    : QWidget(parent), title_(title), emptyNote_(emptyNote) {
    // Qt does not erase the widget before each paint event.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DonutChart::setSlices(std::vector<Slice> slices) {
    slices_ = std::move(slices);
    // Schedules a repaint; the layout is recomputed on every paint, so nothing else needs
    // resetting.
    update();
}

double DonutChart::total() const {
    double sum = 0;
    // Negative values count as zero, so they neither shrink the whole nor take a share.
    for (const Slice& s : slices_) sum += std::max(0.0, s.value);
    return sum;
}

DonutChart::Layout DonutChart::layout(const QRectF& area) const {
    const QRectF room = charts::cardRoom(area);
    double legendWidth = 0;
    for (const Slice& s : slices_) {
        legendWidth = std::max(legendWidth, charts::legendEntryWidth(s.label));
    }
    // The legend is as wide as its widest label, capped so the ring keeps room. For a 400×200
    // room, a 250-wide label is capped at 180, leaving a pie room 208 wide and a ring 172 across
    // (0.86 × 200).
    legendWidth = std::min(legendWidth, room.width() * kLegendShare);
    const QRectF pieRoom(room.left(), room.top(), room.width() - legendWidth - kLegendGap,
                         room.height());
    // The clamp keeps the diameter at zero rather than negative when the legend and gap take more
    // than the room's width.
    const double d = std::max(0.0, std::min(pieRoom.width(), pieRoom.height()) * kRingFill);
    Layout l;
    l.ring = QRectF(pieRoom.center().x() - d / 2, pieRoom.center().y() - d / 2, d, d);
    l.legend = QRectF(pieRoom.right() + kLegendGap, room.top(), legendWidth, room.height());
    return l;
}

void DonutChart::paint(QPainter& p, const QRectF& area) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    charts::drawCard(p, area, title_);
    const double sum = total();
    // With nothing positive there is no ring to draw, and the empty note fills the card instead.
    if (sum <= 0) {
        charts::drawEmptyNote(p, charts::cardRoom(area), emptyNote_);
        p.restore();
        return;
    }
    const Layout l = layout(area);
    const double hole = l.ring.width() * kHole;
    const QRectF inner(l.ring.center().x() - hole / 2, l.ring.center().y() - hole / 2, hole, hole);
    // QPainter's angles run counter-clockwise from three o'clock; the slices run clockwise from
    // twelve.
    double at = 0;
    p.setPen(QPen(Qt::white, 1.5));
    for (size_t i = 0; i < slices_.size(); ++i) {
        const double value = std::max(0.0, slices_[i].value);
        if (value <= 0) continue;
        const double span = value / sum * 360;
        QPainterPath path;
        // Each slice is the outer arc run clockwise (negative span), then the inner arc run back.
        // For a first slice of a quarter, the outer arc goes from 90° to 0° (twelve to three
        // o'clock) and the inner arc from 0° back to 90°.
        path.arcMoveTo(l.ring, 90 - at);
        path.arcTo(l.ring, 90 - at, -span);
        path.arcTo(inner, 90 - at - span, span);
        path.closeSubpath();
        // The colour is keyed to the slice's index in the full vector, so the legend below, keyed
        // the same way, matches even when earlier slices are skipped.
        p.setBrush(charts::sliceColour(static_cast<int>(i)));
        p.drawPath(path);
        at += span;
    }

    // The legend, centred down its column; what does not fit is summed up in its last line.
    const double line = charts::legendLineHeight();
    // At least one line is always used, even when the column is shorter than a line.
    const int fits = std::max(1, static_cast<int>(l.legend.height() / line));
    std::vector<size_t> shown;
    for (size_t i = 0; i < slices_.size(); ++i) {
        if (slices_[i].value > 0) shown.push_back(i);
    }
    const bool cut = static_cast<int>(shown.size()) > fits;
    const int lines = cut ? fits : static_cast<int>(shown.size());
    double y = l.legend.center().y() - lines * line / 2;
    for (int k = 0; k < lines; ++k) {
        if (cut && k == lines - 1) {
            charts::drawEmptyNote(
                p, QRectF(l.legend.left(), y, l.legend.width(), line),
                QStringLiteral("……另 %1 项").arg(static_cast<int>(shown.size()) - k));
            break;
        }
        const size_t i = shown[static_cast<size_t>(k)];
        charts::drawLegendEntry(p, QPointF(l.legend.left(), y),
                                charts::sliceColour(static_cast<int>(i)), slices_[i].label,
                                l.legend.width());
        y += line;
    }
    p.restore();
}

int DonutChart::sliceAt(const QPointF& point) const {
    const double sum = total();
    if (sum <= 0) return -1;
    // Hit-testing lays out for the widget's own rect, so it matches what paintEvent draws, not a
    // paint into another area.
    const Layout l = layout(QRectF(rect()));
    const QPointF c = l.ring.center();
    const double r = std::hypot(point.x() - c.x(), point.y() - c.y());
    // Points in the hole or outside the ring hit nothing.
    if (r > l.ring.width() / 2 || r < l.ring.width() * kHole / 2) return -1;
    const double angle = clockAngle(c, point);
    double at = 0;
    int last = -1;
    for (size_t i = 0; i < slices_.size(); ++i) {
        const double value = std::max(0.0, slices_[i].value);
        if (value <= 0) continue;
        last = static_cast<int>(i);
        at += value / sum * 360;
        // The first slice whose cumulative end passes the angle is the one under the point.
        if (angle < at) return last;
    }
    return last;  // the rounding's last sliver before twelve o'clock
}

void DonutChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, QRectF(rect()));
}

void DonutChart::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        const int i = sliceAt(e->position());
        if (i >= 0) emit sliceClicked(i);
    }
    // The release is passed on whether or not a slice was hit.
    QWidget::mouseReleaseEvent(e);
}

bool DonutChart::event(QEvent* e) {
    const auto tipAt = [this](QPoint at) {
        const int i = sliceAt(at);
        return i >= 0 ? slices_[static_cast<size_t>(i)].tip : QString();
    };
    // When showPartTip does not take the event, it goes on to QWidget's own handling.
    return charts::showPartTip(this, e, tipAt) || QWidget::event(e);
}

}  // namespace ui
