#include "ui/report_documents.h"

#include <QAbstractItemModel>
#include <QFont>

#include "ui/list_models.h"

namespace ui {

namespace {

// The report's last rows: its separator, then the day counts with the totals and averages.
constexpr int kSummaryRows = 3;
constexpr int kReportColumns = 7;

}  // namespace

void takeTable(const QAbstractItemModel& model, ReportDocument& doc, int columns) {
    const int count = columns < 0 ? model.columnCount() : std::min(columns, model.columnCount());
    doc.header.clear();
    doc.rightAligned.clear();
    for (int c = 0; c < count; ++c) {
        doc.header << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().trimmed();
        // Aligned as the cells are; as the header is when there are none.
        const QVariant align = model.rowCount() > 0
                                   ? model.data(model.index(0, c), Qt::TextAlignmentRole)
                                   : model.headerData(c, Qt::Horizontal, Qt::TextAlignmentRole);
        doc.rightAligned.push_back(align.isValid() &&
                                   (align.value<Qt::Alignment>() & Qt::AlignRight) != 0);
    }
    doc.rows.clear();
    doc.rows.reserve(static_cast<size_t>(model.rowCount()));
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < count; ++c) {
            cells << model.data(model.index(r, c), Qt::DisplayRole).toString().trimmed();
        }
        doc.rows.push_back(std::move(cells));
        if (model.data(model.index(r, 0), Qt::FontRole).value<QFont>().bold()) {
            doc.strongRows.push_back(r);
        }
    }
}

QString rangeText(const QDate& start, const QDate& end) {
    auto day = [](const QDate& d, const QString& open) {
        return d.isValid()
                   ? QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day())
                   : open;
    };
    return QStringLiteral("%1 至 %2")
        .arg(day(start, QStringLiteral("最早")), day(end, QStringLiteral("最晚")));
}

ReportDocument queryReportDocument(ledger::ReportList& list, const QDate& start, const QDate& end,
                                   const QString& category, const QString& ledger) {
    ReportDocument doc;
    doc.title = QStringLiteral("收支查询报表");
    doc.subtitle =
        QStringLiteral("%1　类别：%2　账本：%3").arg(rangeText(start, end), category, ledger);
    ReportListModel model(list, nullptr);
    takeTable(model, doc, kReportColumns);
    // A run report ends with its separator and the three summary rows; they are the totals.
    if (doc.rows.size() > kSummaryRows) {
        const size_t first = doc.rows.size() - kSummaryRows;
        for (size_t r = first; r < doc.rows.size(); ++r) {
            // Label and figure side by side: "查询总天数 365天", "查询总收入：100.00元".
            const QStringList& cells = doc.rows[r];
            QStringList parts;
            for (int c = 1; c + 1 < cells.size(); c += 2) {
                const QString gap =
                    cells[c].endsWith(QStringLiteral("：")) ? QString() : QStringLiteral(" ");
                parts << cells[c] + gap + cells[c + 1];
            }
            doc.totals << parts.join(QStringLiteral("　　"));
        }
        doc.rows.resize(first - 1);  // the separator row goes too
    }
    return doc;
}

}  // namespace ui
