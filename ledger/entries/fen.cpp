#include "ledger/entries/fen.h"

#include <cmath>

namespace ledger {

int64_t toFen(double x) {
    if (!std::isfinite(x) || x == 0.0) return 0;
    // The steps of formatNumber(x, 2): scale, a nudge of 1e-12 against a product that lands just
    // under a half, then half away from zero.
    const double s = std::fabs(x) * 100.0;
    if (s >= static_cast<double>(kMaxFen)) return x < 0 ? -kMaxFen : kMaxFen;
    double whole = 0.0;
    const double fraction = std::modf(s + 1e-12, &whole);
    const auto fen = static_cast<int64_t>(fraction >= 0.5 ? whole + 1.0 : whole);
    return x < 0 ? -fen : fen;
}

int64_t toFen(float amount) { return toFen(static_cast<double>(amount)); }

int64_t addFen(int64_t a, int64_t b) {
    // Both lie within ±kMaxFen, so their sum fits 64 bits before it is held.
    const int64_t sum = a + b;
    return sum > kMaxFen ? kMaxFen : sum < -kMaxFen ? -kMaxFen : sum;
}

std::string fenText(int64_t fen) {
    const bool negative = fen < 0;
    const uint64_t magnitude = negative ? static_cast<uint64_t>(-fen) : static_cast<uint64_t>(fen);
    std::string cents = std::to_string(magnitude % 100);
    if (cents.size() < 2) cents.insert(0, "0");
    return (negative ? "-" : "") + std::to_string(magnitude / 100) + "." + cents;
}

}  // namespace ledger
