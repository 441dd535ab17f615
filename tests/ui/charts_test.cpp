#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/ui/qt_app.h"
#include "ui/bar_chart.h"
#include "ui/donut_chart.h"

namespace ui {
namespace {

// The value axis ends a twentieth above the highest bar, rounded up to a step of 1, 2 or 5
// times a power of ten, so the top figure is a round one and the highest bar never touches it.
TEST(BarChartAxis, EndsOnARoundStepAboveTheHighestBar) {
    const struct {
        std::vector<double> values;
        double top;
    } kCases[] = {
        {{7160, 1570.8}, 8000},  // 7518 in steps of 2000
        {{8100}, 10000},         // 8505 in steps of 2000
        {{100}, 150},            // 105 in steps of 50
        {{1000}, 1500},          // not 1000: the highest bar keeps a gap above it
        {{0.5}, 0.6},            // below one yuan, in steps of 0.2
        {{0, 0}, 1},             // nothing: an axis from 0 to 1
        {{}, 1},
    };
    qtApp();
    BarChart chart(QStringLiteral("每月收支"), {{QStringLiteral("收入"), Qt::green}}, QString(),
                   nullptr);
    for (const auto& c : kCases) {
        chart.setGroups({{QStringLiteral("2024-03"), c.values, QString()}});
        EXPECT_NEAR(chart.axisTop(), c.top, 1e-9) << (c.values.empty() ? -1 : c.values[0]);
    }
}

// The donut's slices are found clockwise from twelve o'clock in the order given; slices of
// nothing take no room; the hole and the corners belong to no slice.
TEST(DonutChartSlices, AreFoundClockwiseFromTwelve) {
    qtApp();
    DonutChart donut(QStringLiteral("开支构成"), QString(), nullptr);
    donut.resize(414, 256);
    donut.setSlices({{QStringLiteral("a"), 1, {}},
                     {QStringLiteral("empty"), 0, {}},
                     {QStringLiteral("b"), 2, {}},
                     {QStringLiteral("c"), 1, {}}});
    const QRectF ring = donut.ringArea();
    ASSERT_GT(ring.width(), 100);
    const double r = ring.width() * (1 + 0.45) / 4;  // halfway through the ring
    auto at = [&](double degrees) {
        const double a = degrees * std::numbers::pi / 180;
        return QPointF(ring.center().x() + r * std::sin(a), ring.center().y() - r * std::cos(a));
    };
    // a: 0-90 degrees, b: 90-270, c: 270-360.
    EXPECT_EQ(donut.sliceAt(at(45)), 0);
    EXPECT_EQ(donut.sliceAt(at(100)), 2);
    EXPECT_EQ(donut.sliceAt(at(260)), 2);
    EXPECT_EQ(donut.sliceAt(at(300)), 3);
    EXPECT_EQ(donut.sliceAt(at(359.5)), 3);
    EXPECT_EQ(donut.sliceAt(ring.center()), -1);
    EXPECT_EQ(donut.sliceAt(QPointF(1, 1)), -1);
    donut.setSlices({});
    EXPECT_EQ(donut.sliceAt(at(45)), -1);
}

}  // namespace
}  // namespace ui
