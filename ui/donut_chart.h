#pragma once

// A donut of shares, drawn by the program itself: a title, the ring of slices clockwise from
// twelve o'clock in the order given, and a legend of the slices' labels beside it. A click on a
// slice reports which; the mouse resting on one shows its tip. Read out by the accessible name
// and description its owner sets.

#include <QWidget>
#include <vector>

namespace ui {

class DonutChart : public QWidget {
    Q_OBJECT
  public:
    struct Slice {
        QString label;  // in the legend
        double value = 0;
        QString tip;  // shown while the mouse rests on the slice
    };

    DonutChart(const QString& title, const QString& emptyNote, QWidget* parent);

    // Shows `slices`; those not above zero take no room.
    void setSlices(std::vector<Slice> slices);
    const std::vector<Slice>& slices() const { return slices_; }

    // Draws the chart into `area` of `p`, laid out for that size as the widget is for its own.
    void paint(QPainter& p, const QRectF& area) const;
    // The index of the slice under `at` (the widget's coordinates), or -1.
    int sliceAt(const QPointF& at) const;
    // The ring's outer bounds in the widget's coordinates.
    QRectF ringArea() const { return layout(QRectF(rect())).ring; }

  signals:
    void sliceClicked(int index);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;

  private:
    struct Layout {
        QRectF ring;    // the outer circle's bounds
        QRectF legend;  // the legend's column
    };
    Layout layout(const QRectF& area) const;
    double total() const;

    QString title_;
    QString emptyNote_;
    std::vector<Slice> slices_;
};

}  // namespace ui
