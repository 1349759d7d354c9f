// The value rules both plug-in formats share: how a stored value is clamped, and how a value in
// the units a user reads maps to the normalized one and back.
#include "ParameterValue.h"
#include "Processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace trv {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(StoredValue, NonFiniteIsZeroAndTheRestIsLimited) {
    const struct {
        double value, stored;
    } cases[] = {{kNaN, 0.0}, {kInf, 0.0}, {-kInf, 0.0}, {-0.1, 0.0},
                 {0.0, 0.0},  {0.3, 0.3},  {1.0, 1.0},   {1.5, 1.0}};
    for (const auto& c : cases)
        EXPECT_EQ(clampStored(c.value), c.stored) << c.value;
    // Unlike the processor's own clamp, which takes +inf to 1.
    EXPECT_EQ(Processor::clampNormalized(kInf), 1.0);
}

TEST(UserValue, GainFollowsItsCurveAndTheOthersTheirPlainRange) {
    const struct {
        Parameter parameter;
        double normalized, shown;
    } cases[] = {
        {Parameter::gain, 1.0, 36.0},
        {Parameter::gain, 0.0, 0.0},
        {Parameter::gain, 0.5, Processor::gainDecibels(0.5)},
        {Parameter::body, 0.5, -5.0},
        {Parameter::body, 1.0, 0.0},
        {Parameter::slay, 0.25, 25.0},
        {Parameter::mix, 0.75, 75.0},
        {Parameter::inputGain, 0.8, 0.0},
        {Parameter::inputGain, 0.0, -96.0},
        {Parameter::meterMode, 0.5, 1.0},
        {Parameter::loFi, 1.0, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << idOf(c.parameter) << " at " << c.normalized);
        const ParameterRow& row = rowOf(c.parameter);
        EXPECT_EQ(userValueOf(row, c.normalized), c.shown);
        EXPECT_NEAR(normalizedOfUserValue(row, c.shown), c.normalized, 1e-15);
    }
}

TEST(UserValue, ValuesOutsideTheRangeAreStoredClamped) {
    const ParameterRow& gain = rowOf(Parameter::gain);
    const ParameterRow& body = rowOf(Parameter::body);
    EXPECT_EQ(normalizedOfUserValue(gain, 27.0), Processor::gainNormalized(27.0));
    EXPECT_EQ(normalizedOfUserValue(gain, -3.0), 0.0);
    EXPECT_EQ(normalizedOfUserValue(gain, 50.0), 1.0);
    EXPECT_EQ(normalizedOfUserValue(body, 3.0), 1.0);
    EXPECT_EQ(normalizedOfUserValue(body, kNaN), 0.0);
    EXPECT_EQ(normalizedOfUserValue(body, -kInf), 0.0);
    EXPECT_EQ(userValueOf(body, kNaN), -10.0); // shown as the stored value, 0
    // A scale given by hand reads as the row it copies.
    EXPECT_EQ(normalizedOfUserValue({DisplayKind::bodyDb, -10.0, 0.0}, -2.5),
              normalizedOfUserValue(body, -2.5));
}

} // namespace
} // namespace trv
