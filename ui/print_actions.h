#pragma once

// 打印... (Ctrl+P) and 导出 PDF... of the pages that print: the query page, the statistics page
// and the search window. Each page builds its ReportDocument from what it shows; these show it in
// a print preview or write it as a PDF file, laid out by report_printer.

#include <QString>
#include <functional>
#include <optional>

#include "ui/exchange_actions.h"
#include "ui/report_printer.h"

class QPushButton;
class QWidget;

namespace store {
class FileAccess;
}

namespace ui {

// Shows `doc` in the print preview (QPrintPreviewDialog, object name 打印预览), from which the
// user prints it; A4, upright or across as the table's columns need.
void printReport(QWidget* parent, const ReportDocument& doc);

// Asks for a PDF file (a save dialog, object name 导出PDF文件, starting at `suggestedName`) and
// writes `doc` there through `files`; tells the file's name and page count once it is whole on the
// disk, or why it could not be written (the file is then as it was). Nothing when cancelled.
void exportReportPdf(QWidget* parent, const ReportDocument& doc, store::FileAccess& files,
                     const QString& suggestedName, const Tell& tell);

// What a page hands the two actions: its document as it stands (nothing when there is nothing to
// print, after telling why), the file access, and how to tell the outcome.
struct PrintSource {
    std::function<std::optional<ReportDocument>()> document;
    std::function<store::FileAccess&()> files;
    QString suggestedName;
    Tell tell;
};

// Makes 打印... and 导出 PDF... (object names 按钮_打印 and 按钮_导出PDF, with accessible names)
// on `parent` and binds them, and Ctrl+P anywhere in `scope`, to `source`.
struct PrintButtons {
    QPushButton* print = nullptr;
    QPushButton* pdf = nullptr;
};
PrintButtons makePrintButtons(QWidget* parent, QWidget* scope, PrintSource source);
// Puts the two buttons at the foot of a page of the main window, right-aligned under its list.
void placeAtPageFoot(const PrintButtons& buttons);

}  // namespace ui
