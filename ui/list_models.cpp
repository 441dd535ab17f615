/*
 * Qt models that show the ledger's lists, converting each cell from GBK to UTF-8 with shown()
 * whenever a view asks. TextListModel feeds a drop-down list, DayListModel a table with check
 * boxes kept in checks_, and ReportListModel a table with a swatch picture. Column captions and
 * alignments come from fixed arrays indexed by column. Change notices arrive through ListModelBase
 * overrides, and DayListModel keeps checks_ and changingRows_ in step with them before handing
 * back to the base and emitting its own signals.
 */
#include "ui/list_models.h"

#include <QPainter>

#include "ledger/entries/gbk.h"

namespace ui {
namespace {

// No converted copy is kept, so each data request converts again.
QString shown(const std::string& gbk) { return QString::fromStdString(ledger::gbkToUtf8(gbk)); }

// The spaces in the captions place the words within their columns; the texts are UTF-8, read with
// fromUtf8 in headerData.
const char* const kDayCaptions[ledger::kDayColumnCount] = {
    " 序号",       "      日    期", "             项         目",
    "金  额     ", "      类别",     "        备        注",
    "账户"};
const Qt::Alignment kDayAlignment[ledger::kDayColumnCount] = {
    Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight,
    Qt::AlignLeft, Qt::AlignLeft, Qt::AlignLeft};

// The date and every amount column align right; the report has eight captions.
const char* const kReportCaptions[ledger::kReportColumnCount] = {
    "序号",        "日  期    ",    "结余金额 ",  "     收入项目",
    "收入金额   ", "     开支项目", "开支金额  ", "备注"};
const Qt::Alignment kReportAlignment[ledger::kReportColumnCount] = {
    Qt::AlignLeft,  Qt::AlignRight, Qt::AlignRight, Qt::AlignLeft,
    Qt::AlignRight, Qt::AlignLeft,  Qt::AlignRight, Qt::AlignLeft};

}  // namespace

// ---- TextListModel ----

TextListModel::TextListModel(ledger::TextList& list, QObject* parent)
    : ListModelBase(list, parent) {}

int TextListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : list_.size();
}

QVariant TextListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= list_.size()) return {};
    // Display, edit and accessible text are the same converted item.
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::AccessibleTextRole) {
        return shown(list_.at(index.row()));
    }
    return {};
}

void TextListModel::reset() {
    // The base ends the reset before listChanged, so a receiver reads the new rows; the other
    // notices below follow the same order.
    ListModelBase::reset();
    emit listChanged();
}
void TextListModel::rowsInserted(int first, int last) {
    ListModelBase::rowsInserted(first, last);
    emit listChanged();
}
void TextListModel::rowRemoved(int row) {
    ListModelBase::rowRemoved(row);
    emit listChanged();
}
// A new chosen item changes no rows, only the signal.
void TextListModel::selectionChanged(int) { emit listChanged(); }

// ---- DayListModel ----

const int DayListModel::kWidths[ledger::kDayColumnCount] = {50, 150, 210, 100, 90, 150, 120};

DayListModel::DayListModel(ledger::DayList& list, QObject* parent)
    : ListModelBase(list, parent), checks_(static_cast<size_t>(list.rowCount()), 0) {}

int DayListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : list_.rowCount();
}

int DayListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ledger::kDayColumnCount;
}

QVariant DayListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= list_.rowCount()) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return shown(list_.text(index.row(), index.column()));
        case Qt::ToolTipRole: {
            // An item, category, note or transfer's accounts longer than its column reads whole
            // when pointed at.
            const int c = index.column();
            // Only these four columns give a tooltip; an empty cell gives a null value, so no
            // blank tooltip appears.
            if (c != ledger::kColumnItem && c != ledger::kColumnCategory &&
                c != ledger::kColumnNote && c != ledger::kColumnAccount) {
                return {};
            }
            const QString text = shown(list_.text(index.row(), c));
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        case Qt::TextAlignmentRole:
            // The column stays below kDayColumnCount because columnCount reports exactly that
            // many.
            return QVariant::fromValue(kDayAlignment[index.column()] | Qt::AlignVCenter);
        case Qt::CheckStateRole:
            if (index.column() == 0) return checks_[index.row()] ? Qt::Checked : Qt::Unchecked;
            return {};
        default:
            return {};
    }
}

