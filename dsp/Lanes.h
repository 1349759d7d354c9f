#pragma once

#include <emmintrin.h>

// Lane helpers are always inlined, so that each kernel build (baseline or AVX) gets its own
// copy compiled for its instruction set.
#define TRV_LANE_INLINE __attribute__((always_inline)) inline
#define TRV_LANE_LAMBDA __attribute__((always_inline))

namespace trv {

// Left and right channel values computed side by side in one SSE2 register. Every operation is
// the plain IEEE double operation of scalar code, lane by lane, so results are bit-identical to
// processing the channels one after the other.
struct Lanes {
    __m128d v;

    TRV_LANE_INLINE static Lanes of(double left, double right) { return {_mm_set_pd(right, left)}; }
    TRV_LANE_INLINE static Lanes both(double x) { return {_mm_set1_pd(x)}; }
    TRV_LANE_INLINE static Lanes zero() { return {_mm_setzero_pd()}; }

    TRV_LANE_INLINE double left() const { return _mm_cvtsd_f64(v); }
    TRV_LANE_INLINE double right() const { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }

    TRV_LANE_INLINE Lanes abs() const { return {_mm_andnot_pd(_mm_set1_pd(-0.0), v)}; }

    // Nonzero magnitudes below the smallest normal double become +0; zeros of either sign,
    // normal numbers, infinities and NaN pass unchanged.
    TRV_LANE_INLINE Lanes flushed() const {
        const __m128d magnitude = _mm_andnot_pd(_mm_set1_pd(-0.0), v);
        const __m128d tiny =
            _mm_and_pd(_mm_cmplt_pd(magnitude, _mm_set1_pd(2.2250738585072014e-308)),
                       _mm_cmpneq_pd(v, _mm_setzero_pd()));
        return {_mm_andnot_pd(tiny, v)};
    }

    // Infinities and NaN become +0; finite values pass with their bits. x - x is 0 exactly when
    // x is finite, so the mask costs a subtraction and an ordered compare.
    TRV_LANE_INLINE Lanes finiteOrZero() const {
        const __m128d zeroIfFinite = _mm_sub_pd(v, v);
        return {_mm_and_pd(_mm_cmpord_pd(zeroIfFinite, zeroIfFinite), v)};
    }

    // The same flush for values that cannot be negative or -0 (sums of products of non-negative
    // terms): the sign and zero tests drop out.
    TRV_LANE_INLINE Lanes flushedNonNegative() const {
        return {_mm_andnot_pd(_mm_cmplt_pd(v, _mm_set1_pd(2.2250738585072014e-308)), v)};
    }
};

struct LaneMask {
    __m128d m;
};

TRV_LANE_INLINE Lanes operator+(Lanes a, Lanes b) {
    return {_mm_add_pd(a.v, b.v)};
}
TRV_LANE_INLINE Lanes operator-(Lanes a, Lanes b) {
    return {_mm_sub_pd(a.v, b.v)};
}
TRV_LANE_INLINE Lanes operator*(Lanes a, Lanes b) {
    return {_mm_mul_pd(a.v, b.v)};
}
TRV_LANE_INLINE Lanes operator/(Lanes a, Lanes b) {
    return {_mm_div_pd(a.v, b.v)};
}
TRV_LANE_INLINE LaneMask operator<(Lanes a, Lanes b) {
    return {_mm_cmplt_pd(a.v, b.v)};
}
TRV_LANE_INLINE LaneMask operator>(Lanes a, Lanes b) {
    return {_mm_cmpgt_pd(a.v, b.v)};
}
TRV_LANE_INLINE LaneMask operator<=(Lanes a, Lanes b) {
    return {_mm_cmple_pd(a.v, b.v)};
}
TRV_LANE_INLINE LaneMask operator&(LaneMask a, LaneMask b) {
    return {_mm_and_pd(a.m, b.m)};
}

// A negated mask, applied by operator& below as and-not.
struct InvertedLaneMask {
    __m128d m;
};
TRV_LANE_INLINE InvertedLaneMask operator!(LaneMask a) {
    return {a.m};
}

// The lanes where the mask is set, zero elsewhere.
TRV_LANE_INLINE Lanes operator&(Lanes a, LaneMask m) {
    return {_mm_and_pd(m.m, a.v)};
}
TRV_LANE_INLINE Lanes operator&(Lanes a, InvertedLaneMask m) {
    return {_mm_andnot_pd(m.m, a.v)};
}

TRV_LANE_INLINE Lanes select(LaneMask m, Lanes ifTrue, Lanes ifFalse) {
    return {_mm_or_pd(_mm_and_pd(m.m, ifTrue.v), _mm_andnot_pd(m.m, ifFalse.v))};
}

// a > b ? a : b, lane by lane; b when either is NaN.
TRV_LANE_INLINE Lanes greaterOr(Lanes a, Lanes b) {
    return {_mm_max_pd(a.v, b.v)};
}

// a < b ? a : b, lane by lane; b when either is NaN.
TRV_LANE_INLINE Lanes lesserOr(Lanes a, Lanes b) {
    return {_mm_min_pd(a.v, b.v)};
}

} // namespace trv
