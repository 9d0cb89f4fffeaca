// Wall-clock timing for benchmarks that measure two things in one run (the
// tool and its peer) and report both as counters.
#pragma once

#include <chrono>

namespace mosvik::bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace mosvik::bench
