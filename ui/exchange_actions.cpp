#include "ui/exchange_actions.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "exchange/import_flow.h"
#include "ledger/settings/categories.h"
#include "ledger/settings/category_rules.h"
#include "ui/category_rules_window.h"
#include "ui/export_dialog.h"
#include "ui/import_dialog.h"
#include "ui/import_progress.h"

namespace ui {

namespace {

QString u(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

void exportEntries(QWidget* parent, ledger::Session& session, const exchange::ExportFilter& filter,
                   const ExchangeHooks& hooks, const Tell& tell) {
    QString path;
    const QString suggested =
        filter.from && filter.to
            ? QDir(exportFolder()).filePath(exportFileName(*filter.from, *filter.to))
            : QDir(exportFolder()).filePath(QStringLiteral("账目.xlsx"));
    if (hooks.chooseExportFile) {
        path = hooks.chooseExportFile(parent, suggested);
    } else {
        ExportFileDialog dialog(parent, suggested);
        if (dialog.exec() == QDialog::Accepted) path = dialog.chosenPath();
    }
    if (path.isEmpty()) return;
    // The entries in memory, in date order already, written through the session's file access.
    const auto result = exchange::exportToFile(session.entrySource(), filter, path.toStdString(),
                                               exchange::CsvEncoding::Utf8, session.files());
    if (!result.ok) {
        tell(QStringLiteral("导出失败：%1").arg(u(result.error)), true);
        return;
    }
    tell(QStringLiteral("已导出 %1 条到 %2").arg(result.count).arg(QFileInfo(path).fileName()),
         false);
}

void importBill(QWidget* parent, ledger::Session& session, const ExchangeHooks& hooks,
                const Tell& tell, const std::function<void()>& added) {
    const QString path = hooks.chooseImportFile
                             ? hooks.chooseImportFile(parent)
                             : QFileDialog::getOpenFileName(
                                   parent, QStringLiteral("导入账单"), QString(),
                                   QStringLiteral("账单 (*.xlsx *.csv *.txt);;所有文件 (*)"));
    if (path.isEmpty()) return;
    const std::string name = QFileInfo(path).fileName().toStdString();
    exchange::PreparedImport prepared;
    std::string error;
    // The file is read on a thread of its own; the plan against the ledger is made here, on the
    // window's, where the session lives.
    switch (readBillInBackground(parent, session.files(), path.toStdString(), name, prepared.parsed,
                                 error)) {
        case BillReading::Read:
            break;
        case BillReading::Cancelled:
            return;
        case BillReading::Failed:
            tell(u(error), true);
            return;
    }
    if (!exchange::planBill(session, prepared, error)) {
        tell(u(error), true);
        return;
    }
    ImportPreviewDialog preview(u(name), prepared.plan, prepared.categories, parent);
    // A rule made in the preview is kept at once, whatever becomes of the import.
    preview.setRuleSaver([&session](const ledger::CategoryRule& rule) {
        return ledger::putCategoryRule(session.files(), session.settingsPath(), rule);
    });
    const bool confirmed =
        hooks.confirmImport ? hooks.confirmImport(preview) : preview.exec() == QDialog::Accepted;
    if (!confirmed) return;
    // The rows unticked are offered unticked next time; remembering them is no reason to stop.
    exchange::rememberUntickedRows(session.files(), session.settingsPath(), preview.untickedKeys(),
                                   preview.tickedKeys());
    std::vector<ledger::Entry> entries = preview.tickedEntries();
    if (entries.empty()) return;
    // The categories the import brings are there before its entries.
    std::vector<std::string> categories = prepared.plan.newCategories;
    categories.insert(categories.end(), preview.addedCategories().begin(),
                      preview.addedCategories().end());
    if (!exchange::addPlannedCategories(session, categories, error)) {
        tell(QStringLiteral("导入失败，账本未改动：%1").arg(u(error)), true);
        return;
    }
    // The appends wait for a walk that lets events in; what they need is theirs, as they may run
    // after this handler has returned.
    const size_t count = entries.size();
    session.addEntriesInTurn(std::move(entries), exchange::kImportStep,
                             [tell, added, count](store::Status s) {
                                 if (s != store::Status::Ok) {
                                     tell(QStringLiteral("导入失败，账本未改动：%1")
                                              .arg(u(exchange::importFailureText(s))),
                                          true);
                                     return;
                                 }
                                 if (added) added();
                                 tell(QStringLiteral("已导入 %1 条").arg(count), false);
                             });
}

void openCategoryRules(QWidget* parent, ledger::Session& session, const ExchangeHooks& hooks) {
    const ledger::Categories& categories = session.categories();
    CategoryRulesWindow window(
        session.files(), session.settingsPath(),
        ledger::readCategories(categories, ledger::readCategoryCount(categories)), parent);
    if (hooks.showCategoryRules) {
        hooks.showCategoryRules(window);
    } else {
        window.exec();
    }
}

}  // namespace ui
