// numeric.h - float-to-integer tests that stay defined for any saved value.
#pragma once

#include <cstdint>

// True when value truncated toward zero is a multiple of divisor. Values
// outside the int32 range (and NaN) are no multiple of anything.
inline bool TruncatedMultipleOf(double value, int32_t divisor)
{
    if (!(value > -2147483648.0 && value < 2147483648.0)) return false;
    return static_cast<int32_t>(value) % divisor == 0;
}

// value truncated toward zero, or fallback when it does not fit an int32.
inline int32_t TruncateOr(double value, int32_t fallback)
{
    if (!(value > -2147483649.0 && value < 2147483648.0)) return fallback;
    return static_cast<int32_t>(value);
}
