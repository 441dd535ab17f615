#pragma once

// The query page's report table as a plain model: rows of eight text cells, each cell with an
// image index. The window's Qt model shows it and learns of changes through a ListObserver.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ledger/entries/list_observer.h"

namespace ledger {

inline constexpr int kReportColumnCount = 8;
inline constexpr int kNoImage = -1;
// The one picture the report puts into cells (block numbers and the separator row).
inline constexpr int kReportImage = 0;

struct ReportRow {
    std::array<std::string, kReportColumnCount> texts{};
    std::array<int, kReportColumnCount> images{kNoImage, kNoImage, kNoImage, kNoImage,
                                               kNoImage, kNoImage, kNoImage, kNoImage};
    bool operator==(const ReportRow&) const = default;
};

// The entries a report shows, kept once for the whole list rather than copied into its cells:
// each entry's item and amount text as numbers into two lists of distinct texts (a household's
// items and amounts repeat, so a ten-year report holds few of each).
struct ReportEntries {
    struct Cell {
        uint32_t item = 0;
        uint32_t amount = 0;
    };
    std::vector<std::string> items;
    std::vector<std::string> amounts;
    std::vector<Cell> cells;  // by entry number
};

inline constexpr uint32_t kNoEntry = UINT32_MAX;

// One row as the list keeps it: a whole row's texts and images, or none, with an income and an
// expense entry shown in columns 3 and 4 and 5 and 6 over them.
struct ReportLine {
    int32_t row = -1;  // the whole row (its texts and images) under the entries; -1 for none
    uint32_t income = kNoEntry;
    uint32_t expense = kNoEntry;
};

class ReportList {
  public:
    int rowCount() const { return static_cast<int>(lines_.size()); }
    // The cell's text; empty for a cell outside the list.
    std::string text(int row, int column) const;
    // The cell's image index; kNoImage for a cell without one or outside the list.
    int image(int row, int column) const;
    // Every row with its texts, built on demand (for tests and exports of the whole list).
    ReportRow row(int r) const;
    std::vector<ReportRow> rows() const;

    // Removes every row and the entries they showed (one reset notification).
    void removeAll();
    // Appends one empty row and returns its index (one insert notification).
    int appendRow();
    // Makes room for `rows` rows in all, so that later appends do not move the rows already
    // there; changes nothing that a view sees.
    void reserve(int rows);
    // Appends `rows` at the end with a single insert notification; nothing when it is empty.
    void appendRows(std::vector<ReportRow>&& rows);
    // The entries the lines appended from now on name; replaces those held (after removeAll).
    void setEntries(ReportEntries entries) { entries_ = std::move(entries); }
    const ReportEntries& entries() const { return entries_; }
    // Appends `lines`, whose `row` numbers name rows of `whole`, with a single insert
    // notification; nothing when there are no lines.
    void appendLines(std::vector<ReportLine>&& lines, std::vector<ReportRow>&& whole);
    // Sets one cell's text or image; a cell outside the list is ignored.
    void setText(int row, int column, std::string text);
    void setImage(int row, int column, int image);

    // The observer told of every change; null for none. Not owned.
    void setObserver(ListObserver* observer) { observer_ = observer; }

  private:
    bool inside(int row, int column) const {
        return row >= 0 && row < rowCount() && column >= 0 && column < kReportColumnCount;
    }
    // The line's own whole row, made when it has none; its entries' texts move into it.
    ReportRow& wholeRow(int row);

    std::vector<ReportLine> lines_;
    std::vector<ReportRow> whole_;
    ReportEntries entries_;
    ListObserver* observer_ = nullptr;
};

}  // namespace ledger
