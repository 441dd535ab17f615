/*
 * Reads the rows of a workbook's first sheet from zip bytes held in memory, passing each row to a
 * sink as soon as it is closed. Minizip reads the zip through memory callbacks, each XML part is
 * streamed in 64 KB pieces to expat, and a handler struct per part keeps only what it needs. The
 * parts are read in a fixed order: workbook.xml gives the first sheet's relationship id, the rels
 * part maps that id to a path, and sharedStrings.xml is read into memory before the sheet because
 * sheet cells refer to its strings by index. Limits on part size, shared strings, rows, columns
 * and cell length end the read with an ImportError instead of letting memory grow.
 */
#include "exchange/xlsx_rows.h"

#include <expat.h>
#include <minizip/unzip.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace exchange {

namespace {

// The zip's bytes as minizip's file: it reads, seeks and tells over memory, never a file.
struct MemoryZip {
    std::string_view bytes;
    // Read position; memSeek refuses any target past the end and memRead advances only by what it
    // copied, so it never exceeds bytes.size().
    size_t at = 0;
};

// Returns opaque, which is &mem_, so every other callback receives the MemoryZip as its stream;
// the file name and mode are ignored.
voidpf memOpen(voidpf opaque, const void*, int) { return opaque; }
uLong memRead(voidpf, voidpf stream, void* buf, uLong size) {
    auto* z = static_cast<MemoryZip*>(stream);
    // Copies the smaller of the request and what is left: a request for 100 bytes with 30 left
    // copies 30, and at the end it copies 0, which minizip takes as end of data.
    const size_t n = std::min<size_t>(size, z->bytes.size() - std::min(z->at, z->bytes.size()));
    if (n > 0) std::memcpy(buf, z->bytes.data() + z->at, n);
    z->at += n;
    return static_cast<uLong>(n);
}
// The zip is only read, so every write reports zero bytes written.
uLong memWrite(voidpf, voidpf, const void*, uLong) { return 0; }
ZPOS64_T memTell(voidpf, voidpf stream) { return static_cast<MemoryZip*>(stream)->at; }
long memSeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* z = static_cast<MemoryZip*>(stream);
    uint64_t base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_CUR:
            base = z->at;
            break;
        case ZLIB_FILEFUNC_SEEK_END:
            base = z->bytes.size();
            break;
        case ZLIB_FILEFUNC_SEEK_SET:
            break;
        default:
            return -1;
    }
    // Checking offset on its own first keeps base + offset from overflowing; with SEEK_END only an
    // offset of 0 passes, leaving at equal to the size.
    if (offset > z->bytes.size() || base + offset > z->bytes.size()) return -1;
    z->at = static_cast<size_t>(base + offset);
    return 0;
}
int memClose(voidpf, voidpf) { return 0; }
int memError(voidpf, voidpf) { return 0; }

ImportError broken() { return {0, "工作簿已损坏，无法读取"}; }

// Owns the minizip handle over its own mem_; copying is deleted because two copies would close the
// same handle twice.
class Zip {
  public:
    explicit Zip(std::string_view bytes) : mem_{bytes} {
        zlib_filefunc64_def io{};
        io.zopen64_file = memOpen;
        io.zread_file = memRead;
        io.zwrite_file = memWrite;
        io.ztell64_file = memTell;
        io.zseek64_file = memSeek;
        io.zclose_file = memClose;
        io.zerror_file = memError;
        io.opaque = &mem_;
        // file_ stays null when the bytes are not a readable zip; open() reports this.
        file_ = unzOpen2_64("workbook", &io);
    }
    ~Zip() {
        if (file_) unzClose(file_);
    }
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;
    bool open() const { return file_ != nullptr; }

