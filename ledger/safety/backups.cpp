#include "ledger/safety/backups.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <tuple>

#include "ledger/entries/gbk.h"
#include "ledger/entries/ledger_open.h"
#include "ledger/entries/ledger_schema.h"
#include "store/coding.h"
#include "store/format.h"
#include "store/whole_file.h"

namespace ledger {

namespace {

namespace fs = std::filesystem;
namespace fmt = store::format;

constexpr char kDatabasePrefix[] = "Database-";
constexpr char kSettingsPrefix[] = "pz-";
constexpr char kRecyclePrefix[] = "Recycle-";
constexpr char kBeforeRestore[] = "-before-restore";
constexpr char kBeforeRepair[] = "-before-repair";
// The settings file is copied as it is, up to a size no settings file of the program reaches.
constexpr size_t kSettingsCopyLimit = size_t{64} << 20;

bool digits(const std::string& s, size_t at, size_t n) {
    if (at + n > s.size()) return false;
    return std::all_of(s.begin() + static_cast<ptrdiff_t>(at),
                       s.begin() + static_cast<ptrdiff_t>(at + n),
                       [](char c) { return c >= '0' && c <= '9'; });
}

int32_t number(const std::string& s, size_t at, size_t n) {
    return static_cast<int32_t>(std::stoi(s.substr(at, n)));
}

std::string dayText(const Date& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
    return buf;
}

int32_t monthIndex(const Date& d) { return d.year * 12 + d.month - 1; }

bool newer(const Date& a, const Date& b) {
    return std::tie(a.year, a.month, a.day) > std::tie(b.year, b.month, b.day);
}

std::string gbk(const std::string& utf8) { return utf8ToGbk(utf8).value_or(std::string()); }

std::string inFolder(const std::string& folder, const std::string& name) {
    return store::utf8Join(folder, name);
}

// The bytes of a ledger database that every file of its layout shares: the record length, and
// the field count with the descriptors. `empty` is the empty database of the table.
bool sameLayout(const std::string& bytes, const std::string& empty) {
    const auto start = static_cast<size_t>(fmt::kFieldCountOffset);
    const size_t end = empty.size();
    const auto rl = static_cast<size_t>(fmt::kRecordLengthOffset);
    return bytes.size() >= end && bytes.compare(0, 4, empty, 0, 4) == 0 &&
           bytes.compare(rl, 4, empty, rl, 4) == 0 &&
           bytes.compare(start, end - start, empty, start, end - start) == 0;
}

// The header and descriptors of the file at `path`, and its size.
store::Status readHead(store::FileAccess& files, const std::string& path, std::string& head,
                       int64_t& size) {
    std::unique_ptr<store::File> file;
    store::Status s = files.open(path, false, file);
    if (s != store::Status::Ok) return s;
    store::IoResult sz = file->size();
    if (!sz.ok()) return sz.status;
    size = sz.bytes;
    head.assign(emptyLedgerDatabase().size(), '\0');
    store::IoResult r = file->readAt(0, head.data(), head.size());
    if (!r.ok()) return r.status;
    head.resize(static_cast<size_t>(r.bytes));
    return store::Status::Ok;
}

int32_t countedEntries(const std::string& head) {
    return store::coding::decodeI32(head.data() + fmt::kCountOffset);
}

}  // namespace

std::optional<BackupName> parseBackupName(const std::string& name) {
    BackupName out;
    std::string rest;
    auto between = [&](const char* prefix, const char* extension) {
        const size_t p = std::char_traits<char>::length(prefix);
        const size_t e = std::char_traits<char>::length(extension);
        if (!name.starts_with(prefix) || !name.ends_with(extension) || name.size() < p + e) {
            return false;
        }
        rest = name.substr(p, name.size() - p - e);
        return true;
    };
    if (between(kDatabasePrefix, ".edb")) {
        out.database = true;
    } else if (between(kRecyclePrefix, ".edb")) {
        out.recycleBin = true;
    } else if (!between(kSettingsPrefix, ".ini")) {
        return std::nullopt;
    }
    if (!digits(rest, 0, 8)) return std::nullopt;
    out.date = {number(rest, 0, 4), number(rest, 4, 2), number(rest, 6, 2)};
    if (out.date.month < 1 || out.date.month > 12 || out.date.day < 1 || out.date.day > 31) {
        return std::nullopt;
    }
    if (rest.size() == 8) return out.recycleBin ? std::nullopt : std::optional(out);
    // YYYYMMDD-HHMMSS[-n]-before-restore, or -before-repair for a database or the bin
    if (rest.size() < 15 || rest[8] != '-' || !digits(rest, 9, 6)) return std::nullopt;
    const bool restore = rest.ends_with(kBeforeRestore) && !out.recycleBin;
    const bool repair = rest.ends_with(kBeforeRepair) && (out.database || out.recycleBin);
    if (!restore && !repair) return std::nullopt;
    const size_t tag = std::char_traits<char>::length(restore ? kBeforeRestore : kBeforeRepair);
    if (rest.size() < 15 + tag) return std::nullopt;
    std::string attempt = rest.substr(15, rest.size() - 15 - tag);
    if (!attempt.empty() &&
        (attempt[0] != '-' || attempt.size() < 2 || !digits(attempt, 1, attempt.size() - 1))) {
        return std::nullopt;
    }
    out.beforeRestore = restore;
    out.beforeRepair = repair;
    out.hour = number(rest, 9, 2);
    out.minute = number(rest, 11, 2);
    out.second = number(rest, 13, 2);
    return out;
}

std::string dailyDatabaseName(const Date& day) { return kDatabasePrefix + dayText(day) + ".edb"; }
std::string dailySettingsName(const Date& day) { return kSettingsPrefix + dayText(day) + ".ini"; }

std::vector<Date> keptBackupDates(std::vector<Date> dates, const Date& today) {
    std::sort(dates.begin(), dates.end(), newer);
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    // Newest first: the dates after today lead, and are kept without being counted.
    const auto real =
        std::find_if(dates.begin(), dates.end(), [&](const Date& d) { return !newer(d, today); });
    std::vector<Date> kept(dates.begin(), real);
    dates.erase(dates.begin(), real);
    kept.insert(kept.end(), dates.begin(),
                dates.begin() +
                    std::min<ptrdiff_t>(kDailyBackupsKept, static_cast<ptrdiff_t>(dates.size())));
    // Newest first, so the last date seen of a month is its first backup.
    std::map<int32_t, Date> firstOfMonth;
    const int32_t now = monthIndex(today);
    for (const Date& d : dates) {
        int32_t m = monthIndex(d);
        if (m <= now && m > now - kMonthlyBackupsKept) firstOfMonth[m] = d;
    }
    for (const auto& [month, d] : firstOfMonth) {
        if (std::find(kept.begin(), kept.end(), d) == kept.end()) kept.push_back(d);
    }
    std::sort(kept.begin(), kept.end(), newer);
    return kept;
}

void removeLeftoverTemporaries(store::FileAccess& files, const std::string& folder,
                               const std::vector<std::string>& of) {
    std::vector<fs::path> names;
    if (files.listFiles(folder, names) != store::Status::Ok) return;
    for (const fs::path& n : names) {
        // The atomic replace's temporary names: the final name, ".tmp", the process, ".", a count.
        std::string name = store::utf8FromPath(n);
        size_t at = name.rfind(".tmp");
        if (at == std::string::npos) continue;
        if (!of.empty() && std::find(of.begin(), of.end(), name.substr(0, at)) == of.end()) {
            continue;
        }
        std::string tail = name.substr(at + 4);
        size_t dot = tail.find('.');
        if (dot == std::string::npos || dot == 0 || !digits(tail, 0, dot) ||
            dot + 1 >= tail.size() || !digits(tail, dot + 1, tail.size() - dot - 1)) {
            continue;
        }
        // One that cannot be removed now is tried again at the next start.
        files.removeFile(inFolder(folder, name));
    }
}

void tidyLedgerFolder(store::FileAccess& files, const std::string& ledgerFolder,
                      const std::string& backupFolder) {
    removeLeftoverTemporaries(files, ledgerFolder, {"Database.edb", "Recycle.edb", "pz.ini"});
    std::vector<fs::path> names;
    if (files.listFiles(ledgerFolder, names) != store::Status::Ok) return;
    // A copy made before a repair or a conversion, killed before it got its name.
    std::vector<std::string> copies;
    for (const fs::path& n : names) {
        const std::string name = store::utf8FromPath(n);
        const size_t at = name.rfind(".tmp");
        if (at == std::string::npos) continue;
        const auto parsed = parseBackupName(name.substr(0, at));
        if (parsed && parsed->beforeRepair) copies.push_back(name.substr(0, at));
    }
    if (!copies.empty()) {
        removeLeftoverTemporaries(files, ledgerFolder, copies);
        names.clear();
        if (files.listFiles(ledgerFolder, names) != store::Status::Ok) return;
    }
    bool folderMade = false;
    int moved = 0;
    for (const fs::path& n : names) {
        const std::string name = store::utf8FromPath(n);
        const auto parsed = parseBackupName(name);
        if (!parsed || !parsed->beforeRepair) continue;
        if (!folderMade) {
            if (files.createFolder(backupFolder) != store::Status::Ok) return;
            folderMade = true;
        }
        // A name taken in the folder already gets a number of its own: nothing is replaced.
        const std::string stamp = name.substr(0, name.find('-') + 16);  // Database-YYYYMMDD-HHMMSS
        for (int attempt = 1; attempt <= 100; ++attempt) {
            std::string to = stamp;
            if (attempt > 1) to += "-" + std::to_string(attempt);
            to += kBeforeRepair;
            to += ".edb";
            store::PathInfo there;
            if (files.stat(inFolder(backupFolder, to), there) != store::Status::Ok) break;
            if (there.kind != store::PathKind::Missing) continue;
            if (files.rename(inFolder(ledgerFolder, name), inFolder(backupFolder, to), false) ==
                store::Status::Ok) {
                ++moved;
            }
            break;
        }
    }
    if (moved > 0) {
        files.syncFolder(backupFolder);
        files.syncFolder(ledgerFolder);
    }
}

store::Status makeDailyBackup(store::FileAccess& files, store::RecordStore& store,
                              const std::string& folder, const std::string& settingsPath,
                              const Date& today, std::vector<Date>* datedAfterToday,
                              const std::atomic<bool>* stop, bool replaceToday) {
    if (datedAfterToday) datedAfterToday->clear();
    auto stopped = [stop] { return stop != nullptr && stop->load(); };
    if (!store.isOpen()) return store::Status::NotOpen;
    store::Status s = files.createFolder(folder);
    if (s != store::Status::Ok) return s;
    removeLeftoverTemporaries(files, folder);
    const std::string database = inFolder(folder, dailyDatabaseName(today));
    store::PathInfo info;
    s = files.stat(database, info);
    if (s != store::Status::Ok) return s;
    const bool hadToday = info.kind == store::PathKind::File;
    if (hadToday && !replaceToday) return store::Status::Ok;  // made at an earlier start

    // The settings copy goes first: the database copy is what marks the day's backup as made.
    std::string settings;
    const std::string settingsCopy = inFolder(folder, dailySettingsName(today));
    bool settingsCopied = false;
    if (store::readWholeFile(files, settingsPath, kSettingsCopyLimit, settings) ==
        store::Status::Ok) {
        s = store::replaceWholeFile(files, settingsCopy, settings);
        if (s != store::Status::Ok) return s;
        settingsCopied = true;
    }
    // Without its database copy the settings copy is no backup: it goes with a failed one.
    auto failed = [&](store::Status why) {
        // Made again over an earlier one, the newer settings copy stays with that database copy.
        if (settingsCopied && !hadToday) files.removeFile(settingsCopy);
        return why;
    };
    // The database goes piece by piece, so that a ledger of hundreds of MB is never held in
    // memory, and is a copy of one moment: each piece is read under the store's whole-file lock,
    // and the copy is thrown away and made again when a write got in between two pieces. Only
    // the last attempt holds the whole file throughout, so that writes cannot starve the backup.
    for (int attempt = 1;; ++attempt) {
        const bool last = attempt >= kBackupCopyAttempts;
        bool changed = false;
        s = store::replaceWholeFileWith(files, database, [&](const store::ChunkWriter& write) {
            const store::ChunkWriter piece = [&](std::string_view chunk) {
                return stopped() ? store::Status::Unknown : write(chunk);
            };
            const bool copied = last ? store.copyWholeFile(piece)
                                     : store.copyWholeFileBetweenWrites(piece, changed);
            if (!copied) {
                const auto why = static_cast<store::Status>(store::RecordStore::lastError());
                return why != store::Status::Ok ? why : store::Status::Unknown;
            }
            // A stop asked for while the last piece was written still names no copy.
            return stopped() ? store::Status::Unknown : store::Status::Ok;
        });
        if (s == store::Status::Ok) break;
        if (!changed || last || stopped()) return failed(s);
    }

    std::vector<fs::path> names;
    if (files.listFiles(folder, names) != store::Status::Ok) return store::Status::Ok;
    std::vector<Date> dates;
    for (const fs::path& n : names) {
        auto parsed = parseBackupName(store::utf8FromPath(n));
        if (parsed && parsed->database && !parsed->beforeRestore && !parsed->beforeRepair)
            dates.push_back(parsed->date);
    }
    const std::vector<Date> kept = keptBackupDates(dates, today);
    if (datedAfterToday) {
        std::copy_if(kept.begin(), kept.end(), std::back_inserter(*datedAfterToday),
                     [&](const Date& d) { return newer(d, today); });
    }
    // The copies a repair kept are rotated by their own dates, as the daily backups by theirs.
    std::vector<Date> repairDates;
    for (const fs::path& n : names) {
        auto parsed = parseBackupName(store::utf8FromPath(n));
        if (parsed && parsed->beforeRepair) repairDates.push_back(parsed->date);
    }
    const std::vector<Date> repairsKept = keptBackupDates(repairDates, today);
    for (const fs::path& n : names) {
        auto parsed = parseBackupName(store::utf8FromPath(n));
        if (!parsed || parsed->beforeRestore) continue;
        // A settings copy after today stays even without its database copy: no date after
        // today is rotation's to judge.
        if (newer(parsed->date, today)) continue;
        const std::vector<Date>& keep = parsed->beforeRepair ? repairsKept : kept;
        if (std::find(keep.begin(), keep.end(), parsed->date) != keep.end()) continue;
        // A copy that cannot be removed now is removed at a later backup.
        files.removeFile(inFolder(folder, store::utf8FromPath(n)));
    }
    return store::Status::Ok;
}

store::Status listBackups(store::FileAccess& files, const std::string& folder,
                          std::vector<BackupInfo>& out) {
    out.clear();
    std::vector<fs::path> names;
    store::Status s = files.listFiles(folder, names);
    if (s == store::Status::NotFound) return store::Status::Ok;
    if (s != store::Status::Ok) return s;
    std::map<std::string, std::string> settingsFor;  // the date and time part -> pz name
    for (const fs::path& n : names) {
        std::string name = store::utf8FromPath(n);
        if (parseBackupName(name) && name.starts_with(kSettingsPrefix)) {
            settingsFor[name.substr(sizeof kSettingsPrefix - 1,
                                    name.size() - (sizeof kSettingsPrefix - 1) - 4)] = name;
        }
    }
    for (const fs::path& n : names) {
        std::string name = store::utf8FromPath(n);
        auto parsed = parseBackupName(name);
        if (!parsed || !parsed->database) continue;
        BackupInfo b;
        b.databaseName = name;
        std::string stamp =
            name.substr(sizeof kDatabasePrefix - 1, name.size() - (sizeof kDatabasePrefix - 1) - 4);
        if (auto it = settingsFor.find(stamp); it != settingsFor.end()) b.settingsName = it->second;
        b.date = parsed->date;
        b.beforeRestore = parsed->beforeRestore;
        b.beforeRepair = parsed->beforeRepair;
        b.hour = parsed->hour;
        b.minute = parsed->minute;
        b.second = parsed->second;
        std::string head;
        if (readHead(files, inFolder(folder, name), head, b.size) == store::Status::Ok &&
            (sameLayout(head, emptyLedgerDatabase()) ||
             sameLayout(head, emptyNineFieldDatabase()))) {
            b.entries = countedEntries(head);
        }
        out.push_back(std::move(b));
    }
    std::stable_sort(out.begin(), out.end(), [](const BackupInfo& a, const BackupInfo& b) {
        return std::tie(a.date.year, a.date.month, a.date.day, a.hour, a.minute, a.second,
                        a.databaseName) > std::tie(b.date.year, b.date.month, b.date.day, b.hour,
                                                   b.minute, b.second, b.databaseName);
    });
    return store::Status::Ok;
}

bool isLedgerDatabase(const std::string& bytes) {
    // A backup made before entries had accounts is a ledger too: the start after its restore
    // converts it.
    static const std::string current = emptyLedgerDatabase(), nine = emptyNineFieldDatabase();
    const std::string* empty = sameLayout(bytes, current) ? &current
                               : sameLayout(bytes, nine)  ? &nine
                                                          : nullptr;
    if (empty == nullptr) return false;
    const int32_t count = countedEntries(bytes);
    const int32_t length = store::coding::decodeI32(bytes.data() + fmt::kRecordLengthOffset);
    return count >= 0 && static_cast<int64_t>(empty->size()) + int64_t{count} * length <=
                             static_cast<int64_t>(bytes.size());
}

std::string backupFailureReason(store::Status why) {
    switch (why) {
        case store::Status::AccessDenied:
            return gbk("备份文件夹不能写入（没有写入权限，或磁盘只读）");
        case store::Status::BadPath:
            return gbk("backup 不是一个文件夹");
        case store::Status::NoMemory:
            return gbk("内存不足，无法读入整个账本");
        default:
            break;
    }
    return writeFailureReason(why);
}

}  // namespace ledger
