#pragma once

// The order an export writes its entries in, without holding the entries: date order, time order
// within a day, the source's order kept between entries of the same minute. Definition: an entry's
// walk number is its place among the entries that pass the filter, in the source's own walk order;
// its place is its number in date order.
//
// A first walk keeps 14 bytes an entry (its serial, an 8-byte key of its day and walk number, and
// its minute of the day),
// then 8 (its serial, and its place when the walk was not in date order already); each later walk
// hands out the entries of a span of places, one span per walk, so what is held at once is one
// span's rows, whatever the ledger's size. A source that comes in date order (the index in memory,
// a ledger kept day by day) takes one walk after the first.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ledger/index/entry_source.h"

namespace exchange {

struct ExportFilter;

// The rows an export holds at most at once, in the span of one walk, and the bytes they may take
// there (each row's size reckoned from its texts' lengths by the first walk).
inline constexpr size_t kExportRowsPerWalk = size_t{1} << 19;
inline constexpr size_t kExportBytesPerWalk = size_t{40} << 20;

class ExportOrder {
  public:
    // The first walk: finds the entries of `source` that pass `filter`, their places, and the
    // spans of places the later walks hand out, each at most `rowsPerWalk` rows and
    // kExportBytesPerWalk bytes (a row larger than that is a span of its own). Hands each entry
    // to `seen` (may be empty) in walk order. False with `error` (UTF-8) when the walk broke off.
    bool plan(ledger::EntrySource& source, const ExportFilter& filter, size_t rowsPerWalk,
              const std::function<void(const ledger::EntryRef&)>& seen, std::string& error);
    size_t count() const { return serials_.size(); }
    // Whether the first walk came in date order already.
    bool inOrder() const { return place_.empty(); }

    // Hands every planned entry to `keep` with its slot (its place less its span's first),
    // walking `source` once per span; once every entry of a span [first, end) has been kept,
    // calls `spanDone(first, end)`, spans in order, and stops when it returns false. False with
    // `error` set when a walk broke off or the source no longer holds what the first walk found
    // (another instance changed the ledger meanwhile); when `spanDone` failed, `error` is its
    // caller's to set.
    bool walk(ledger::EntrySource& source, const ExportFilter& filter,
              const std::function<void(const ledger::EntryRef&, size_t slot)>& keep,
              const std::function<bool(size_t first, size_t end)>& spanDone, std::string& error);

  private:
    std::vector<int32_t> serials_;  // by walk number
    std::vector<uint32_t> place_;   // by walk number; empty when the walk is in date order
    std::vector<size_t> spanEnds_;  // the end place of each span, in order
};

}  // namespace exchange