    enum class Read { Ok, Missing, Failed };
    // Streams the part `name` to `take` in pieces; a part declared or found larger than the
    // limit is refused.
    Read part(const std::string& name, const std::function<bool(const char*, size_t)>& take,
              ImportError& error) {
        // The name is matched case-sensitively; a missing part leaves error untouched, and callers
        // decide whether that matters.
        if (unzLocateFile(file_, name.c_str(), 1) != UNZ_OK) return Read::Missing;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(file_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            error = broken();
            return Read::Failed;
        }
        // The declared size is checked before inflating anything, and the running total below
        // catches a part that inflates past what it declared.
        if (info.uncompressed_size > kXlsxPartLimit) {
            error = tooLarge();
            return Read::Failed;
        }
        if (unzOpenCurrentFile(file_) != UNZ_OK) {
            error = broken();
            return Read::Failed;
        }
        std::vector<char> buffer(64 * 1024);
        size_t total = 0;
        Read result = Read::Ok;
        for (;;) {
            const int n = unzReadCurrentFile(file_, buffer.data(), buffer.size());
            if (n < 0) {
                error = broken();
                result = Read::Failed;
                break;
            }
            if (n == 0) break;
            total += static_cast<size_t>(n);
            if (total > kXlsxPartLimit) {
                error = tooLarge();
                result = Read::Failed;
                break;
            }
            // A false from take means the caller's parser already recorded its own error, so none
            // is set here.
            if (!take(buffer.data(), static_cast<size_t>(n))) {
                result = Read::Failed;
                break;
            }
        }
        // A part whose checksum does not match what was inflated is as broken as one that fails.
        if (unzCloseCurrentFile(file_) != UNZ_OK && result == Read::Ok) {
            error = broken();
            result = Read::Failed;
        }
        return result;
    }

  private:
    static ImportError tooLarge() {
        return {0, "工作簿中的一部分超过 " + std::to_string(kXlsxPartLimit / (1024 * 1024)) +
                       " MB，不是一份账单"};
    }
    MemoryZip mem_;
    unzFile file_ = nullptr;
};

// The local name of an element or attribute read with namespaces ("uri|row" -> "row").
std::string_view local(const XML_Char* name) {
    std::string_view s(name);
    const size_t bar = s.rfind('|');
    return bar == std::string_view::npos ? s : s.substr(bar + 1);
}

// atts holds name/value pairs ending in a null; matching by local name lets a prefixed r:id answer
// for "id", while sheetId does not.
const XML_Char* attribute(const XML_Char** atts, std::string_view name) {
    for (int i = 0; atts[i]; i += 2) {
        if (local(atts[i]) == name) return atts[i + 1];
    }
    return nullptr;
}

// One XML part read with expat: `Handler` has start(name, atts), end(name), text(s, n) and may
// stop the reading by setting `failed`.
template <class Handler>
Zip::Read parseXmlPart(Zip& zip, const std::string& name, Handler& h, ImportError& error) {
    // With '|' as separator expat reports names as "uri|local", which local() strips before the
    // handler sees them.
    XML_Parser p = XML_ParserCreateNS(nullptr, '|');
    if (!p) {
        error = broken();
        return Zip::Read::Failed;
    }
    XML_SetUserData(p, &h);
    XML_SetElementHandler(
        p,
        [](void* data, const XML_Char* el, const XML_Char** atts) {
            static_cast<Handler*>(data)->start(local(el), atts);
        },
        [](void* data, const XML_Char* el) { static_cast<Handler*>(data)->end(local(el)); });
    XML_SetCharacterDataHandler(p, [](void* data, const XML_Char* s, int n) {
        static_cast<Handler*>(data)->text(s, static_cast<size_t>(n));
    });
    const auto take = [&](const char* bytes, size_t n) {
        // XML_FALSE tells expat more pieces follow; a handler that sets failed stops the zip read
        // at the end of this piece.
        if (XML_Parse(p, bytes, static_cast<int>(n), XML_FALSE) != XML_STATUS_OK || h.failed) {
            if (!h.failed) error = broken();
            return false;
        }
        return true;
    };
    Zip::Read r = zip.part(name, take, error);
    // The closing call with no bytes makes an unclosed document fail; it runs only for Ok, since a
    // Missing part leaves the handler empty.
    if (r == Zip::Read::Ok && (XML_Parse(p, "", 0, XML_TRUE) != XML_STATUS_OK || h.failed)) {
        if (!h.failed) error = broken();
        r = Zip::Read::Failed;
    }
    // A handler's own reason replaces the generic broken-workbook message.
    if (h.failed) error = h.error;
    XML_ParserFree(p);
    return r;
}

// xl/workbook.xml: the relationship id of the first sheet.
struct WorkbookPart {
    std::string firstSheet;
    bool failed = false;
    ImportError error;
    void start(std::string_view el, const XML_Char** atts) {
        // Only the first <sheet> element counts; later ones are ignored.
        if (el != "sheet" || !firstSheet.empty()) return;
        if (const XML_Char* id = attribute(atts, "id")) firstSheet = id;
    }
    void end(std::string_view) {}
    void text(const XML_Char*, size_t) {}
};

