// The conversions of charset.h through glibc's iconv.

#include <iconv.h>

#include <cerrno>

#include "ledger/entries/charset.h"

namespace ledger {
namespace {

// glibc's name for code page 936 (an alias of its GBK module, which also maps 0x80 to the euro
// sign as the code page does); GB18030 is a different, larger code.
constexpr const char* kGbkName = "CP936";

// One conversion descriptor per direction and thread: iconv_t keeps shift state and may not be
// shared between threads, and opening one for every text would cost more than the conversion.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    Converted convert(std::string_view& in, std::string& out) {
        if (!ok()) return Converted::Invalid;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buf[1024];
        while (!in.empty()) {
            char* src = const_cast<char*>(in.data());
            size_t left = in.size();
            char* dst = buf;
            size_t room = sizeof buf;
            const size_t r = iconv(cd_, &src, &left, &dst, &room);
            const int err = r == static_cast<size_t>(-1) ? errno : 0;
            out.append(buf, static_cast<size_t>(dst - buf));
            in.remove_prefix(in.size() - left);
            if (err == EINVAL) return Converted::Cut;
            if (err != 0 && err != E2BIG) return Converted::Invalid;
        }
        return Converted::All;
    }

  private:
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    iconv_t cd_;
};

}  // namespace

Converted decodeText(Charset from, std::string_view& in, std::string& out) {
    if (from == Charset::Gbk) {
        thread_local Converter c("UTF-8", kGbkName);
        return c.convert(in, out);
    }
    thread_local Converter c("UTF-8", "GB18030");
    return c.convert(in, out);
}

Converted encodeGbk(std::string_view& in, std::string& out) {
    thread_local Converter c(kGbkName, "UTF-8");
    return c.convert(in, out);
}

}  // namespace ledger
