// The item box that learns, on a ledger of 100k entries over ten years with 10,000 distinct items:
// one keystroke in the item box until its completion list shows, beside the ranking alone; and
// startup to an idle window with the learned items built, beside an empty ledger and beside
// learning the items alone, each group in one run.

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_application.h"
#include "ledger/entries/gbk.h"
#include "ledger/insight/learned_items.h"
#include "ledger/session/session.h"
#include "tests/ledger/entry_file.h"
#include "tests/ui/completion_list.h"
#include "ui/main_window.h"

namespace {

QApplication* app() { return benchApplication("item_box_ui_bench"); }

// 100 words of two characters; an item is one word followed by another, so 10,000 items.
const char* const kWords[] = {
    "买菜", "早饭", "午饭", "晚饭", "车费", "房租", "水费", "电费", "话费", "网费", "学费", "书本",
    "衣服", "鞋子", "药品", "看病", "水果", "零食", "牛奶", "面包", "大米", "食油", "鸡蛋", "猪肉",
    "牛肉", "鱼虾", "蔬菜", "调料", "茶叶", "咖啡", "啤酒", "香烟", "礼物", "红包", "聚餐", "电影",
    "旅游", "门票", "酒店", "机票", "火车", "地铁", "公交", "打车", "加油", "停车", "修车", "保险",
    "家电", "家具", "厨具", "日用", "洗衣", "理发", "化妆", "玩具", "文具", "快递", "维修", "物业",
    "燃气", "暖气", "宽带", "会员", "订阅", "捐款", "利息", "工资", "奖金", "补贴", "报销", "兼职",
    "稿费", "分红", "租金", "退款", "转账", "借款", "还款", "存款", "理财", "基金", "股票", "彩票",
    "宠物", "花草", "运动", "健身", "游泳", "球拍", "乐器", "培训", "考试", "证件", "打印", "复印",
    "邮费", "杂费", "早市", "超市"};
constexpr int kWordCount = sizeof kWords / sizeof kWords[0];

std::string gbk(const char* utf8) { return ledger::utf8ToGbk(utf8).value(); }

// A directory holding `entries` entries over 2015-01-01..2024-12-31, the items taken in turn
// from `distinct` of the word pairs.
class LedgerDir {
  public:
    LedgerDir(int entries, int distinct) {
        std::vector<std::string> items;
        for (int i = 0; i < distinct; ++i) {
            items.push_back(gbk(kWords[i % kWordCount]) + gbk(kWords[i / kWordCount % kWordCount]));
        }
        std::vector<ledger::Entry> all;
        all.reserve(entries);
        const QDate first(2015, 1, 1);
        const int days = static_cast<int>(first.daysTo(QDate(2024, 12, 31))) + 1;
        for (int i = 0; i < entries; ++i) {
            QDate d = first.addDays(static_cast<qint64>(i) * days / entries);
            ledger::Entry e;
            e.income = i % 4 == 0;
            e.date = {d.year(), d.month(), d.day()};
            e.time = ledgertest::kFixtureTime;
            e.item = items.empty() ? std::string() : items[static_cast<size_t>(i) % items.size()];
            e.amount = static_cast<float>(1 + i % 997) / 4.0f;
            e.category = gbk(e.income ? "工资收入" : "生活开支");
            all.push_back(std::move(e));
        }
        ledgertest::writeLedgerFile(QFile::encodeName(dir_.filePath("Database.edb")).toStdString(),
                                    all);
    }
    std::string path() const { return QFile::encodeName(dir_.path()).toStdString(); }

  private:
    QTemporaryDir dir_;
};

LedgerDir& bigLedger() {
    static LedgerDir dir(100000, 10000);
    return dir;
}

// What is typed: a character many items begin with or hold, two characters, and initials.
const char* const kTyped[] = {"买", "买菜", "费", "m", "mc"};

// The ranking alone: the learned items of the expense mode for one typed text.
void BM_RankLearnedItems(benchmark::State& state) {
    app();
    ledger::Session session(bigLedger().path());
    session.openLedger();
    ledger::LearnedItems& learned = session.learnedItems();
    learned.rebuild(session.entrySource());
    const std::string typed = gbk(kTyped[state.range(0)]);
    size_t offered = 0;
    for (auto _ : state) offered = learned.complete(false, typed, 50).size();
    state.SetLabel(kTyped[state.range(0)]);
    state.counters["offered"] = static_cast<double>(offered);
}
BENCHMARK(BM_RankLearnedItems)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The last character of a text typed into the item box of the real window, until the list shows
// the items it offers; the box is emptied again untimed.
void BM_ItemBoxKeystroke(benchmark::State& state) {
    app();
    ledger::Session session(bigLedger().path());
    ui::MainWindow w(session, quietHooks(QDate(2020, 6, 15)));
    w.show();
    w.activateWindow();
    settle();
    w.onToolbarClick(ui::ToolbarSlot::Expense);
    settle();
    auto* box = w.findChild<QComboBox*>(QStringLiteral("组合框1"));
    QAbstractItemView* list = ui::itemCompletionList();
    box->setFocus();
    settle();
    const QString typed = QString::fromUtf8(kTyped[state.range(0)]);
    int offered = 0;
    auto key = [&](QChar c) {
        QWidget* target =
            QApplication::activePopupWidget() ? QApplication::activePopupWidget() : box->lineEdit();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QCoreApplication::processEvents();
    };
    for (auto _ : state) {
        // The characters before the last are typed untimed: the figure is one keystroke's.
        state.PauseTiming();
        for (qsizetype i = 0; i + 1 < typed.size(); ++i) key(typed[i]);
        state.ResumeTiming();
        key(typed.back());
        offered = list->isVisible() ? list->model()->rowCount() : 0;
        state.PauseTiming();
        box->lineEdit()->clear();
        list->hide();
        w.activateWindow();
        settle();
        state.ResumeTiming();
    }
    state.SetLabel(kTyped[state.range(0)]);
    state.counters["offered"] = offered;
}
BENCHMARK(BM_ItemBoxKeystroke)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

// From creating the session and the window to the window idle after its queued refreshes, the
// learned items built: on an empty ledger and on the 100k one.
void BM_StartupWithLearnedItems(benchmark::State& state) {
    app();
    static LedgerDir empty(0, 0);
    LedgerDir& dir = state.range(0) == 0 ? empty : bigLedger();
    size_t learned = 0;
    for (auto _ : state) {
        auto session = std::make_unique<ledger::Session>(dir.path());
        auto w = std::make_unique<ui::MainWindow>(*session, quietHooks(QDate(2020, 6, 15)));
        w->show();
        settle();
        learned = session->learnedItems().complete(false, gbk("买"), 50).size();
        state.PauseTiming();
        w.reset();
        session.reset();
        state.ResumeTiming();
    }
    state.counters["offered"] = static_cast<double>(learned);
}
BENCHMARK(BM_StartupWithLearnedItems)
    ->Arg(0)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The share of startup that learning the items takes: one walk of the 100k entries into the
// learned items.
void BM_LearnItems(benchmark::State& state) {
    app();
    ledger::Session session(bigLedger().path());
    session.openLedger();
    for (auto _ : state) session.learnedItems().rebuild(session.entrySource());
}
BENCHMARK(BM_LearnItems)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
