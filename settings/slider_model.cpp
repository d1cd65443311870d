// The settings sliders' stored position.
#include "settings/slider_model.h"

#include <algorithm>

namespace {

int32_t LimitToSliderValues(int32_t value) { return std::clamp(value, kSliderValueMin, kSliderValueMax); }

}  // namespace

void SliderModel::SetRange(int32_t minimum, int32_t maximum) {
  m_minimum = LimitToSliderValues(minimum);
  m_maximum = LimitToSliderValues(maximum);
}

void SliderModel::SetPosition(int32_t value) { m_stored = LimitToSliderValues(value); }

bool SliderModel::OnScroll(int32_t notificationCode, int32_t thumbPosition) {
  if (notificationCode == kSliderEndTrack) return false;
  m_stored = LimitToSliderValues(thumbPosition);
  return true;
}

int32_t SliderModel::Thumb() const {
  // The trackbar's own order of tests, which also settles a range given
  // upside down (where std::clamp would be undefined).
  if (m_stored < m_minimum) return m_minimum;
  if (m_stored > m_maximum) return m_maximum;
  return m_stored;
}