// xl/_rels/workbook.xml.rels: where the part of a relationship id is.
struct RelsPart {
    std::string id, target;
    bool failed = false;
    ImportError error;
    void start(std::string_view el, const XML_Char** atts) {
        if (el != "Relationship" || !target.empty()) return;
        const XML_Char* rid = attribute(atts, "Id");
        const XML_Char* to = attribute(atts, "Target");
        // id is set by the caller before parsing; only the first matching Relationship is kept.
        if (rid && to && id == rid) target = to;
    }
    void end(std::string_view) {}
    void text(const XML_Char*, size_t) {}
};

// Text gathered for one cell or shared string, refused past the cell limit.
struct CellText {
    std::string text;
    bool tooLong = false;
    void add(const XML_Char* s, size_t n) {
        if (tooLong) return;
        // Once a piece would pass the limit, the text gathered so far is kept and every later
        // piece is dropped; the flag alone reports it.
        if (text.size() + n > kImportCellLimit) {
            tooLong = true;
            return;
        }
        text.append(s, n);
    }
};

// xl/sharedStrings.xml: each <si>'s text runs, its phonetic runs (<rPh>) left out.
struct SharedStringsPart {
    std::vector<std::string> strings;
    std::vector<bool> tooLong;
    CellText current;
    // A counter rather than a flag, so nested phonetic runs are left out until the outermost one
    // closes.
    int inPhonetic = 0;
    bool inText = false;
    bool failed = false;
    ImportError error;
    void start(std::string_view el, const XML_Char**) {
        if (failed) return;
        if (el == "si") current = {};
        if (el == "rPh") ++inPhonetic;
        if (el == "t" && inPhonetic == 0) inText = true;
    }
    void end(std::string_view el) {
        if (el == "t") inText = false;
        if (el == "rPh") --inPhonetic;
        if (el == "si") {
            // Checked before the push, so strings never holds more than the limit.
            if (strings.size() >= kXlsxSharedStringLimit) {
                failed = true;
                error = {0, "工作簿中的文字太多，不是一份账单"};
                return;
            }
            // strings and tooLong grow together, so one index serves both when the sheet looks a
            // string up.
            strings.push_back(std::move(current.text));
            tooLong.push_back(current.tooLong);
            current = {};
        }
    }
    void text(const XML_Char* s, size_t n) {
        if (inText) current.add(s, n);
    }
};

// "B12" -> column 1 (from 0); -1 when it names none.
int columnOf(std::string_view ref) {
    int col = 0;
    size_t i = 0;
    // Reads at most four capital letters as base-26 digits: "B12" gives 2 and returns 1, "AA1"
    // gives 27 and returns 26; no leading capital gives -1.
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 4) {
        col = col * 26 + (ref[i] - 'A' + 1);
        ++i;
    }
    return i == 0 ? -1 : col - 1;
}

// Digits only, so null or any other character gives -1 and an empty text gives 0; the check before
// multiplying keeps v from overflowing. It also parses shared-string indexes.
int rowNumberOf(const XML_Char* r) {
    if (!r) return -1;
    long v = 0;
    for (const XML_Char* c = r; *c; ++c) {
        if (*c < '0' || *c > '9' || v > kXlsxRowLimit) return -1;
        v = v * 10 + (*c - '0');
    }
    return static_cast<int>(v);
}

// A worksheet: <row r="N"><c r="B3" t="s"><v>..</v></c> ... with inline strings in <is><t>.
struct SheetPart {
    const SharedStringsPart& shared;
    const std::function<void(const CsvRow&)>& sink;
    CsvRow row;
    int rows = 0;
    int lastRow = 0;
    int column = -1;
    std::string type;
    CellText value;
    bool inValue = false;
    int inPhonetic = 0;
    bool failed = false;
    ImportError error;

    SheetPart(const SharedStringsPart& s, const std::function<void(const CsvRow&)>& k)
        : shared(s), sink(k) {}

