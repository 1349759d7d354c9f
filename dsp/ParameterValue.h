#pragma once

#include "ParameterTable.h"

namespace trv {

// A normalized value as every binding stores it: non-finite becomes 0, the rest is limited to
// [0, 1].
double clampStored(double value);

// What reading a parameter's value takes: its display kind and its plain range.
struct ValueScale {
    DisplayKind display;
    double minPlain;
    double maxPlain;

    constexpr ValueScale(DisplayKind kind, double minimum, double maximum)
        : display(kind), minPlain(minimum), maxPlain(maximum) {}
    // A row reads by its own scale.
    constexpr ValueScale(const ParameterRow& row) // NOLINT(google-explicit-constructor)
        : ValueScale(row.display, row.minPlain, row.maxPlain) {}
};

// A normalized value in the units a user reads and types: Gain in decibels along its display
// curve, every other parameter linearly over its plain range.
double userValueOf(const ValueScale& scale, double normalized);
// The inverse of userValueOf, clamped as stored.
double normalizedOfUserValue(const ValueScale& scale, double value);

} // namespace trv
