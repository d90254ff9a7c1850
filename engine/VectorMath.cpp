// The passes of the engine's own maths forms, built once here (with the engine's build
// options) rather than in every file that includes VectorMath.h.

#include "VectorMath.h"

namespace soldra::vec
{
void tanhArithmetic(const float* in, float* out, int n) { Pass<maths::TanhArithmetic>::each<4>(in, out, n); }

void tanhArithmeticWide(const float* in, float* out, int n, LaneWidth width)
{
    dispatch<Pass<maths::TanhArithmetic>::Kernel>(width, in, out, n);
}
} // namespace soldra::vec
