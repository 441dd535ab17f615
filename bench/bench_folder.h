#pragma once

// A benchmark's own folder under the system's temporary folder, made unique to the run and
// removed with everything in it when the object goes (at the end of the run for a static one).

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class BenchFolder {
  public:
    explicit BenchFolder(const std::string& name) {
        std::string pattern = (std::filesystem::temp_directory_path() / (name + "_XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~BenchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // A file in the folder.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};
