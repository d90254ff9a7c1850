#pragma once
// The engine works a block in chunks of at most this many samples: each stage's buffers
// hold one chunk, and the modulation looks at most one chunk ahead.

namespace soldra
{
inline constexpr int chunkSize = 64;
} // namespace soldra
