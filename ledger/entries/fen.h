#pragma once

// Money in whole fen (1/100 yuan). Definition: an amount's fen are the stored 32-bit amount taken
// to two decimals exactly as a list shows it (formatNumber's rounding, half away from zero), so a
// sum of fen equals the sum of what the lists show. Sums of fen are exact 64-bit integers, whatever
// their order; adding the stored floats is not.

#include <cstdint>
#include <string>

namespace ledger {

// The most fen a value or a sum holds; beyond it a value is held at the bound. No household comes
// near it (about 9e16 yuan), but an amount edited by hand to 1e30 must not wrap a sum around.
inline constexpr int64_t kMaxFen = INT64_MAX / 2;

// The stored amount's fen as a list shows it: 12.345f gives 1235, -0.005f gives -1. An infinity or
// NaN counts as 0, as it does in every sum; a value past kMaxFen is held at it.
int64_t toFen(float amount);
// As toFen, for a value that is already a double (a typed budget).
int64_t toFen(double amount);

// a + b, held within -kMaxFen to kMaxFen.
int64_t addFen(int64_t a, int64_t b);

// Fen as yuan for the pages' figures: exact to the fen for every sum below 2^53 fen, and
// formatNumber(fenYuan(f), 2) is always the fen's own text.
inline double fenYuan(int64_t fen) { return static_cast<double>(fen) / 100.0; }

// "1234.50": the fen with two decimals, from the integer itself (no rounding of a real).
std::string fenText(int64_t fen);

}  // namespace ledger
