#pragma once

// A read-only table of texts for the lists that show a computed result (the statistics page's
// tables and entry list): the rows are replaced whole each time the result is computed again.
// Columns may be right-aligned (amounts) and a row may be marked (shown in red: over budget).

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

namespace ui {

class TextTableModel : public QAbstractTableModel {
  public:
    TextTableModel(QStringList headers, std::vector<bool> rightAligned, QObject* parent);

    // Replaces every row; each row has one text per header.
    void setRows(std::vector<QStringList> rows, std::vector<bool> marked = {});
    // Replaces the columns and every row at once (a table whose columns are the range's months);
    // `strong` rows (totals) are shown in bold.
    void setTable(QStringList headers, std::vector<bool> rightAligned,
                  std::vector<QStringList> rows, std::vector<bool> strong);
    const QStringList& row(int r) const { return rows_[static_cast<size_t>(r)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    QStringList headers_;
    std::vector<bool> rightAligned_;
    std::vector<QStringList> rows_;
    std::vector<bool> marked_;
    std::vector<bool> strong_;
};

}  // namespace ui
