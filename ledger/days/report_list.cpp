/*
 * Keeps the report table as lines that each name an optional whole row in whole_ and up to one
 * income and one expense entry in the shared entries_ tables, so a long report stores each
 * distinct item and amount text once. Reads resolve entry columns through those tables and every
 * other column through the whole row. Edits first give the line a whole row of its own, and every
 * change is announced to the observer before and after it happens.
 */
#include "ledger/days/report_list.h"

#include <utility>

namespace ledger {

namespace {
// The columns an entry of a line fills: its item, then its amount's text.
constexpr int kIncomeItemColumn = 3;
constexpr int kExpenseItemColumn = 5;
}  // namespace

std::string ReportList::text(int row, int column) const {
    if (!inside(row, column)) return {};
    const ReportLine& line = lines_[static_cast<size_t>(row)];
    // Columns 3 and 4 show the income entry's item and amount, and columns 5 and 6 show the
    // expense entry's. For example, column 6 on a line whose expense is 2 reads
    // entries_.amounts[cells[2].amount].
    const uint32_t entry =
        column == kIncomeItemColumn || column == kIncomeItemColumn + 1     ? line.income
        : column == kExpenseItemColumn || column == kExpenseItemColumn + 1 ? line.expense
                                                                           : kNoEntry;
    if (entry != kNoEntry) {
        const ReportEntries::Cell& cell = entries_.cells[entry];
        const bool item = column == kIncomeItemColumn || column == kExpenseItemColumn;
        return item ? entries_.items[cell.item] : entries_.amounts[cell.amount];
    }
    // A column with no entry falls back to the whole row; a line without one shows an empty text
    // there.
    return line.row >= 0 ? whole_[static_cast<size_t>(line.row)].texts[column] : std::string();
}

int ReportList::image(int row, int column) const {
    if (!inside(row, column)) return kNoImage;
    const ReportLine& line = lines_[static_cast<size_t>(row)];
    // Images come only from the whole row, so entry cells show an image only when the whole row
    // under them has one.
    return line.row >= 0 ? whole_[static_cast<size_t>(line.row)].images[column] : kNoImage;
}

ReportRow ReportList::row(int r) const {
    ReportRow out;
    if (r < 0 || r >= rowCount()) return out;
    for (int c = 0; c < kReportColumnCount; ++c) {
        out.texts[c] = text(r, c);
        out.images[c] = image(r, c);
    }
    return out;
}

std::vector<ReportRow> ReportList::rows() const {
    std::vector<ReportRow> out;
    out.reserve(lines_.size());
    for (int r = 0; r < rowCount(); ++r) out.push_back(row(r));
    return out;
}

void ReportList::removeAll() {
    if (observer_) observer_->aboutToReset();
    lines_.clear();
    // shrink_to_fit gives back the memory of a large earlier report, which clear alone would keep.
    lines_.shrink_to_fit();
    whole_.clear();
    whole_.shrink_to_fit();
    entries_ = {};
    if (observer_) observer_->reset();
}

int ReportList::appendRow() {
    std::vector<ReportRow> one(1);
    appendRows(std::move(one));
    return rowCount() - 1;
}

void ReportList::reserve(int rows) {
    if (rows > 0) lines_.reserve(static_cast<size_t>(rows));
}

void ReportList::appendRows(std::vector<ReportRow>&& rows) {
    std::vector<ReportLine> lines(rows.size());
    // Each new row gets its own line, numbered from 0 within rows; appendLines shifts these
    // numbers to their place in whole_.
    for (size_t i = 0; i < lines.size(); ++i) lines[i].row = static_cast<int32_t>(i);
    appendLines(std::move(lines), std::move(rows));
}

void ReportList::appendLines(std::vector<ReportLine>&& lines, std::vector<ReportRow>&& whole) {
    if (lines.empty()) return;
    const int first = rowCount();
    const int last = first + static_cast<int>(lines.size()) - 1;
    if (observer_) observer_->aboutToInsertRows(first, last);
    // A line's row numbers index into `whole`, so they are shifted by the rows already held. For
    // example, with 10 rows in whole_, a line naming row 1 comes to name row 11.
    const auto base = static_cast<int32_t>(whole_.size());
    for (ReportRow& r : whole) whole_.push_back(std::move(r));
    for (ReportLine& line : lines) {
        // A line with no whole row keeps -1.
        if (line.row >= 0) line.row += base;
        lines_.push_back(line);
    }
    lines.clear();
    whole.clear();
    if (observer_) observer_->rowsInserted(first, last);
}

ReportRow& ReportList::wholeRow(int row) {
    ReportLine& line = lines_[static_cast<size_t>(row)];
    // A line that shows entries, or has no whole row, gets a new whole row built from its current
    // texts. Its entries' texts thus move into cells that can be edited, and text() then reads
    // only that row.
    if (line.row < 0 || line.income != kNoEntry || line.expense != kNoEntry) {
        ReportRow made = this->row(row);
        whole_.push_back(std::move(made));
        line = {static_cast<int32_t>(whole_.size() - 1), kNoEntry, kNoEntry};
    }
    return whole_[static_cast<size_t>(line.row)];
}

void ReportList::setText(int row, int column, std::string text) {
    if (!inside(row, column)) return;
    wholeRow(row).texts[column] = std::move(text);
    if (observer_) observer_->cellChanged(row, column);
}

void ReportList::setImage(int row, int column, int image) {
    if (!inside(row, column)) return;
    wholeRow(row).images[column] = image;
    if (observer_) observer_->cellChanged(row, column);
}

}  // namespace ledger
