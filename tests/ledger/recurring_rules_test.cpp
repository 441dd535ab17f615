// The recurring rules in the settings file and their due entries: the section's bytes beside the
// other sections, a damaged section read as far as it goes, catch-up after months away, and two
// programs offered the same due dates, in one process and in two.

#include "ledger/recurring/recurring_rules.h"

#include <gtest/gtest.h>

#include "tests/portable.h"
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ledger/entries/ledger_schema.h"
#include "ledger/recurring/recurring_book.h"
#include "ledger/session/session.h"
#include "ledger/settings/settings_file.h"
#include "store/record_store.h"
#include "testsupport/fault_file_access.h"

namespace ledger {
namespace {

namespace fs = std::filesystem;

constexpr char kRent[] = "\xb7\xbf\xd7\xe2";                     // 房租
constexpr char kHousing[] = "\xd7\xa1\xb7\xbf\xbf\xaa\xd6\xa7";  // 住房开支
constexpr char kWages[] = "\xb9\xa4\xd7\xca";                    // 工资
constexpr char kTime[] =
    "09\xca\xb1"
    "00\xb7\xd6";                                                   // 09时00分
const std::string kSection = "[\xd6\xd8\xb8\xb4\xbc\xc7\xd5\xcb]";  // [重复记账]
constexpr char kCard[] = "\xd2\xf8\xd0\xd0\xbf\xa8";                // 银行卡
constexpr char kAccountKey[] = "1.\xd5\xcb\xbb\xa7";                // 1.账户

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

RecurringRule rentRule(Date start = {2026, 1, 1}) {
    RecurringRule r;
    r.item = kRent;
    r.amount = 3000;
    r.category = kHousing;
    r.repeat.unit = RepeatUnit::Month;
    r.repeat.day = 1;
    r.repeat.start = start;
    return r;
}

class RecurringRulesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "recurring_XXXXXX").string();
        ASSERT_NE(test_portable::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        writeAll(dir / "Database.edb", emptyLedgerDatabase());
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string ledgerPath() const { return (dir / "Database.edb").string(); }
    std::string settingsPath() const { return (dir / "pz.ini").string(); }

    // The live entries of the ledger, by date, as "item amount".
    std::map<std::string, std::vector<std::string>> entriesByDate() {
        std::map<std::string, std::vector<std::string>> out;
        store::RecordStore db;
        EXPECT_TRUE(db.open(ledgerPath()));
        readEntries(db, [&](const EntryView& e) {
            out[isoDateText(e.date())].push_back(std::string(e.item()) + " " +
                                                 formatNumber(e.amount(), 2));
            return true;
        });
        return out;
    }

    fs::path dir;
    std::shared_ptr<store::FileAccess> files = store::systemFileAccess();
};

// Saving, changing, settling and removing rules rewrites the rules' section alone: the comment,
// the categories with their odd spacing and LF line, and the budgets after it keep every byte.
TEST_F(RecurringRulesTest, TheOtherSectionsKeepEveryByte) {
    const std::string before =
        "; \xd7\xa2\xca\xcd\r\n[\xc0\xe0]\r\n1=\xb9\xa4\xd7\xca\xca\xd5\xc8\xeb\r\n"
        "2 =  \xc6\xe4\xcb\xfc\xbf\xaa\xd6\xa7 \n\r\n[\xd7\xdc]\r\n1=2\r\n";
    const std::string after = "[\xd4\xa4\xcb\xe3]\r\n\xd7\xdc\xd4\xa4\xcb\xe3=500.00\n";
    writeAll(settingsPath(), before + kSection + "\r\n" + after);

    RecurringRule rent = rentRule();
    ASSERT_EQ(saveRule(*files, ledgerPath(), settingsPath(), rent), store::Status::Ok);
    EXPECT_EQ(rent.id, 1);
    RecurringRule wages = rentRule({2026, 1, 10});
    wages.income = true;
    wages.item = kWages;
    wages.repeat.day = 10;
    wages.automatic = true;
    ASSERT_EQ(saveRule(*files, ledgerPath(), settingsPath(), wages), store::Status::Ok);
    EXPECT_EQ(wages.id, 2);
    rent.amount = 3200;
    rent.note = "\"  quoted  \"";
    ASSERT_EQ(saveRule(*files, ledgerPath(), settingsPath(), rent), store::Status::Ok);

    const RecurringRules read = readRecurringRules(*files, settingsPath());
    ASSERT_EQ(read.rules.size(), 2u);
    EXPECT_EQ(read.rules[0], rent);
    EXPECT_EQ(read.rules[1], wages);
    EXPECT_TRUE(read.damaged.empty());

    const SettleOutcome settled =
        settleDue(*files, ledgerPath(), settingsPath(), dueEntries(read, {2026, 1, 31}),
                  {true, false}, kTime, {}, [](std::vector<Entry>&) { return store::Status::Ok; });
    EXPECT_TRUE(settled.marksWritten);
    ASSERT_EQ(removeRule(*files, ledgerPath(), settingsPath(), rent.id), store::Status::Ok);

    const std::string now = readAll(settingsPath());
    EXPECT_EQ(now.substr(0, before.size()), before);
    ASSERT_GE(now.size(), before.size() + after.size());
    EXPECT_EQ(now.substr(now.size() - after.size()), after);
    EXPECT_EQ(now.substr(before.size(), kSection.size()), kSection);
    const RecurringRules left = readRecurringRules(*files, settingsPath());
    ASSERT_EQ(left.rules.size(), 1u);
    EXPECT_EQ(left.rules[0].item, kWages);
    EXPECT_EQ(left.rules[0].doneUpTo, (Date{2026, 1, 10}));
}

// A section edited by hand: every rule whose fields read is used, every key that no rule can use
// is named, and a later save keeps those keys as they were.
TEST_F(RecurringRulesTest, ADamagedSectionIsReadAsFarAsItGoes) {
    RecurringRule good = rentRule();
    ASSERT_EQ(saveRule(*files, ledgerPath(), settingsPath(), good), store::Status::Ok);
    std::string text = readAll(settingsPath());
    // Rule 2: an amount that is no number; rule 3: a day 32; a key of no rule; a copy of a field.
    text +=
        "2.\xca\xd5\xd6\xa7=\xbf\xaa\xd6\xa7\r\n2.\xcf\xee\xc4\xbf=x\r\n"
        "2.\xbd\xf0\xb6\xee=\xba\xdc\xb6\xe0\r\n2.\xd6\xdc\xc6\xda=\xc3\xbf\xd4\xc2\r\n"
        "2.\xc8\xd5=1\r\n2.\xbf\xaa\xca\xbc=2026-01-01\r\n"
        "3.\xca\xd5\xd6\xa7=\xca\xd5\xc8\xeb\r\n3.\xcf\xee\xc4\xbf=y\r\n"
        "3.\xbd\xf0\xb6\xee=1\r\n3.\xd6\xdc\xc6\xda=\xc3\xbf\xd4\xc2\r\n"
        "3.\xc8\xd5=32\r\n3.\xbf\xaa\xca\xbc=2026-01-01\r\n"
        "garbage=1\r\n1.\xcf\xee\xc4\xbf=second\r\nno equals sign\r\n";
    writeAll(settingsPath(), text);

    const RecurringRules read = readRecurringRules(*files, settingsPath());
    ASSERT_EQ(read.rules.size(), 1u);
    EXPECT_EQ(read.rules[0], good);
    EXPECT_EQ(read.highestId, 3);
    std::vector<std::string> named;
    for (const DamagedKey& d : read.damaged) named.push_back(d.key + "=" + d.value);
    EXPECT_EQ(named,
              (std::vector<std::string>{"garbage=1", "1.\xcf\xee\xc4\xbf=second",
                                        "2.\xbd\xf0\xb6\xee=\xba\xdc\xb6\xe0", "3.\xc8\xd5=32"}));

    RecurringRule next = rentRule();
    ASSERT_EQ(saveRule(*files, ledgerPath(), settingsPath(), next), store::Status::Ok);
    EXPECT_EQ(next.id, 4);  // past every number the file uses, the damaged rules' too
    const std::string now = readAll(settingsPath());
    EXPECT_NE(now.find("3.\xc8\xd5=32\r\n3.\xbf\xaa\xca\xbc=2026-01-01\r\ngarbage=1\r\n"
                       "1.\xcf\xee\xc4\xbf=second\r\nno equals sign\r\n"),
              std::string::npos);
    EXPECT_EQ(readRecurringRules(*files, settingsPath()).rules.size(), 2u);
}

TEST_F(RecurringRulesTest, RulesThatCannotBeKeptAreRefused) {
    RecurringRule noItem = rentRule();
    noItem.item.clear();
    RecurringRule negative = rentRule();
    negative.amount = -1;
    RecurringRule badDay = rentRule();
    badDay.repeat.day = 0;
    RecurringRule unknown = rentRule();
    unknown.id = 7;
    for (RecurringRule* r : {&noItem, &negative, &badDay, &unknown}) {
        EXPECT_EQ(saveRule(*files, ledgerPath(), settingsPath(), *r), store::Status::BadPath);
    }
    EXPECT_FALSE(fs::exists(settingsPath()));
}

// A rule's account as the file has it: absent or empty is 现金 and a save leaves the key out; a
// name the account list may not have is kept as written; a name an entry's account field cannot
// hold (too long, or with the list's ",") damages the rule, named by its 账户 key.
TEST_F(RecurringRulesTest, TheAccountKeyReadsAndWritesBack) {
    const std::string rule1 =
        "1.\xca\xd5\xd6\xa7=\xbf\xaa\xd6\xa7\r\n1.\xcf\xee\xc4\xbf=\xb7\xbf\xd7\xe2\r\n"
        "1.\xbd\xf0\xb6\xee=3000.00\r\n1.\xd6\xdc\xc6\xda=\xc3\xbf\xd4\xc2\r\n"
        "1.\xc8\xd5=1\r\n1.\xbf\xaa\xca\xbc=2026-01-01\r\n";
    const std::string twenty(20, 'a');
    struct Case {
        const char* name;
        std::optional<std::string> value;  // the 1.账户 line's value; none for no line
        bool usable;
        std::string account;  // as read
    };
    const Case cases[] = {
        {"no key", std::nullopt, true, ""},
        {"empty", std::string(), true, ""},
        {"listed", std::string(kCard), true, kCard},
        {"not in the list", std::string("\xbe\xc9\xb4\xe6\xd5\xdb"), true,  // 旧存折
         "\xbe\xc9\xb4\xe6\xd5\xdb"},
        {"as long as the field", twenty, true, twenty},
        {"longer than the field", twenty + "b", false, ""},
        {"with a comma", std::string("a,b"), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = kSection + "\r\n" + rule1;
        if (c.value) text += std::string(kAccountKey) + "=" + *c.value + "\r\n";
        writeAll(settingsPath(), text);
        const RecurringRules read = readRecurringRules(*files, settingsPath());
        if (!c.usable) {
            EXPECT_TRUE(read.rules.empty());
            ASSERT_EQ(read.damaged.size(), 1u);
            EXPECT_EQ(read.damaged[0].key, kAccountKey);
            EXPECT_EQ(read.damaged[0].value, *c.value);
            RecurringRule refused = rentRule();
            refused.account = *c.value;
            EXPECT_EQ(saveRule(*files, ledgerPath(), settingsPath(), refused),
                      store::Status::BadPath);
            EXPECT_EQ(readAll(settingsPath()), text);
            continue;
        }
        ASSERT_EQ(read.rules.size(), 1u);
        EXPECT_TRUE(read.damaged.empty());
        EXPECT_EQ(read.rules[0].account, c.account);

        // Saved again as read, then with the other account: each reads back as saved, and only
        // a rule with an account has the key.
        for (const std::string& account : {c.account, std::string(kCard)}) {
            RecurringRule saved = read.rules[0];
            saved.account = account;
            ASSERT_EQ(saveRule(*files, ledgerPath(), settingsPath(), saved), store::Status::Ok);
            const RecurringRules again = readRecurringRules(*files, settingsPath());
            ASSERT_EQ(again.rules.size(), 1u);
            EXPECT_EQ(again.rules[0], saved);
            EXPECT_EQ(readAll(settingsPath()).find(std::string(kAccountKey) + "=\r\n"),
                      std::string::npos);
            EXPECT_EQ(readAll(settingsPath()).find(kAccountKey) != std::string::npos,
                      !account.empty());
        }
    }
}

// Due entries carry their rule's account into the ledger, asked or automatic; a rule without one
// adds them as every entry without an account is kept, counted in 现金.
TEST_F(RecurringRulesTest, DueEntriesAreAddedInTheRulesAccount) {
    Session session(dir.string());
    ASSERT_EQ(session.openLedger(), 0);
    RecurringRule rent = rentRule({2026, 12, 1});
    rent.account = kCard;
    ASSERT_EQ(session.saveRecurringRule(rent), store::Status::Ok);
    RecurringRule wages = rentRule({2026, 12, 10});
    wages.income = true;
    wages.item = kWages;
    wages.repeat.day = 10;
    wages.automatic = true;
    wages.account = "\xbe\xc9\xb4\xe6\xd5\xdb";  // 旧存折, in no list
    ASSERT_EQ(session.saveRecurringRule(wages), store::Status::Ok);
    RecurringRule cash = rentRule({2026, 12, 5});
    cash.item = "c";
    cash.repeat.day = 5;
    ASSERT_EQ(session.saveRecurringRule(cash), store::Status::Ok);

    const std::vector<DueEntry> due = session.dueRecurring({2026, 12, 13});
    ASSERT_EQ(due.size(), 3u);
    EXPECT_EQ(due[0].entry.account, kCard);
    ASSERT_EQ(session.settleRecurringNow(due, {true, true, true}, kTime).added.size(), 3u);

    std::map<std::string, std::string> accountOf;
    store::RecordStore db;
    ASSERT_TRUE(db.open(ledgerPath()));
    readEntries(db, [&](const EntryView& e) {
        accountOf[std::string(e.item())] = std::string(e.account());
        return true;
    });
    EXPECT_EQ(accountOf, (std::map<std::string, std::string>{
                             {kRent, kCard},
                             {kWages, "\xbe\xc9\xb4\xe6\xd5\xdb"},
                             {"c", ""},
                         }));
}

// A family that did not start the program from August to December is offered every date it
// missed, never one after today; what it skipped and what it added is never offered again.
TEST_F(RecurringRulesTest, CatchUpAfterMonthsAwayOffersEveryMissedDateOnce) {
    Session session(dir.string());
    ASSERT_EQ(session.openLedger(), 0);
    RecurringRule rent = rentRule({2026, 8, 1});
    ASSERT_EQ(session.saveRecurringRule(rent), store::Status::Ok);
    ASSERT_TRUE(session.dueRecurring({2026, 7, 31}).empty());
    RecurringRule weekly = rentRule({2026, 11, 20});
    weekly.item = "w";
    weekly.repeat.unit = RepeatUnit::Week;
    weekly.repeat.day = 6;  // Saturdays
    weekly.paused = true;
    ASSERT_EQ(session.saveRecurringRule(weekly), store::Status::Ok);

    const std::vector<DueEntry> due = session.dueRecurring({2026, 12, 13});
    std::vector<std::string> dates;
    for (const DueEntry& d : due) dates.push_back(isoDateText(d.entry.date));
    EXPECT_EQ(dates, (std::vector<std::string>{"2026-08-01", "2026-09-01", "2026-10-01",
                                               "2026-11-01", "2026-12-01"}));

    // October unticked: skipped, the rest added as one batch at the given time.
    const SettleOutcome outcome =
        session.settleRecurringNow(due, {true, true, false, true, true}, kTime);
    EXPECT_EQ(outcome.status, store::Status::Ok);
    EXPECT_EQ(outcome.added.size(), 4u);
    EXPECT_EQ(outcome.skipped, 1);
    for (const Entry& e : outcome.added) {
        EXPECT_GT(e.serial, 0);
        EXPECT_EQ(e.time, kTime);
    }
    EXPECT_TRUE(session.dueRecurring({2026, 12, 31}).empty());
    const auto byDate = entriesByDate();
    EXPECT_EQ(byDate.size(), 4u);
    EXPECT_EQ(byDate.count("2026-10-01"), 0u);
    EXPECT_EQ(byDate.at("2026-12-01"), (std::vector<std::string>{std::string(kRent) + " 3000.00"}));

    // A month later only January is new; resumed, the weekly rule offers its Saturdays.
    ASSERT_EQ(session.dueRecurring({2027, 1, 1}).size(), 1u);
    weekly.paused = false;
    ASSERT_EQ(session.saveRecurringRule(weekly), store::Status::Ok);
    EXPECT_EQ(session.dueRecurring({2026, 12, 6}).size(), 3u);  // 11-21, 11-28, 12-5
}

// The done mark is written after the entries: when it never reaches the file, the entries in the
// ledger keep their dates from being offered or added again.
TEST_F(RecurringRulesTest, EntriesWhoseMarkWasLostAreNotAddedAgain) {
    Session session(dir.string());
    ASSERT_EQ(session.openLedger(), 0);
    RecurringRule rent = rentRule({2026, 11, 1});
    ASSERT_EQ(session.saveRecurringRule(rent), store::Status::Ok);
    const std::string withoutMark = readAll(settingsPath());
    const std::vector<DueEntry> due = session.dueRecurring({2026, 12, 1});
    ASSERT_EQ(due.size(), 2u);
    ASSERT_EQ(session.settleRecurringNow(due, {true, true}, kTime).added.size(), 2u);
    writeAll(settingsPath(), withoutMark);

    EXPECT_TRUE(session.dueRecurring({2026, 12, 1}).empty());
    const SettleOutcome again = session.settleRecurringNow(due, {true, true}, kTime);
    EXPECT_TRUE(again.added.empty());
    EXPECT_EQ(again.alreadyDone, 2);
    EXPECT_EQ(entriesByDate().size(), 2u);
    EXPECT_EQ(readRecurringRules(*files, settingsPath()).rules[0].doneUpTo, (Date{2026, 12, 1}));
}

// A program killed at any step of a settle (inside the batch of entries, the settings file's
// replace, or between them) leaves a ledger whose next start settles the rest: every due date is
// then in the ledger exactly once, and none is offered again.
TEST_F(RecurringRulesTest, AKillAtAnyStepOfASettleNeverAddsADateTwice) {
    const Date today{2026, 12, 13};
    for (int k = 0;; ++k) {
        fs::remove(settingsPath());
        writeAll(ledgerPath(), emptyLedgerDatabase());
        RecurringRule rent = rentRule({2026, 10, 1});
        ASSERT_EQ(saveRule(*files, ledgerPath(), settingsPath(), rent), store::Status::Ok);

        auto faulty = std::make_shared<testsupport::FaultFileAccess>();
        bool cut = false;
        {
            Session killed(dir.string(), faulty);
            ASSERT_EQ(killed.openLedger(), 0);
            const std::vector<DueEntry> due = killed.dueRecurring(today);
            ASSERT_EQ(due.size(), 3u);
            testsupport::FaultPlan plan;
            plan.stopMutationsAfter = k;
            plan.tornBytes = 7;
            faulty->setPlan(plan);
            killed.settleRecurringNow(due, {true, true, true}, kTime);
            cut = faulty->counts().faults > 0;
        }
        Session next(dir.string());
        ASSERT_EQ(next.openLedger(), 0);
        const std::vector<DueEntry> due = next.dueRecurring(today);
        next.settleRecurringNow(due, std::vector<bool>(due.size(), true), kTime);
        EXPECT_TRUE(next.dueRecurring(today).empty()) << "kill after " << k;
        const auto byDate = entriesByDate();
        EXPECT_EQ(byDate.size(), 3u) << "kill after " << k;
        for (const auto& [date, items] : byDate) {
            EXPECT_EQ(items.size(), 1u) << date << ", kill after " << k;
        }
        if (!cut) break;
    }
}

// Two programs both offer December's rent; the first to settle adds it, the second finds the
// mark the first wrote and adds nothing, whichever of them the user answers first.
TEST_F(RecurringRulesTest, TwoSessionsOfferingTheSameDateAddItOnce) {
    Session first(dir.string());
    Session second(dir.string());
    ASSERT_EQ(first.openLedger(), 0);
    ASSERT_EQ(second.openLedger(), 0);
    RecurringRule rent = rentRule({2026, 12, 1});
    ASSERT_EQ(first.saveRecurringRule(rent), store::Status::Ok);
    const std::vector<DueEntry> seenByFirst = first.dueRecurring({2026, 12, 13});
    const std::vector<DueEntry> seenBySecond = second.dueRecurring({2026, 12, 13});
    ASSERT_EQ(seenByFirst.size(), 1u);
    ASSERT_EQ(seenBySecond, seenByFirst);

    EXPECT_EQ(second.settleRecurringNow(seenBySecond, {true}, kTime).added.size(), 1u);
    const SettleOutcome late = first.settleRecurringNow(seenByFirst, {true}, kTime);
    EXPECT_TRUE(late.added.empty());
    EXPECT_EQ(late.alreadyDone, 1);
    EXPECT_EQ(entriesByDate().at("2026-12-01").size(), 1u);
    EXPECT_TRUE(first.dueRecurring({2026, 12, 13}).empty());
}

// The same with a real second program: both read the due dates, then settle at the same moment,
// many rounds. Every due date ends up in the ledger exactly once.
TEST_F(RecurringRulesTest, TwoProcessesSettlingAtOnceAddEachDateOnce) {
#ifdef _WIN32
    GTEST_SKIP() << "Linux only: two programs started with fork, paced through a pipe";
#else
    {
        Session setup(dir.string());
        ASSERT_EQ(setup.openLedger(), 0);
        for (int day = 1; day <= 28; day += 3) {
            RecurringRule r = rentRule({2025, 1, 1});
            r.item = "r" + std::to_string(day);
            r.repeat.day = day;
            ASSERT_EQ(setup.saveRecurringRule(r), store::Status::Ok);
        }
    }
    const Date today{2026, 12, 31};
    int fromParent = 0;
    int fromChild = 0;
    for (int round = 0; round < 4; ++round) {
        const Date upTo{2025 + round / 2, round % 2 == 0 ? 6 : 12, 30};
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::alarm(30);
            ::close(go[1]);
            Session child(dir.string());
            int added = 0;
            if (child.openLedger() == 0) {
                const std::vector<DueEntry> due = child.dueRecurring(upTo);
                char c;
                if (::read(go[0], &c, 1) == 1) {
                    added = static_cast<int>(
                        child.settleRecurringNow(due, std::vector<bool>(due.size(), true), kTime)
                            .added.size());
                }
            }
            ::_exit(added);
        }
        ::close(go[0]);
        Session parent(dir.string());
        ASSERT_EQ(parent.openLedger(), 0);
        const std::vector<DueEntry> due = parent.dueRecurring(upTo);
        ASSERT_FALSE(due.empty());
        ::usleep(20000);  // the child has read its due dates by now, as often as not
        ASSERT_EQ(::write(go[1], "g", 1), 1);
        ::close(go[1]);
        fromParent += static_cast<int>(
            parent.settleRecurringNow(due, std::vector<bool>(due.size(), true), kTime)
                .added.size());
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        fromChild += WEXITSTATUS(status);
    }
    // Every rule's dates from its start up to the last round's day, each once.
    Session check(dir.string());
    ASSERT_EQ(check.openLedger(), 0);
    EXPECT_TRUE(check.dueRecurring({2026, 12, 30}).empty());
    int expected = 0;
    for (const RecurringRule& r : check.recurringRules().rules) {
        expected += static_cast<int>(occurrences(r.repeat, {}, {2026, 12, 30}).size());
    }
    std::map<std::string, int> copies;
    int total = 0;
    for (const auto& [date, items] : entriesByDate()) {
        for (const std::string& item : items) {
            EXPECT_EQ(++copies[date + item], 1) << date << " " << item;
            ++total;
        }
    }
    EXPECT_EQ(total, expected);
    EXPECT_EQ(fromParent + fromChild, expected);
    (void)today;
#endif
}

}  // namespace
}  // namespace ledger
