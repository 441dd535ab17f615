/*
 * Turns a field descriptor into a Field, and a field's bytes in a record into a value and back.
 * parseDescriptor fills each Field. placeSlots then marks the fields that a batch read's visitor
 * can read in place. The decode functions read bytes as a StoreValue or as a raw integer, real or
 * text. A write first passes its value through storedValue, which converts between numeric types.
 * encode then writes the result into bytes the caller has zeroed.
 */
#include "store/field_codec.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "store/coding.h"
#include "store/format.h"

namespace store {

namespace fmt = format;
using namespace coding;

namespace {

// A real toward zero as a 64-bit integer: a file may hold NaN or a value beyond the integer's
// range, which saturate (NaN gives 0) instead of being converted undefined.
int64_t truncateReal(double r) {
    // The literal rounds to 2^63 as a double, so any value that would overflow on conversion is
    // caught here; -2^63 itself converts exactly.
    if (std::isnan(r)) return 0;
    if (r >= 9223372036854775807.0) return INT64_MAX;
    if (r <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(r);
}

double limitDateTime(double d) {
    // NaN compares false both ways, so std::clamp would pass it through; it is sent to the lowest
    // date instead.
    if (std::isnan(d)) return fmt::kMinDateTime;
    return std::clamp(d, fmt::kMinDateTime, fmt::kMaxDateTime);
}

bool isReal(ValueType t) { return t == ValueType::Float || t == ValueType::Double; }

// Keeps the low-order bytes of an integer for a narrower type, sign- or zero-extending them back
// to 64 bits the way the narrower type reads.
int64_t narrowInteger(int64_t v, ValueType to) {
    // Byte zero-extends and the others sign-extend: -1 as Byte gives 255, and 40000 as Short gives
    // -25536.
    switch (to) {
        case ValueType::Byte:
            return static_cast<uint8_t>(v);
        case ValueType::Short:
            return static_cast<int16_t>(v);
        case ValueType::Int:
            return static_cast<int32_t>(v);
        default:
            return v;
    }
}

// A Float widened to a Double keeps only six significant decimal digits, so that 0.1f becomes
// the Double nearest 0.1 rather than 0.100000001490116.
double floatToDouble(double f) {
    // Zero, infinities and NaN need no rounding and are returned unchanged. For 0.1f
    // (0.100000001490116…), "%.6g" prints "0.1", which strtod reads back as the Double nearest
    // 0.1.
    if (!std::isfinite(f) || f == 0) return f;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", f);
    return std::strtod(buf, nullptr);
}

size_t textLength(const Field& f, const unsigned char* p) {
    // The search never reads past the field's width, so a text that fills its field whole has no
    // NUL and takes all width bytes.
    const void* nul = std::memchr(p, 0, static_cast<size_t>(f.width));
    return nul ? static_cast<size_t>(static_cast<const unsigned char*>(nul) - p)
               : static_cast<size_t>(f.width);
}

}  // namespace

Status parseDescriptor(const unsigned char* d, Field& out) {
    // The name must end within its allotted bytes, counting its NUL; otherwise the descriptor is
    // taken as not belonging to a database.
    if (std::memchr(d + fmt::kNameOffset, 0, fmt::kNameMaxLength + 1) == nullptr) {
        return Status::NotADatabase;
    }
    out.type = decodeU32(d + fmt::kTypeOffset);
    out.offset = decodeI32(d + fmt::kFieldOffsetOffset);
    int32_t width = decodeI32(d + fmt::kWidthOffset);
    // Any code outside the table fails here, so a parsed Field always has a type that valueTypeOf
    // maps and fixedWidth knows.
    if (out.offset < 0 || out.type < fmt::kFirstType || out.type > fmt::kLastType) {
        return Status::NotADatabase;
    }
    if (out.type == fmt::kText && width <= 0) return Status::NotADatabase;
    // Only Text takes its width from the descriptor; every other type gets its format width,
    // whatever the descriptor says.
    out.width = out.type == fmt::kText ? width : fmt::fixedWidth(out.type);
    out.valueType = valueTypeOf(out.type);
    return Status::Ok;
}

ValueType valueTypeOf(uint32_t fieldType) {
    switch (fieldType) {
        case fmt::kByte:
            return ValueType::Byte;
        case fmt::kShort:
            return ValueType::Short;
        case fmt::kInt:
            return ValueType::Int;
        case fmt::kLong:
            return ValueType::Long;
        case fmt::kFloat:
            return ValueType::Float;
        case fmt::kDouble:
            return ValueType::Double;
        case fmt::kBool:
            return ValueType::Bool;
        case fmt::kDateTime:
            return ValueType::DateTime;
        case fmt::kRoutinePointer:
            return ValueType::RoutinePointer;
        case fmt::kText:
            return ValueType::Text;
        case fmt::kBytes:
            return ValueType::Bytes;
        // Memo reports Text as its value type, but decode, decodeReal and decodeText give it empty
        // text or 0.
        case fmt::kMemo:
            return ValueType::Text;
        default:
            return ValueType::Omitted;
    }
}

StoreValue zeroValue(ValueType t) {
    StoreValue v;
    v.type = t;
    return v;
}

StoreValue decode(const Field& f, const unsigned char* p) {
    switch (f.type) {
        case fmt::kByte:
            return StoreValue::ofByte(p[0]);
        case fmt::kShort:
            return StoreValue::ofShort(decodeI16(p));
        case fmt::kInt:
            return StoreValue::ofInt(decodeI32(p));
        case fmt::kLong:
            return StoreValue::ofLong(decodeI64(p));
        case fmt::kFloat:
            return StoreValue::ofFloat(decodeFloat(p));
        case fmt::kDouble:
            return StoreValue::ofDouble(decodeDouble(p));
        case fmt::kBool:
            return StoreValue::ofBool(p[0] != 0);
        case fmt::kDateTime:
            return StoreValue::ofDateTime(limitDateTime(decodeDouble(p)));
        case fmt::kRoutinePointer:
            // The 32-bit number is kept in the integer member, as encode later writes it back from
            // there.
            return {ValueType::RoutinePointer, decodeI32(p), 0, {}};
        case fmt::kText:
            return StoreValue::ofText(
                std::string(reinterpret_cast<const char*>(p), textLength(f, p)));
        case fmt::kBytes:
            return {ValueType::Bytes, decodeI32(p), 0, {}};
        default:
            // Memo values live in the companion file, which this store does not open.
            return zeroValue(f.valueType);
    }
}

void RecordLayout::placeSlots() {
    places.clear();
    for (const Field& f : fields) {
        // Every field starts as kOther. A fast kind is set only when the batch buffer holds the
        // field's bytes, and for Int and Float only when at least 4 bytes are there to read.
        FieldSlot s{f.offset, f.width, FieldSlot::kOther};
        if (inView(f)) {
            if (f.type == fmt::kInt && f.width >= 4) s.kind = FieldSlot::kInt32;
            if (f.type == fmt::kFloat && f.width >= 4) s.kind = FieldSlot::kFloat32;
            if (f.type == fmt::kText) s.kind = FieldSlot::kText;
            if (f.type == fmt::kBool) s.kind = FieldSlot::kBool;
        }
        places.push_back(s);
    }
}

int64_t decodeInteger(const Field& f, const unsigned char* p) {
    switch (f.type) {
        case fmt::kByte:
            // Byte zero-extends here, as in decode, while Short, Int and Long are read signed.
            return p[0];
        case fmt::kBool:
            return p[0] != 0 ? 1 : 0;
        case fmt::kShort:
            return decodeI16(p);
        case fmt::kInt:
        case fmt::kRoutinePointer:
        case fmt::kBytes:
            return decodeI32(p);
        case fmt::kLong:
            return decodeI64(p);
        case fmt::kFloat:
            return truncateReal(decodeFloat(p));
        case fmt::kDouble:
            return truncateReal(decodeDouble(p));
        case fmt::kDateTime:
            // DateTime is clamped to its range before truncation, matching what decode gives.
            return truncateReal(limitDateTime(decodeDouble(p)));
        default:
            return 0;
    }
}

double decodeReal(const Field& f, const unsigned char* p) {
    switch (f.type) {
        case fmt::kFloat:
            return decodeFloat(p);
        case fmt::kDouble:
            return decodeDouble(p);
        case fmt::kDateTime:
            return limitDateTime(decodeDouble(p));
        // Text and Memo have no numeric reading; every remaining type goes through decodeInteger
        // and is widened.
        case fmt::kText:
        case fmt::kMemo:
            return 0;
        default:
            return static_cast<double>(decodeInteger(f, p));
    }
}

std::string_view decodeText(const Field& f, const unsigned char* p) {
    // The view points into the record bytes at p and is valid only while that buffer is.
    if (f.type != fmt::kText) return {};
    return {reinterpret_cast<const char*>(p), textLength(f, p)};
}

Status storedValue(const Field& f, const StoreValue& v, StoreValue& out) {
    if (v.type == ValueType::Omitted) {
        out = zeroValue(f.valueType);
        // The type stays Omitted even after the zero fill, so encode skips the field and its
        // zeroed bytes remain.
        out.type = ValueType::Omitted;
        return Status::Ok;
    }
    if (v.type == f.valueType) {
        out = v;
        return Status::Ok;
    }
    // Only numeric-to-numeric pairs convert; for example, Text written into an Int field fails
    // with TypeMismatch.
    if (isNumeric(v.type) && isNumeric(f.valueType)) {
        out = convertNumeric(v, f.valueType);
        return Status::Ok;
    }
    return Status::TypeMismatch;
}

void encode(const Field& f, const StoreValue& v, unsigned char* p) {
    if (v.type == ValueType::Omitted) return;
    switch (f.type) {
        case fmt::kByte:
            // The narrow integer types and Bool keep their values in `integer`, so writing it as
            // the field's width stores its low-order bytes.
            p[0] = static_cast<unsigned char>(v.integer);
            break;
        case fmt::kShort:
            encodeU16(p, static_cast<uint16_t>(v.integer));
            break;
        case fmt::kInt:
        case fmt::kRoutinePointer:
        case fmt::kBytes:
            encodeU32(p, static_cast<uint32_t>(v.integer));
            break;
        case fmt::kLong:
            encodeI64(p, v.integer);
            break;
        case fmt::kFloat:
            encodeFloat(p, static_cast<float>(v.real));
            break;
        case fmt::kDouble:
        case fmt::kDateTime:
            encodeDouble(p, v.real);
            break;
        case fmt::kBool:
            p[0] = v.integer != 0 ? 1 : 0;
            break;
        case fmt::kText:
            // A shorter text leaves the caller's zeros after it, and these end it on the next
            // read.
            std::memcpy(p, v.text.data(), std::min(v.text.size(), static_cast<size_t>(f.width)));
            break;
        default:
            break;  // Memo: no companion file, the block number stays 0
    }
}

StoreValue convertNumeric(const StoreValue& v, ValueType to) {
    StoreValue out;
    out.type = to;
    // A value already of the target type is returned as it is, before `out` is used.
    if (v.type == to) return v;
    if (isReal(to)) {
        double r;
        if (v.type == ValueType::Float && to == ValueType::Double) {
            r = floatToDouble(v.real);
        } else if (isReal(v.type)) {
            r = v.real;
        } else if (to == ValueType::Float) {
            // Straight to float: through a double first, a Long could be rounded twice.
            out.real = static_cast<double>(static_cast<float>(v.integer));
            return out;
        } else {
            r = static_cast<double>(v.integer);
        }
        // A Float target is rounded to float precision and then held in the double member.
        out.real = to == ValueType::Float ? static_cast<double>(static_cast<float>(r)) : r;
        return out;
    }
    // Reals are truncated with saturation and then narrowed: Double 300.7 to Byte gives 300, whose
    // low byte is 44.
    int64_t i = isReal(v.type) ? truncateReal(v.real) : v.integer;
    out.integer = narrowInteger(i, to);
    return out;
}

}  // namespace store
