#pragma once

// The benchmarks' ledgers of many entries: one per size, written once per run in a temporary
// folder, without flushes, and removed when the run ends.

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "ledger/entries/entry.h"
#include "ledger/entries/ledger_schema.h"
#include "tests/ledger/entry_file.h"

// A folder holding a ledger of `entries` entries spread evenly over 2015-01-01..2024-12-31, a
// quarter of them income, written record by record in the format's layout.
class LedgerDir {
  public:
    explicit LedgerDir(int entries) {
        using namespace ledgertest;
        const std::string path = QFile::encodeName(dir_.filePath("Database.edb")).toStdString();
        std::string header = ledger::emptyLedgerDatabase();
        putInt(header, 16, entries);
        putInt(header, 20, ledger::kFirstSerial + entries);
        std::ofstream out(path, std::ios::binary);
        out << header;
        static const char* const kItems[] = {"\xce\xe7\xb7\xb9", "\xb3\xb5\xb7\xd1",
                                             "\xb9\xa4\xd7\xca"};  // 午饭 车费 工资
        const QDate first(2015, 1, 1);
        const int days = static_cast<int>(first.daysTo(QDate(2024, 12, 31))) + 1;
        std::string chunk;
        for (int i = 0; i < entries; ++i) {
            const QDate d = first.addDays(static_cast<qint64>(i) * days / entries);
            const size_t at = chunk.size();
            chunk.resize(at + ledger::kLedgerRecordLength, '\0');
            putInt(chunk, at, ledger::kFirstSerial + i);
            chunk[at + kAtKind] = i % 4 == 0 ? 1 : 0;
            putInt(chunk, at + kAtYear, d.year());
            putInt(chunk, at + kAtMonth, d.month());
            putInt(chunk, at + kAtDay, d.day());
            putText(chunk, at + kAtTime, kFixtureTime, ledger::kTimeWidth);
            putText(chunk, at + kAtItem, kItems[i % 3], ledger::kItemWidth);
            const float amount = static_cast<float>(1 + i % 997) / 4.0f;
            std::memcpy(&chunk[at + kAtAmount], &amount, 4);
            if (chunk.size() > (1u << 22)) {
                out << chunk;
                chunk.clear();
            }
        }
        out << chunk;
    }
    std::string path() const { return QFile::encodeName(dir_.path()).toStdString(); }
    std::string ledgerPath() const { return path() + "/Database.edb"; }

  private:
    QTemporaryDir dir_;
};

inline LedgerDir& ledgerOf(int entries) {
    static std::map<int, std::unique_ptr<LedgerDir>> made;
    auto& slot = made[entries];
    if (!slot) slot = std::make_unique<LedgerDir>(entries);
    return *slot;
}
