#pragma once
// The longest block the host will run, from its options (bufsz:maxBlockLength, else
// bufsz:nominalBlockLength), as an atom:Int of 4 bytes, an atom:Long of 8, or 8 bytes
// typed atom:Int, which is how Audacity 3.2 passes its size_t block length. 0 when the
// host gives none usable.

#include <lv2/core/lv2.h>
#include <lv2/urid/urid.h>

#include <cstdint>

namespace emra::lv2
{
int64_t hostBlockLength(const LV2_Feature* const* features, const LV2_URID_Map& map);
}
