#pragma once

// Every file access of import and export: reading the user's bill and writing the user's export
// file, through the program's file seam (so the fault-injecting layer reaches them too).

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/bill_import.h"
#include "store/file_access.h"
#include "store/whole_file.h"

namespace exchange {

// The whole file at `path`, refused when it is longer than `byteLimit`. On failure returns false
// and sets `error` to a reason in UTF-8; `bytes` is then unspecified.
bool readUserFile(const std::string& path, int64_t byteLimit, std::string& bytes,
                  std::string& error, store::FileAccess& files = *store::systemFileAccess());

// The user's file to import, read piece by piece as the import parses it. The pieces may be read
// on another thread than the one that opened it; every file access the program uses opens and
// reads a file of its own safely from any thread.
class UserFileSource : public ImportSource {
  public:
    // Opens the file at `path`; false with `error` (UTF-8) when it cannot be opened, is not a
    // regular file, or is longer than `byteLimit`.
    bool open(const std::string& path, int64_t byteLimit, std::string& error,
              store::FileAccess& files = *store::systemFileAccess());
    int64_t size() const override { return size_; }
    // A file that grew past the limit since it was opened is refused, as it would have been then.
    bool read(int64_t offset, char* buffer, size_t n, size_t& got, ImportError& error) override;

  private:
    std::unique_ptr<store::File> file_;
    int64_t size_ = 0;
    int64_t limit_ = 0;
};

// Replaces (or creates) the file at `path` with `bytes`: written to a temporary file beside it,
// flushed to disk, renamed over `path` and the folder flushed, so a reader sees either the old
// file or the whole new one. On failure returns false with `error` set and `path` as it was.
bool writeUserFile(const std::string& path, const std::string& bytes, std::string& error,
                   store::FileAccess& files = *store::systemFileAccess());

// As writeUserFile, with the bytes handed out piece by piece by `produce`, so that a large file is
// never held whole. A `produce` that fails sets its own reason in `error` before it returns, and
// leaves `path` as it was.
bool writeUserFileWith(const std::string& path, const store::WholeFileProducer& produce,
                       std::string& error, store::FileAccess& files = *store::systemFileAccess());

// Creates the file at `path` with `bytes` unless a file is there already: written to a temporary
// file beside it, flushed, then linked into place, so that a file another program made meanwhile
// is never replaced and no one ever sees a part of it. True when the file is there afterwards
// (`created` says whether this call made it); false with `error` set otherwise.
bool createUserFile(const std::string& path, const std::string& bytes, bool& created,
                    std::string& error, store::FileAccess& files = *store::systemFileAccess());

// A new folder only this user can enter, under the system's temporary folder, removed with all
// it holds when the object goes. path() is empty when it could not be made.
class PrivateTempDir {
  public:
    PrivateTempDir();
    ~PrivateTempDir();
    PrivateTempDir(const PrivateTempDir&) = delete;
    PrivateTempDir& operator=(const PrivateTempDir&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace exchange
