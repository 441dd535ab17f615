/*
 * Turns a page's ReportDocument into a print preview or a PDF file. makePrintButtons moves the
 * page's PrintSource into one shared copy held by both button handlers and the Ctrl+P shortcut, so
 * it lives as long as any of them. Each press asks the source for a fresh document and, only when
 * one comes back, hands it to printReport or exportReportPdf. placeAtPageFoot only positions the
 * buttons that makePrintButtons returns.
 */
#include "ui/print_actions.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <memory>

namespace ui {

void printReport(QWidget* parent, const ReportDocument& doc) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // The orientation is set before the preview exists, so the first paintRequested already lays
    // the pages out upright or across.
    printer.setPageOrientation(reportOrientation(doc));
    printer.setDocName(doc.title);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setObjectName(QStringLiteral("打印预览"));
    preview.setWindowTitle(QStringLiteral("打印预览 - %1").arg(doc.title));
    preview.setAccessibleName(QStringLiteral("打印预览"));
    // The preview asks for the pages whenever it redraws and again when the user prints, so
    // paintReport may run more than once on the same doc. Capturing doc by reference holds because
    // exec() returns before this function does.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&doc](QPrinter* p) { paintReport(doc, *p); });
    preview.exec();
}

void exportReportPdf(QWidget* parent, const ReportDocument& doc, store::FileAccess& files,
                     const QString& suggestedName, const Tell& tell) {
    QFileDialog dialog(parent, QStringLiteral("导出 PDF"));
    dialog.setObjectName(QStringLiteral("导出PDF文件"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("PDF 文件 (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (!suggestedName.isEmpty()) dialog.selectFile(suggestedName);
    // A cancelled dialog, or one accepted with no file chosen, ends here without telling anything.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().front();
    if (path.isEmpty()) return;
    int pages = 0;
    QString error;
    // The page count and the error text come back through out-parameters. The failure message
    // names only the file, not its folder.
    if (!writeReportPdf(doc, path.toStdString(), files, pages, error)) {
        tell(QStringLiteral("PDF 未能写入 %1：%2\n原有的文件保持原样。")
                 .arg(QFileInfo(path).fileName(), error),
             true);
        return;
    }
    tell(QStringLiteral("已导出 PDF：%1（共 %2 页）").arg(QFileInfo(path).fileName()).arg(pages),
         false);
}

PrintButtons makePrintButtons(QWidget* parent, QWidget* scope, PrintSource source) {
    // One shared copy serves the two buttons and the shortcut.
    auto shared = std::make_shared<PrintSource>(std::move(source));
    PrintButtons b;
    b.print = new QPushButton(QStringLiteral("打印..."), parent);
    b.print->setObjectName(QStringLiteral("按钮_打印"));
    b.print->setAccessibleName(QStringLiteral("打印"));
    b.print->setToolTip(QStringLiteral("打印预览并打印 (Ctrl+P)"));
    b.pdf = new QPushButton(QStringLiteral("导出 PDF..."), parent);
    b.pdf->setObjectName(QStringLiteral("按钮_导出PDF"));
    b.pdf->setAccessibleName(QStringLiteral("导出 PDF"));
    b.pdf->setToolTip(QStringLiteral("把所显示的内容导出为 PDF 文件"));
    auto print = [parent, shared] {
        if (const auto doc = shared->document()) printReport(parent, *doc);
    };
    // With parent as the context object, the handlers are disconnected once parent is destroyed.
    QObject::connect(b.print, &QPushButton::clicked, parent, print);
    QObject::connect(b.pdf, &QPushButton::clicked, parent, [parent, shared] {
        if (const auto doc = shared->document()) {
            exportReportPdf(parent, *doc, shared->files(), shared->suggestedName, shared->tell);
        }
    });
    auto* key = new QShortcut(QKeySequence::Print, scope);
    // Ctrl+P acts only while focus is inside scope, so each page's own shortcut does not answer on
    // another page.
    key->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(key, &QShortcut::activated, parent, print);
    return b;
}

void placeAtPageFoot(const PrintButtons& buttons) {
    // The pages' lists end at 496; the page has room for one row of buttons below them.
    buttons.print->setGeometry(682, 498, 72, 22);
    // Print spans x 682–753, leaving a 4 px gap before the PDF button at 758.
    buttons.pdf->setGeometry(758, 498, 82, 22);
}

}  // namespace ui
