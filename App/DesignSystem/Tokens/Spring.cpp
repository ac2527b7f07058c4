#include "App/DesignSystem/Tokens/Spring.h"

#include <cmath>
#include <numbers>

namespace tessary::design {

namespace {

double displacement(double seconds) {
  const double omega = 2 * std::numbers::pi / kSpringResponse;
  const double decay = kSpringDamping * omega;
  const double damped = omega * std::sqrt(1 - kSpringDamping * kSpringDamping);
  return 1 - std::exp(-decay * seconds) * (std::cos(damped * seconds) + decay / damped * std::sin(damped * seconds));
}

}  // namespace

double springProgress(double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  return displacement(t * kSpringDurationSeconds) / displacement(kSpringDurationSeconds);
}

}  // namespace tessary::design
