/*
 * Probes whether a file opens as an older table, converts such a file to one with two account
 * fields, and words the outcome for the user in GBK. holdsTable opens read-only and closes at
 * once, changing nothing. convertToAccounts must first open the file for writing with the old
 * layout, then close it, and only then widen it.
 */
#include "ledger/entries/ledger_convert.h"

#include "ledger/entries/gbk.h"
#include "ledger/entries/ledger_open.h"
#include "ledger/entries/ledger_schema.h"
#include "ledger/entries/value_texts.h"
#include "store/format.h"
#include "store/record_store.h"

namespace ledger {

namespace {

namespace fmt = store::format;

// A phrase with no GBK form yields an empty string instead of failing.
std::string gbk(const std::string& utf8) { return utf8ToGbk(utf8).value_or(std::string()); }

}  // namespace

bool holdsTable(const std::shared_ptr<store::FileAccess>& files, const std::string& path,
                const store::OpenPolicy& oldTable) {
    store::OpenPolicy p = oldTable;
    p.readOnly = true;
    store::RecordStore s(files);
    const bool held = s.open(path, p);
    s.close();
    return held;
}

store::Status convertToAccounts(const std::shared_ptr<store::FileAccess>& files,
                                const std::string& path, const store::OpenPolicy& oldTable,
                                store::WidenReport& report) {
    // Cleared first, so a failure before widening reports no counts.
    report = {};
    {
        // What a cut-short write left is settled as the old program would, before any record
        // is carried over: the widened file then holds exactly the live entries.
        store::RecordStore s(files);
        if (!s.open(path, oldTable)) {
            return static_cast<store::Status>(store::RecordStore::lastError());
        }
        s.close();
    }
    store::Widening w;
    w.from = oldTable.fields;
    // The new fields go right after the ninth, ahead of any fields the old table adds after it.
    w.insertAt = kNineFieldCount;
    w.fields = {{"\xd5\xcb\xbb\xa7", fmt::kText, kAccountWidth, kDefaultAccount},      // 账户
                {"\xd7\xaa\xc8\xeb\xd5\xcb\xbb\xa7", fmt::kText, kAccountWidth, ""}};  // 转入账户
    return store::widenTable(*files, path, w, report);
}

std::string conversionMessage(const Conversion& c) {
    if (!c.needed) return {};
    if (c.otherProgram) {
        return gbk(
            "账本需要转换为带账户的新格式，但另一个程序正打开着它。请先关闭其他程序，"
            "再重新启动本程序。账本保持原样，未作任何改动。");
    }
    if (c.failed()) {
        return gbk("账本需要转换为带账户的新格式，但转换未能完成（") + failureReason(c.status) +
               gbk("）。账本保持原样，未作任何改动。");
    }
    // Falls back to the bin's copy when only the bin was converted.
    std::string copy = c.ledger.copyPath.empty() ? c.bin.copyPath : c.ledger.copyPath;
    // The copy's path goes into GBK when it can, and stays as its raw bytes otherwise.
    return gbk("账本已转换为带账户的新格式：") + integerText(c.ledger.records) +
           gbk(" 条记录都归入账户“现金”。转换前的文件已另存为 ") + utf8ToGbk(copy).value_or(copy) +
           gbk("。");
}

}  // namespace ledger
