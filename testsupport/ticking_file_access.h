#pragma once

// Files whose time stamps have the granularity of a clock's tick, over an access whose clock
// moves only when asked to pause (the in-memory one): a stamp taken within `tickMs` of the last
// write or cut of any of its files is racy, as a real file system's is within its granularity.
// The time the store spends waiting for a stamp that is no longer racy is then the clock's move.

#include <cstdint>
#include <memory>
#include <utility>

#include "testsupport/forwarding_file_access.h"

namespace testsupport {

class TickingFileAccess : public ForwardingFileAccess {
  public:
    TickingFileAccess(std::shared_ptr<store::FileAccess> inner, int tickMs)
        : ForwardingFileAccess(std::move(inner)), tickMs_(tickMs) {}

  protected:
    std::unique_ptr<store::File> wrap(std::unique_ptr<store::File> file) override {
        return std::make_unique<TickingFile>(std::move(file), *this);
    }

  private:
    class TickingFile : public ForwardingFile {
      public:
        TickingFile(std::unique_ptr<store::File> inner, TickingFileAccess& files)
            : ForwardingFile(std::move(inner)), files_(files) {}
        store::IoResult writeAt(int64_t offset, const void* buffer, size_t n) override {
            files_.lastChangeMs_ = files_.nowMs();
            return inner_->writeAt(offset, buffer, n);
        }
        store::Status truncate(int64_t length) override {
            files_.lastChangeMs_ = files_.nowMs();
            return inner_->truncate(length);
        }
        store::Status stamp(store::FileStamp& out) override {
            store::Status s = inner_->stamp(out);
            out.racy = files_.nowMs() - files_.lastChangeMs_ < files_.tickMs_;
            return s;
        }

      private:
        TickingFileAccess& files_;
    };

    int tickMs_;
    int64_t lastChangeMs_ = INT64_MIN / 2;
};

}  // namespace testsupport
