#pragma once

// The file dialog of 导出...: a file to save, as an Excel workbook (offered first) or as CSV; the
// name gets the extension of the chosen type when the user typed none.

#include <QFileDialog>

#include "ledger/entries/value_texts.h"

namespace ui {

// The name an export of `from` to `to` is offered under: 账目-2026-12.xlsx for a whole month,
// 账目-2026-12-01.xlsx for one day, 账目-2026-12-01至2026-12-15.xlsx for any other range.
QString exportFileName(const ledger::Date& from, const ledger::Date& to);
// Where the dialog starts: the user's documents folder, else the home folder.
QString exportFolder();

class ExportFileDialog : public QFileDialog {
    Q_OBJECT
  public:
    // Starts in the folder of `suggestedPath` with its name filled in, the workbook type chosen.
    explicit ExportFileDialog(QWidget* parent = nullptr, const QString& suggestedPath = QString());
    // The chosen file with its extension (.csv or .xlsx); empty when nothing was chosen.
    QString chosenPath() const;
};

}  // namespace ui
