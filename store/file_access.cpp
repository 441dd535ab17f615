#include "store/file_access.h"

#include <chrono>
#include <thread>

// What every side of the file seam shares; the sides themselves are file_access_posix.cpp and
// file_access_win32.cpp, one of them built (store/CMakeLists.txt).

namespace store {

int64_t FileAccess::nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void FileAccess::sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

Status FileAccess::createTemporaryFolder(std::filesystem::path& /*out*/) { return Status::Unknown; }

std::filesystem::path pathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

std::string utf8Join(const FilePath& folder, const FilePath& name) {
    return utf8FromPath(folder / name);
}

}  // namespace store
