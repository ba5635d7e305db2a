#pragma once

namespace bench {

// How many saved pictures the class table benchmark reads.
inline constexpr int kSummaryPictures = 1000;

// What the table may cost against the trace of the same keys: it watches
// that trace, so little more than it.
inline constexpr double kSummaryTarget = 1.2;

}  // namespace bench
