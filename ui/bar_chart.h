#pragma once

// Bars in groups, drawn by the program itself: a title, a value axis from zero with round
// steps and its grid, one group of bars side by side per label along the bottom (the labels
// thinned out when they would run into each other), and the legend of the series under it. A
// click on a group reports which; the mouse resting on one shows its tip. Read out by the
// accessible name and description its owner sets.

#include <QColor>
#include <QWidget>
#include <vector>

namespace ui {

class BarChart : public QWidget {
    Q_OBJECT
  public:
    struct Series {
        QString name;
        QColor colour;
    };
    struct Group {
        QString label;               // under the group
        std::vector<double> values;  // one for each series, in their order
        QString tip;                 // shown while the mouse rests on the group
    };

    BarChart(const QString& title, std::vector<Series> series, const QString& emptyNote,
             QWidget* parent);

    void setGroups(std::vector<Group> groups);
    const std::vector<Group>& groups() const { return groups_; }
    // The top of the value axis: the highest value and a twentieth more, up to a round step.
    double axisTop() const;

    // Draws the chart into `area` of `p`, laid out for that size as the widget is for its own.
    void paint(QPainter& p, const QRectF& area) const;
    // The index of the group whose column holds `at` (the widget's coordinates), or -1.
    int groupAt(const QPointF& at) const;
    // The room inside the axes in the widget's coordinates; the groups share its width equally.
    QRectF plotArea() const { return layout(QRectF(rect())).plot; }

  signals:
    void groupClicked(int index);

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    bool event(QEvent* e) override;

  private:
    struct Layout {
        QRectF plot;    // inside the axes
        QRectF legend;  // the legend's line
        double step = 1;
        int ticks = 1;  // steps from zero to the top
    };
    Layout layout(const QRectF& area) const;
    double axisStep() const;

    QString title_;
    std::vector<Series> series_;
    QString emptyNote_;
    std::vector<Group> groups_;
};

}  // namespace ui
