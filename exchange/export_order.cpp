#include "exchange/export_order.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>

#include "exchange/ledger_export.h"
#include "ledger/entries/account_filter.h"
#include "ledger/entries/gbk.h"
#include "ledger/settings/categories.h"

namespace exchange {
namespace {

using ledger::dayKey;

std::string readFailure() {
    return "读取账本失败：" + ledger::gbkToUtf8(store::errorText(store::RecordStore::lastError()));
}

constexpr char kChanged[] = "导出时账本被改动了，请再导出一次";

// The filter as one test per entry.
class Passes {
  public:
    explicit Passes(const ExportFilter& f)
        : byCategory_(!f.category.empty() && f.category != ledger::kAllCategories),
          category_(f.category),
          account_(f.account),
          first_(f.from ? dayKey(*f.from) : INT64_MIN),
          last_(f.to ? dayKey(*f.to) : INT64_MAX) {}
    bool operator()(const ledger::EntryRef& e) const {
        const int64_t key = dayKey(e.date);
        if (key < first_ || key > last_) return false;
        if (byCategory_ && e.category != category_) return false;
        return account_.passes(e.account, e.toAccount);
    }

  private:
    bool byCategory_;
    const std::string& category_;
    ledger::AccountFilter account_;
    int64_t first_;
    int64_t last_;
};

// The day as the order compares it: dayKey, which fits 32 bits for every year a date box or an
// import takes; a year edited by hand past ±200000 is held at the nearest end.
int32_t orderDay(const ledger::Date& d) {
    return static_cast<int32_t>(std::clamp<int64_t>(dayKey(d), INT32_MIN, INT32_MAX));
}

}  // namespace

bool ExportOrder::plan(ledger::EntrySource& source, const ExportFilter& filter, size_t rowsPerWalk,
                       const std::function<void(const ledger::EntryRef&)>& seen,
                       std::string& error) {
    serials_.clear();
    place_.clear();
    spanEnds_.clear();
    const Passes passes(filter);
    // Each entry's day and walk number in one 8-byte key, the day above, and its minute of the
    // day beside it: sorting by day, then minute, then walk number keeps the walk order between
    // entries of one minute, with no stable sort's buffer.
    std::vector<uint64_t> keys;
    std::vector<uint16_t> minutes;
    uint16_t lastMinute = 0;
    // Each entry's row size as a span holds it, at most: its texts' bytes half again (a GBK
    // character of two bytes is three in UTF-8), the date, kind, amount, quotes and the span's
    // own note of where it lies.
    std::vector<uint16_t> rowBytes;
    int32_t lastDay = INT32_MIN;
    bool sorted = true;
    const bool read = source.forEachEntry({}, [&](const ledger::EntryRef& e) {
        if (!passes(e)) return true;
        const int32_t day = orderDay(e.date);
        const auto minute = static_cast<uint16_t>(ledger::minuteOfDay(e.time));
        sorted = sorted && (day > lastDay || (day == lastDay && minute >= lastMinute));
        lastDay = day;
        lastMinute = minute;
        minutes.push_back(minute);
        keys.push_back(static_cast<uint64_t>(static_cast<uint32_t>(day) ^ 0x80000000u) << 32 |
                       static_cast<uint32_t>(keys.size()));
        serials_.push_back(e.serial);
        const size_t texts = e.time.size() + e.item.size() + e.category.size() + e.note.size();
        rowBytes.push_back(static_cast<uint16_t>(std::min<size_t>(96 + texts * 3 / 2, UINT16_MAX)));
        if (seen) seen(e);
        return true;
    });
    if (!read || keys.size() > UINT32_MAX) {
        error = readFailure();
        serials_.clear();
        return false;
    }
    if (!sorted) {
        std::sort(keys.begin(), keys.end(), [&minutes](uint64_t a, uint64_t b) {
            if ((a >> 32) != (b >> 32)) return a < b;
            const uint16_t ma = minutes[static_cast<uint32_t>(a)];
            const uint16_t mb = minutes[static_cast<uint32_t>(b)];
            return ma != mb ? ma < mb : a < b;
        });
        place_.resize(keys.size());
        for (size_t p = 0; p < keys.size(); ++p) {
            place_[static_cast<uint32_t>(keys[p])] = static_cast<uint32_t>(p);
        }
    }
    // The spans: consecutive places, each as many rows as fit kExportBytesPerWalk and
    // `rowsPerWalk`.
    const size_t most = std::max<size_t>(rowsPerWalk, 1);
    size_t rows = 0;
    size_t bytes = 0;
    for (size_t p = 0; p < keys.size(); ++p) {
        const size_t row = rowBytes[sorted ? p : static_cast<uint32_t>(keys[p])];
        if (rows > 0 && (rows == most || bytes + row > kExportBytesPerWalk)) {
            spanEnds_.push_back(p);
            rows = 0;
            bytes = 0;
        }
        ++rows;
        bytes += row;
    }
    if (rows > 0) spanEnds_.push_back(keys.size());
    return true;
}

bool ExportOrder::walk(ledger::EntrySource& source, const ExportFilter& filter,
                       const std::function<void(const ledger::EntryRef&, size_t slot)>& keep,
                       const std::function<bool(size_t first, size_t end)>& spanDone,
                       std::string& error) {
    const Passes passes(filter);
    const size_t total = serials_.size();
    size_t span = 0;  // the span being kept, in spanEnds_
    size_t first = 0;
    do {
        // In date order one walk hands out every span in turn; else one walk per span.
        const size_t end = inOrder() ? total : spanEnds_[span];
        size_t number = 0;
        bool changed = false;
        bool stopped = false;
        const bool read = source.forEachEntry({}, [&](const ledger::EntryRef& e) {
            if (!passes(e)) return true;
            if (number >= total || serials_[number] != e.serial) {
                changed = true;
                return false;
            }
            const size_t place = inOrder() ? number : place_[number];
            ++number;
            if (place < first || place >= end) return true;
            keep(e, place - first);
            if (inOrder() && place + 1 == spanEnds_[span]) {
                if (!spanDone(first, spanEnds_[span])) {
                    stopped = true;
                    return false;
                }
                first = spanEnds_[span++];
            }
            return true;
        });
        if (stopped) return false;
        if (changed || (read && number != total)) {
            error = kChanged;
            return false;
        }
        if (!read) {
            error = readFailure();
            return false;
        }
        if (!inOrder() && total > 0) {
            if (!spanDone(first, end)) return false;
            first = end;
            ++span;
        }
    } while (first < total);
    return true;
}

}  // namespace exchange
