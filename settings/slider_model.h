// The position a settings slider keeps of its own, beside the thumb the
// trackbar draws. The stored value is only limited to 0 ... 32767, never to
// the range, so a distance edited into the file below the range (5 with a
// range from 10) survives an OK that did not touch the slider.
#pragma once

#include <cstdint>

// Every value a slider stores, and every range limit, lies in 0 ... 32767.
constexpr int32_t kSliderValueMin = 0;
constexpr int32_t kSliderValueMax = 32767;

// The trackbar's end-of-tracking notification (TB_ENDTRACK); it follows a
// drag or a key step and carries no new position, so it changes nothing.
constexpr int32_t kSliderEndTrack = 8;

class SliderModel {
 public:
  SliderModel() = default;
  SliderModel(int32_t minimum, int32_t maximum) { SetRange(minimum, maximum); }

  // Limits both ends to 0 ... 32767; the stored value stays as it is.
  void SetRange(int32_t minimum, int32_t maximum);
  // Stores the value limited to 0 ... 32767; Thumb() then tells where the
  // thumb belongs.
  void SetPosition(int32_t value);
  // A scroll notification with the trackbar's thumb position: every code but
  // the end of tracking takes the thumb into the stored value. True when the
  // change event is to be raised.
  bool OnScroll(int32_t notificationCode, int32_t thumbPosition);

  int32_t Position() const { return m_stored; }
  // The stored value limited to the current range.
  int32_t Thumb() const;
  int32_t Minimum() const { return m_minimum; }
  int32_t Maximum() const { return m_maximum; }

 private:
  int32_t m_minimum = 0;
  int32_t m_maximum = 100;
  int32_t m_stored = 0;
};
