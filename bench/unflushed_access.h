#pragma once

// The real file access with every flush skipped: for building a benchmark's fixtures quickly,
// and for measuring what the flushes cost beside the same work with them.

#include <filesystem>
#include <memory>

#include "store/file_access.h"
#include "testsupport/forwarding_file_access.h"

namespace bench {

class UnflushedAccess : public testsupport::ForwardingFileAccess {
  public:
    store::Status syncFolder(const store::FilePath&) override { return store::Status::Ok; }

  protected:
    std::unique_ptr<store::File> wrap(std::unique_ptr<store::File> file) override {
        return std::make_unique<Unflushed>(std::move(file));
    }

  private:
    class Unflushed : public testsupport::ForwardingFile {
      public:
        using ForwardingFile::ForwardingFile;
        store::Status sync() override { return store::Status::Ok; }
    };
};

inline std::shared_ptr<store::FileAccess> unflushed() {
    static auto access = std::make_shared<UnflushedAccess>();
    return access;
}

}  // namespace bench