    void fail(std::string reason) {
        if (failed) return;
        failed = true;
        error = {row.line, std::move(reason)};
    }
    void start(std::string_view el, const XML_Char** atts) {
        if (failed) return;
        if (el == "row") {
            const int n = rowNumberOf(attribute(atts, "r"));
            row.line = n > lastRow ? n : lastRow + 1;
            lastRow = row.line;
            row.cells.clear();
            column = -1;
            if (++rows > kXlsxRowLimit) fail("工作表的行数太多");
        } else if (el == "c") {
            const XML_Char* ref = attribute(atts, "r");
            const int c = ref ? columnOf(ref) : -1;
            // A cell without a usable reference takes the column after the previous cell, so
            // unnamed cells after B land in C, D and so on.
            column = c >= 0 ? c : column + 1;
            if (column >= kXlsxColumnLimit) {
                fail("列数太多（一行最多 " + std::to_string(kXlsxColumnLimit) + " 列）");
            }
            const XML_Char* t = attribute(atts, "t");
            // An empty type means a plain value, such as a number, which is kept as its text.
            type = t ? t : "";
            value = {};
        } else if (el == "v") {
            inValue = true;
        } else if (el == "rPh") {
            ++inPhonetic;
        } else if (el == "t" && type == "inlineStr" && inPhonetic == 0) {
            inValue = true;
        }
    }
    void end(std::string_view el) {
        if (failed) return;
        if (el == "v" || el == "t") {
            inValue = false;
        } else if (el == "rPh") {
            --inPhonetic;
        } else if (el == "c") {
            if (value.tooLong) {
                fail("有一格太长（一格最多 " + std::to_string(kImportCellLimit / 1024) + " KB）");
                return;
            }
            std::string cell = std::move(value.text);
            if (type == "s") {
                // The cell's value is the index into the shared strings, refused when it is not a
                // number or lies outside the list read earlier.
                const int k = rowNumberOf(cell.c_str());
                if (k < 0 || static_cast<size_t>(k) >= shared.strings.size()) {
                    fail("工作表引用了不存在的文字");
                    return;
                }
                if (shared.tooLong[k]) {
                    fail("有一格太长（一格最多 " + std::to_string(kImportCellLimit / 1024) +
                         " KB）");
                    return;
                }
                cell = shared.strings[k];
            } else if (type == "b") {
                // Booleans become TRUE or FALSE; any value other than "1" reads as FALSE.
                cell = cell == "1" ? "TRUE" : "FALSE";
            }
            // Skipped columns are padded with empty cells: cells in A and D give four cells with B
            // and C empty.
            if (static_cast<int>(row.cells.size()) <= column) row.cells.resize(column + 1);
            row.cells[column] = std::move(cell);
        } else if (el == "row") {
            // Rows are handed over even when they have no cells; the same row object is reused and
            // cleared when the next row starts.
            sink(row);
        }
    }
    void text(const XML_Char* s, size_t n) {
        if (inValue && !failed) value.add(s, n);
    }
};

}  // namespace

// Only the four-byte signature of a zip's local file header is checked.
bool looksLikeZip(std::string_view bytes) { return bytes.substr(0, 4) == "PK\x03\x04"; }

bool readXlsxRows(std::string_view zipBytes, const std::function<void(const CsvRow&)>& sink,
                  ImportError& error) {
    Zip zip(zipBytes);
    if (!zip.open()) {
        error = broken();
        return false;
    }
    // The first sheet: the workbook names it by a relationship whose target is its part.
    std::string sheetPath = "xl/worksheets/sheet1.xml";
    WorkbookPart workbook;
    if (parseXmlPart(zip, "xl/workbook.xml", workbook, error) == Zip::Read::Failed) return false;
    if (!workbook.firstSheet.empty()) {
        RelsPart rels;
        rels.id = workbook.firstSheet;
        if (parseXmlPart(zip, "xl/_rels/workbook.xml.rels", rels, error) == Zip::Read::Failed) {
            return false;
        }
        if (!rels.target.empty()) {
            // A relative target lies under xl/: "worksheets/sheet2.xml" becomes
            // "xl/worksheets/sheet2.xml"; an absolute "/xl/worksheets/sheet2.xml" just loses its
            // slash.
            sheetPath = rels.target.front() == '/' ? rels.target.substr(1) : "xl/" + rels.target;
        }
    }
    SharedStringsPart shared;
    // A missing shared-strings part is allowed; any cell of type s then fails as referring to text
    // that does not exist.
    if (parseXmlPart(zip, "xl/sharedStrings.xml", shared, error) == Zip::Read::Failed) {
        return false;
    }
    SheetPart sheet(shared, sink);
    switch (parseXmlPart(zip, sheetPath, sheet, error)) {
        case Zip::Read::Ok:
            return true;
        // Only the sheet itself must be present; every other part can be absent.
        case Zip::Read::Missing:
            error = {0, "工作簿中没有工作表"};
            return false;
        case Zip::Read::Failed:
            return false;
    }
    return false;
}

}  // namespace exchange
