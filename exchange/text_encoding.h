#pragma once

// The encodings a bill file comes in and the ledger's GBK texts. Bills are read as UTF-8 (what
// WeChat Pay writes, often with a byte-order mark) or GB18030 (what Alipay writes, and a superset
// of the GBK this program exports with --encoding gbk); everything is parsed as UTF-8 and turned
// into GBK only when it becomes an entry's text.

#include <string>
#include <string_view>

namespace exchange {

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view bytes);

// The UTF-8 text of a file's bytes: a UTF-8 byte-order mark is dropped; valid UTF-8 is taken as
// it is; anything else is read as GB18030. False when it is neither (the text is then empty).
bool decodeFileText(std::string_view bytes, std::string& utf8);

// Checks UTF-8 piece by piece, as a file is read: a character may be cut between two pieces.
class Utf8Check {
  public:
    // Whether the text so far, `piece` included, is well-formed UTF-8 (a character cut at the end
    // of `piece` waits for the next one).
    bool feed(std::string_view piece);
    // Whether the text ended on a whole character.
    bool finish() const { return pending_.empty(); }

  private:
    std::string pending_;  // the first bytes of a character cut at the end of the last piece
};

// Turns GB18030 into UTF-8 piece by piece, as a file is read.
class Gb18030Decoder {
  public:
    // Replaces `out` with the UTF-8 of `piece`; a character cut at the end of `piece` is decoded
    // with the next one. False when the bytes are not GB18030.
    bool feed(std::string_view piece, std::string& out);
    // Whether the text ended on a whole character.
    bool finish() const { return pending_.empty(); }

  private:
    std::string pending_;  // the first bytes of a character cut at the end of the last piece
};

// The GBK form of `utf8`, cut at a character boundary to at most `maxBytes` bytes. A character
// with no GBK form is replaced rather than failing the whole row or being lost: ¥ by ￥, a
// no-break space by a space, an en dash by -, anything else (an emoji in a payee's name) by □.
std::string toGbkCut(std::string_view utf8, int maxBytes);

}  // namespace exchange
