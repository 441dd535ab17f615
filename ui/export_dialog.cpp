/*
 * Builds the file name and folder that the export suggests, and wraps a save dialog whose chosen
 * path always ends in .xlsx or .csv. The filter strings are compared as values, so the same
 * constants must be set as filters and checked in chosenPath.
 */
#include "ui/export_dialog.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace ui {

namespace {
const QString kCsvFilter = QStringLiteral("CSV 文件 (*.csv)");
const QString kXlsxFilter = QStringLiteral("Excel 工作簿 (*.xlsx)");

QString dayText(const ledger::Date& d) {
    return QStringLiteral("%1-%2-%3")
        .arg(d.year, 4, 10, QChar('0'))
        .arg(d.month, 2, 10, QChar('0'))
        .arg(d.day, 2, 10, QChar('0'));
}
}  // namespace

QString exportFileName(const ledger::Date& from, const ledger::Date& to) {
    QString range;
    const QDate first(from.year, from.month, from.day);
    // A range is a whole month only when it runs from day 1 to that month's last day in the same
    // year, giving "账目-YYYY-MM.xlsx". An invalid first date never counts as a whole month.
    const bool wholeMonth = first.isValid() && from.day == 1 && to.year == from.year &&
                            to.month == from.month && to.day == first.daysInMonth();
    if (wholeMonth) {
        range = QStringLiteral("%1-%2")
                    .arg(from.year, 4, 10, QChar('0'))
                    .arg(from.month, 2, 10, QChar('0'));
    } else if (from == to) {
        range = dayText(from);
    } else {
        range = dayText(from) + QStringLiteral("至") + dayText(to);
    }
    // The suggested name always ends in .xlsx, matching the filter the dialog preselects.
    return QStringLiteral("账目-%1.xlsx").arg(range);
}

QString exportFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents folder is used only when it exists as a folder; otherwise the home folder.
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

ExportFileDialog::ExportFileDialog(QWidget* parent, const QString& suggestedPath)
    : QFileDialog(parent, QStringLiteral("导出账目")) {
    setObjectName(QStringLiteral("导出文件"));
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilters({kXlsxFilter, kCsvFilter});
    selectNameFilter(kXlsxFilter);
    if (!suggestedPath.isEmpty()) {
        const QFileInfo suggested(suggestedPath);
        setDirectory(suggested.absolutePath());
        selectFile(suggested.fileName());
    }
}

QString ExportFileDialog::chosenPath() const {
    const QStringList files = selectedFiles();
    if (files.isEmpty() || files.front().isEmpty()) return {};
    QString path = files.front();
    const QString lower = path.toLower();
    // The extension check ignores case, so "a.XLSX" is kept as it is. A bare "账目" gets the
    // extension of the chosen filter: ".csv" under the CSV filter, ".xlsx" otherwise.
    if (!lower.endsWith(QLatin1String(".csv")) && !lower.endsWith(QLatin1String(".xlsx"))) {
        path +=
            selectedNameFilter() == kCsvFilter ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
    }
    return path;
}

}  // namespace ui
