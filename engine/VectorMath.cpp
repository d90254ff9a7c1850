// The engine's own maths forms as passes, built once here (with the engine's build options)
// rather than in every file that includes VectorMath.h.

#include "VectorMath.h"

namespace soldra::vec
{
void tanhRationalWide(const float* in, float* out, int n, LaneWidth width)
{
    dispatch<Pass<maths::TanhRational>::Kernel>(width, in, out, n);
}
} // namespace soldra::vec
