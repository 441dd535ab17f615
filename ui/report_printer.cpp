/*
 * Lays a ReportDocument out on A4 pages and paints it: a title block, a table whose header repeats
 * on each page, the figures and the totals lines, with a page-count footer. reportOrientation
 * measures the columns' natural widths on a throwaway 300-dpi PDF writer and picks landscape only
 * when they do not fit portrait. measure turns a device into Metrics, layOut gives every item a
 * page and a y offset, and paintLaidOut draws that plan. reportPageCount runs the same layout
 * without painting, and writeReportPdf paints into memory before writing the bytes as a user file.
 */
#include "ui/report_printer.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

#include "exchange/exchange_files.h"

namespace ui {
namespace {

// The same margin on all four sides; the printable width and height that measure() reads are the
// page less these.
constexpr double kMarginMm = 12;
// Dots per inch of every PDF here, the probes that choose the orientation and count pages
// included, so their measurements agree with the PDF written.
constexpr int kPdfResolution = 300;
// A figure takes the page's width, but no more than this part of its height.
constexpr double kFigureHeightShare = 0.42;

// Sizes are in points, so the text's size on paper does not depend on the device's resolution.
QFont reportFont(double points, bool bold = false) {
    QFont f;
    // A CJK face first, so that every character of a text comes from one face. The PDF's text
    // layer names each glyph by the first character that maps to it: a face that draws the Kangxi
    // radicals (U+2F00) with the ideographs' glyphs (Noto CJK) would have 支 copied as ⽀, so a
    // face without them comes first.
    f.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                   QStringLiteral("Noto Serif CJK SC"), QStringLiteral("sans-serif")});
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// A4 with 12 mm margins on every side, in the orientation asked.
QPageLayout a4(QPageLayout::Orientation orientation) {
    return QPageLayout(QPageSize(QPageSize::A4), orientation,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                       QPageLayout::Millimeter);
}

// Everything the layout measures, in the units of one device.
struct Metrics {
    QFont title = reportFont(15, true);
    QFont subtitle = reportFont(9.5);
    QFont cell = reportFont(8.5);
    QFont strong = reportFont(8.5, true);
    QFont footer = reportFont(8);
    double width = 0;  // the printable area
    double height = 0;
    double pad = 0;  // either side of a cell's text
    double rowHeight = 0;
    double footerHeight = 0;
    // Fonts are measured against this device, so every width and height comes in its units; the
    // Metrics must not outlive it.
    const QPaintDevice* device = nullptr;