bool DayListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the check state of column 0 can be written; any value other than Qt::Checked stores
    // unchecked.
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) return false;
    checks_[index.row()] = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant DayListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal captions come from the model; vertical headers get nothing.
    if (orientation != Qt::Horizontal || section < 0 || section >= ledger::kDayColumnCount) {
        return {};
    }
    if (role == Qt::DisplayRole) return QString::fromUtf8(kDayCaptions[section]);
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(kDayAlignment[section] | Qt::AlignVCenter);
    }
    return {};
}

Qt::ItemFlags DayListModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // The check box appears only in column 0, matching data and setData.
    if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

void DayListModel::aboutToReset() {
    // changingRows_ stays true from each about-to notice until its matching done notice clears it.
    changingRows_ = true;
    ListModelBase::aboutToReset();
}
void DayListModel::reset() {
    // checks_ takes the new row count, all unchecked, before the view is told to read again.
    checks_.assign(list_.rowCount(), 0);
    ListModelBase::reset();
    changingRows_ = false;
    // A reset clears the view's selection, so the ledger's own choice is sent again.
    emit ledgerSelectionChanged(list_.selected());
}
void DayListModel::aboutToInsertRows(int first, int last) {
    changingRows_ = true;
    ListModelBase::aboutToInsertRows(first, last);
}
void DayListModel::rowsInserted(int first, int last) {
    // Inserts last - first + 1 zeros at first (first 2, last 4: three at index 2), so existing
    // checks move down with their rows before the view learns of them.
    checks_.insert(checks_.begin() + first, last - first + 1, 0);
    ListModelBase::rowsInserted(first, last);
    changingRows_ = false;
}
void DayListModel::aboutToRemoveRow(int row) {
    changingRows_ = true;
    ListModelBase::aboutToRemoveRow(row);
}
void DayListModel::rowRemoved(int row) {
    // Drops the removed row's check so the rest stay aligned before endRemoveRows.
    checks_.erase(checks_.begin() + row);
    ListModelBase::rowRemoved(row);
    changingRows_ = false;
    // The view may have selected the next row meanwhile; show the ledger's choice.
    emit ledgerSelectionChanged(list_.selected());
}
// Passes the ledger's row on unchanged; -1 means none.
void DayListModel::selectionChanged(int row) { emit ledgerSelectionChanged(row); }

// ---- ReportListModel ----

const int ReportListModel::kWidths[ledger::kReportColumnCount] = {50,  110, 100, 180,
                                                                  100, 180, 100, 200};

QPixmap ReportListModel::reportImage() {
    // The whole 16 x 15 swatch is filled, then the line at y = 1 lightens the second pixel row.
    QPixmap p(16, 15);
    p.fill(QColor(232, 150, 155));
    QPainter painter(&p);
    painter.setPen(QColor(240, 176, 180));
    painter.drawLine(0, 1, 15, 1);
    return p;
}

ReportListModel::ReportListModel(ledger::ReportList& list, QObject* parent)
    : ListModelBase(list, parent), image_(reportImage()) {}

int ReportListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : list_.rowCount();
}

int ReportListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ledger::kReportColumnCount;
}

QVariant ReportListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= list_.rowCount()) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return shown(list_.text(index.row(), index.column()));
        case Qt::TextAlignmentRole:
            // The alignment comes from the same per-column table that headerData uses.
            return QVariant::fromValue(kReportAlignment[index.column()] | Qt::AlignVCenter);
        case Qt::DecorationRole:
            // Only image 0 exists; any other index shows no picture.
            if (list_.image(index.row(), index.column()) == ledger::kReportImage) return image_;
            return {};
        default:
            return {};
    }
}

QVariant ReportListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // As in the day list, only horizontal sections within the column count answer.
    if (orientation != Qt::Horizontal || section < 0 || section >= ledger::kReportColumnCount) {
        return {};
    }
    if (role == Qt::DisplayRole) return QString::fromUtf8(kReportCaptions[section]);
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(kReportAlignment[section] | Qt::AlignVCenter);
    }
    return {};
}

}  // namespace ui
