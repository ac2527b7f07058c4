// The interface's spring (response 0.3 s, damping fraction 0.82) as a curve
// over a fixed duration, for animation systems that take an easing curve.
#pragma once

namespace tessary::design {

inline constexpr double kSpringResponse = 0.3;
inline constexpr double kSpringDamping = 0.82;
// Long enough for the spring to settle (its envelope is below 0.1 % by then).
inline constexpr double kSpringDurationSeconds = 0.5;
// With Reduce Motion on: an ease-out of this length instead.
inline constexpr double kReducedMotionSeconds = 0.1;

// The spring's progress at `t` in [0, 1] of kSpringDurationSeconds; 0 at 0
// and exactly 1 at 1 (it overshoots 1 slightly on the way).
double springProgress(double t);

}  // namespace tessary::design