    QFontMetricsF fm(const QFont& f) const { return QFontMetricsF(f, device); }
};

Metrics measure(const QPaintDevice& device) {
    Metrics m;
    m.device = &device;
    m.width = device.width();
    m.height = device.height();
    // Device units per millimetre: at 300 dpi that is 300 / 25.4 ≈ 11.8, so the 1.2 mm padding is
    // about 14 units.
    const double mm = device.logicalDpiX() / 25.4;
    m.pad = 1.2 * mm;
    // Rows get 45% more than the cell font's line spacing, and the footer band 2.2 lines of the
    // footer font.
    m.rowHeight = m.fm(m.cell).lineSpacing() * 1.45;
    m.footerHeight = m.fm(m.footer).lineSpacing() * 2.2;
    return m;
}

// The columns' natural widths: the widest text of each, header included, with its padding.
std::vector<double> naturalWidths(const ReportDocument& doc, const Metrics& m) {
    // One width per header text; cells past the header's count are ignored, and a short row widens
    // only the columns it has.
    std::vector<double> widths(static_cast<size_t>(doc.header.size()), 0);
    const QFontMetricsF cell = m.fm(m.cell);
    const QFontMetricsF strong = m.fm(m.strong);
    auto widen = [&](const QStringList& texts, const QFontMetricsF& fm) {
        for (int c = 0; c < texts.size() && c < static_cast<int>(widths.size()); ++c) {
            widths[static_cast<size_t>(c)] = std::max(widths[static_cast<size_t>(c)],
                                                      fm.horizontalAdvance(texts[c]) + 2 * m.pad);
        }
    };
    widen(doc.header, strong);
    for (const QStringList& row : doc.rows) widen(row, cell);
    return widths;
}

// What goes where on one page, in the order it is drawn.
struct Placed {
    enum class What { Title, Header, Row, Figure, Total } what;
    int index = 0;  // the row, figure or total
    double y = 0;
    double height = 0;
};

struct Layout {
    std::vector<double> columns;  // widths that fit the page
    std::vector<std::vector<Placed>> pages;
};

Layout layOut(const ReportDocument& doc, const Metrics& m) {
    Layout layout;
    layout.columns = naturalWidths(doc, m);
    double sum = 0;
    for (double w : layout.columns) sum += w;
    // Example: on a 2000-unit width, natural widths summing to 2500 are each scaled by 0.8;
    // summing to 1600 over 4 columns, each gains 100.
    if (sum > m.width && sum > 0) {
        // Too wide even across the page: every column gives up the same share; texts are elided.
        for (double& w : layout.columns) w *= m.width / sum;
    } else if (sum > 0 && !layout.columns.empty()) {
        // The rest of the width goes to the columns in equal parts, so the table spans the page.
        const double share = (m.width - sum) / static_cast<double>(layout.columns.size());
        for (double& w : layout.columns) w += share;
    }
    // Items must end above the footer band, which is kept free on every page.
    const double bottom = m.height - m.footerHeight;
    const double titleHeight =
        m.fm(m.title).lineSpacing() * 1.4 + m.fm(m.subtitle).lineSpacing() * 1.8;
    // A document without header texts has no table, and its rows are not laid out.
    const bool hasTable = !doc.header.isEmpty();
    layout.pages.emplace_back();
    double y = 0;
    // A new page starts at its top; the title is placed only on the first page.
    auto newPage = [&] {
        layout.pages.emplace_back();
        y = 0;
    };
    auto put = [&](Placed::What what, int index, double height) {
        layout.pages.back().push_back({what, index, y, height});
        y += height;
    };
    put(Placed::What::Title, 0, titleHeight);
    if (hasTable) {
        put(Placed::What::Header, 0, m.rowHeight);
        for (int r = 0; r < static_cast<int>(doc.rows.size()); ++r) {
            // A row that would reach into the footer band starts a new page, which first repeats
            // the header.
            if (y + m.rowHeight > bottom) {
                newPage();
                put(Placed::What::Header, 0, m.rowHeight);
            }
            put(Placed::What::Row, r, m.rowHeight);
        }
        // A gap of 0.6 row heights follows the table, and each figure too.
        y += m.rowHeight * 0.6;
    }
    for (int f = 0; f < static_cast<int>(doc.figures.size()); ++f) {
        const ReportFigure& figure = doc.figures[static_cast<size_t>(f)];
        const double captionHeight = m.fm(m.strong).lineSpacing() * 1.5;
        // Width over aspect, capped at 42% of the page height, plus a caption line; the aspect is
        // floored at 0.2 so a zero aspect does not divide by zero. Example: width 2000 and aspect
        // 2 give 1000 units, kept when the cap is larger.
        const double height =
            std::min(m.width / std::max(figure.aspect, 0.2), m.height * kFigureHeightShare) +
            captionHeight;
        // A figure that does not fit below the current y moves whole to a new page; it is not
        // split.
        if (y + height > bottom) newPage();
        put(Placed::What::Figure, f, height);
        y += m.rowHeight * 0.6;
    }
    const double totalHeight = m.fm(m.strong).lineSpacing() * 1.5;
    // Each totals line is its own item and may start a new page by itself.
    for (int t = 0; t < doc.totals.size(); ++t) {
        if (y + totalHeight > bottom) newPage();
        put(Placed::What::Total, t, totalHeight);
    }
    return layout;
}

void drawRow(QPainter& p, const ReportDocument& doc, const Layout& layout, const Metrics& m,
             const QStringList& texts, double y, bool header, bool strong) {
    // Headers and strong rows use the bold cell font.
    const QFont& font = header || strong ? m.strong : m.cell;
    p.setFont(font);
    const QFontMetricsF fm = m.fm(font);
    if (header) p.fillRect(QRectF(0, y, m.width, m.rowHeight), QColor(225, 232, 242));
    double x = 0;
    for (size_t c = 0; c < layout.columns.size(); ++c) {
        const double w = layout.columns[c];
        // Missing cells draw as empty; cells past the layout's columns are not drawn.
        const QString text =
            c < static_cast<size_t>(texts.size()) ? texts[static_cast<int>(c)] : QString();
        const bool right = c < doc.rightAligned.size() && doc.rightAligned[c];
        const QRectF box(x + m.pad, y, std::max(0.0, w - 2 * m.pad), m.rowHeight);
        p.drawText(box, (right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                   fm.elidedText(text, Qt::ElideRight, box.width()));
        x += w;
    }
    // Pen width 0 is Qt's cosmetic pen, one device pixel wide; the pen goes back to black for the
    // next text.
    p.setPen(QPen(QColor(190, 190, 190), 0));
    p.drawLine(QPointF(0, y + m.rowHeight), QPointF(m.width, y + m.rowHeight));
    p.setPen(Qt::black);
}

int paintLaidOut(const ReportDocument& doc, QPagedPaintDevice& device, const Layout& layout,
                 const Metrics& m) {
    QPainter p;
    // A device the painter cannot open gives zero pages, which writeReportPdf treats as a failure.
    if (!p.begin(&device)) return 0;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int count = static_cast<int>(layout.pages.size());
    for (int page = 0; page < count; ++page) {
        // The device starts on its first page; a new one is asked only between pages.
        if (page > 0) device.newPage();
        for (const Placed& item : layout.pages[static_cast<size_t>(page)]) {
            switch (item.what) {
                case Placed::What::Title: {
                    p.setFont(m.title);
                    // This line height matches the 1.4 line spacings layOut reserved for the
                    // title; the subtitle takes the rest of the item.
                    const double titleLine = m.fm(m.title).lineSpacing() * 1.4;
                    p.drawText(QRectF(0, item.y, m.width, titleLine),
                               Qt::AlignHCenter | Qt::AlignVCenter, doc.title);
                    p.setFont(m.subtitle);
                    p.drawText(QRectF(0, item.y + titleLine, m.width, item.height - titleLine),
                               Qt::AlignHCenter | Qt::AlignTop, doc.subtitle);
                    break;
                }
                case Placed::What::Header:
                    drawRow(p, doc, layout, m, doc.header, item.y, true, false);
                    break;
                case Placed::What::Row: {
                    // strongRows is searched for every row, by the row's index in doc.rows.
                    const bool strong = std::find(doc.strongRows.begin(), doc.strongRows.end(),
                                                  item.index) != doc.strongRows.end();
                    drawRow(p, doc, layout, m, doc.rows[static_cast<size_t>(item.index)], item.y,
                            false, strong);
                    break;
                }
                case Placed::What::Figure: {
                    const ReportFigure& figure = doc.figures[static_cast<size_t>(item.index)];
                    const double captionHeight = m.fm(m.strong).lineSpacing() * 1.5;
                    p.setFont(m.strong);
                    p.drawText(QRectF(0, item.y, m.width, captionHeight),
                               Qt::AlignLeft | Qt::AlignVCenter, figure.caption);
                    const double h = item.height - captionHeight;
                    // The drawing is no wider than the page and centred across it, below the
                    // caption.
                    const double w = std::min(m.width, h * figure.aspect);
                    if (figure.draw) {
                        // save and restore keep a drawing's pen, font or transform changes from
                        // reaching the items after it.
                        p.save();
                        figure.draw(p, QRectF((m.width - w) / 2, item.y + captionHeight, w, h));
                        p.restore();
                    }
                    break;
                }
                case Placed::What::Total:
                    p.setFont(m.strong);
                    p.drawText(QRectF(0, item.y, m.width, item.height),
                               Qt::AlignLeft | Qt::AlignVCenter, doc.totals[item.index]);
                    break;
            }
        }
        p.setFont(m.footer);
        // The footer sits in the band kept free at each page's bottom, numbered from 1 out of the
        // layout's page count.
        p.drawText(QRectF(0, m.height - m.footerHeight, m.width, m.footerHeight),
                   Qt::AlignHCenter | Qt::AlignBottom,
                   QStringLiteral("第 %1 页 / 共 %2 页").arg(page + 1).arg(count));
    }
    // Zero also when ending the painter fails, so an output that did not finish reads as no pages.
    return p.end() ? count : 0;
}

}  // namespace

QPageLayout::Orientation reportOrientation(const ReportDocument& doc) {
    // The probe writes only into a memory buffer; its page size and resolution are all that is
    // used.
    QBuffer scratch;
    scratch.open(QIODevice::WriteOnly);
    QPdfWriter probe(&scratch);
    probe.setResolution(kPdfResolution);
    probe.setPageLayout(a4(QPageLayout::Portrait));
    const Metrics m = measure(probe);
    double sum = 0;
    for (double w : naturalWidths(doc, m)) sum += w;
    // Natural widths equal to the portrait width still fit; only wider tables turn the page.
    return sum <= m.width ? QPageLayout::Portrait : QPageLayout::Landscape;
}

int paintReport(const ReportDocument& doc, QPagedPaintDevice& device) {
    // The orientation is set before measuring, since the printable width that layOut fits the
    // columns to depends on it.
    device.setPageLayout(a4(reportOrientation(doc)));
    const Metrics m = measure(device);
    return paintLaidOut(doc, device, layOut(doc, m), m);
}

int reportPageCount(const ReportDocument& doc) {
    QBuffer scratch;
    scratch.open(QIODevice::WriteOnly);
    QPdfWriter probe(&scratch);
    probe.setResolution(kPdfResolution);
    // The same orientation and layout as paintReport at the PDF resolution, with nothing drawn.
    probe.setPageLayout(a4(reportOrientation(doc)));
    return static_cast<int>(layOut(doc, measure(probe)).pages.size());
}

bool writeReportPdf(const ReportDocument& doc, const std::string& path, store::FileAccess& files,
                    int& pages, QString& error) {
    pages = 0;
    QByteArray bytes;
    {
        // The writer and buffer live only in this block, so both are gone before bytes is checked
        // and written.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setResolution(kPdfResolution);
        pdf.setTitle(doc.title);
        pdf.setCreator(QStringLiteral("Tamvelo"));
        pages = paintReport(doc, pdf);
    }
    if (pages == 0 || bytes.isEmpty()) {
        error = QStringLiteral("无法生成 PDF");
        return false;
    }
    std::string why;
    // The whole PDF is written through the given file access in one call; its failure text becomes
    // the error.
    if (!exchange::writeUserFile(path, bytes.toStdString(), why, files)) {
        error = QString::fromStdString(why);
        return false;
    }
    return true;
}

QString ledgerName(const std::string& folder) {
    QString path = QString::fromStdString(folder);
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

}  // namespace ui
