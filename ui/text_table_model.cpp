/*
 * Holds the headers, a right-alignment flag per column, rows of texts and two flags per row
 * (marked, strong), which the setters replace whole inside a model reset. It answers Qt's views
 * from them: the display and accessible text, the alignment, red for marked rows and bold for
 * strong rows.
 */
#include "ui/text_table_model.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace ui {

TextTableModel::TextTableModel(QStringList headers, std::vector<bool> rightAligned, QObject* parent)
    : QAbstractTableModel(parent),
      headers_(std::move(headers)),
      rightAligned_(std::move(rightAligned)) {}

void TextTableModel::setRows(std::vector<QStringList> rows, std::vector<bool> marked) {
    beginResetModel();
    rows_ = std::move(rows);
    marked_ = std::move(marked);
    // Keeps marked_ at one flag per row, padding with false, so data can index it by row; a
    // setRows call also clears every bold row.
    marked_.resize(rows_.size(), false);
    strong_.assign(rows_.size(), false);
    endResetModel();
}

void TextTableModel::setTable(QStringList headers, std::vector<bool> rightAligned,
                              std::vector<QStringList> rows, std::vector<bool> strong) {
    beginResetModel();
    headers_ = std::move(headers);
    rightAligned_ = std::move(rightAligned);
    rows_ = std::move(rows);
    // A new table starts with no marked rows, and `strong` is padded or cut to the row count.
    marked_.assign(rows_.size(), false);
    strong_ = std::move(strong);
    strong_.resize(rows_.size(), false);
    endResetModel();
}

int TextTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TextTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant TextTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const size_t r = static_cast<size_t>(index.row());
    const int c = index.column();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            // A row shorter than the headers shows empty cells in its missing columns; the same
            // text is given to the screen reader.
            return c < rows_[r].size() ? rows_[r][c] : QString();
        case Qt::TextAlignmentRole: {
            // A column with no flag in rightAligned_ is left-aligned.
            const bool right = static_cast<size_t>(c) < rightAligned_.size() &&
                               rightAligned_[static_cast<size_t>(c)];
            return QVariant::fromValue(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
        }
        case Qt::ForegroundRole:
            return marked_[r] ? QVariant(QBrush(QColor(200, 0, 0))) : QVariant();
        case Qt::FontRole: {
            if (r >= strong_.size() || !strong_[r]) return {};
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        default:
            return {};
    }
}

QVariant TextTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the column titles are given; vertical headers and a section past the last header return
    // nothing.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= headers_.size()) {
        return {};
    }
    return headers_[section];
}

}  // namespace ui
