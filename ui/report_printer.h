#pragma once

// A printed report, and the one place that lays it out on pages: the preview's printer, the PDF
// of 导出 PDF... and the command line's --report all draw a ReportDocument through paintReport.
//
// Definition: a report document is a title line, a line naming the range and the ledger's folder,
// one table whose header is repeated at the top of every page it runs over, figures (the page's
// charts, drawn into the page's painter at the device's resolution), and totals lines at the end.
// Every page ends with "第 n 页 / 共 m 页".

#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QRectF;

namespace store {
class FileAccess;
}

namespace ui {

struct ReportFigure {
    QString caption;
    // Width over height of the figure as it is drawn.
    double aspect = 1.6;
    // Draws the figure into `target` (device units) of `painter`; a chart draws itself scaled into
    // it.
    std::function<void(QPainter& painter, const QRectF& target)> draw;
};

struct ReportDocument {
    QString title;
    QString subtitle;
    QStringList header;
    std::vector<bool> rightAligned;  // by column; missing ones are left-aligned
    std::vector<QStringList> rows;
    // Rows drawn in bold (a total or a net row inside the table).
    std::vector<int> strongRows;
    std::vector<ReportFigure> figures;  // after the table
    QStringList totals;                 // last, in bold
};

// Portrait when the table's columns fit an A4 page upright at the report's font, else landscape.
QPageLayout::Orientation reportOrientation(const ReportDocument& doc);

// Lays `doc` out on `device` from its current page on, A4 with margins of 12 mm, in the orientation
// reportOrientation gives; returns the number of pages drawn (0 when the device cannot be painted).
int paintReport(const ReportDocument& doc, QPagedPaintDevice& device);

// The number of pages paintReport draws for `doc`.
int reportPageCount(const ReportDocument& doc);

// Writes `doc` as a PDF file at `path` (in the file system's encoding) through `files`: made in
// memory, written under a temporary name beside it, flushed to the disk and renamed into place, so
// `path` is either as it was or the whole report. On failure returns false with `error` saying why
// (a full disk, a folder that cannot be written), and nothing new is left at `path`. `pages`
// receives the page count.
bool writeReportPdf(const ReportDocument& doc, const std::string& path, store::FileAccess& files,
                    int& pages, QString& error);

// The folder's own name, as the report's second line names the ledger.
QString ledgerName(const std::string& folder);

}  // namespace ui
