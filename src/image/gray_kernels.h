// Vector forms of the colour to gray conversions of types 0, 5 and 12, compiled for
// every instruction set the build knows and chosen at run time for the machine.
// The per-pixel functions of gray_converter.cpp stay as the reference.
#pragma once

#include <cstdint>

// Converts the leading pixels of one row of W blue-green-red pixels with `type`
// and returns how many it converted: a whole number of vectors for types 0, 5 and
// 12, none for the others. The caller converts the rest.
int32_t GrayRowVector(int32_t type, const uint8_t* bgr, uint8_t* out, int32_t width);
