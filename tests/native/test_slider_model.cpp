// The settings sliders' stored position against their thumb.
#include <gtest/gtest.h>

#include <cstdint>

#include "settings/slider_model.h"

namespace {

// stored and thumb are expected separately because they may differ: the value kept can lie outside
// the range that the thumb cannot leave.
struct SetCase {
  int32_t minimum, maximum, value;
  int32_t stored, thumb;
};

class SliderSetPosition : public ::testing::TestWithParam<SetCase> {};

// Two limits in turn: the value to 0 ... 32767, whatever the range, then the thumb to the range.
// So 100000 is stored as 32767 and shown at 480.
TEST_P(SliderSetPosition, StoresTheValueLimitedToShortRangeAndThumbToTheRange) {
  const SetCase& c = GetParam();
  SliderModel slider(c.minimum, c.maximum);
  slider.SetPosition(c.value);
  EXPECT_EQ(slider.Position(), c.stored);
  EXPECT_EQ(slider.Thumb(), c.thumb);
}

// In the upside-down range 10 ... 5 the minimum is tested first and settles it: 7 is below 10, so
// the thumb is at 10; 20 is not, but exceeds 5, so it is at 5.
INSTANTIATE_TEST_SUITE_P(Table, SliderSetPosition,
                         ::testing::Values(
                             // X slider on 1920 x 1080: 10 ... 480
                             SetCase{10, 480, 240, 240, 240},          //
                             SetCase{10, 480, 5, 5, 10},               // below the range: label says 5, thumb at 10
                             SetCase{10, 480, 100000, 32767, 480},     //
                             SetCase{10, 480, 480, 480, 480},          //
                             SetCase{10, 480, 481, 481, 480},          //
                             SetCase{10, 480, -7, 0, 10},              // negative: stored 0
                             SetCase{10, 480, INT32_MIN, 0, 10},       //
                             SetCase{10, 480, INT32_MAX, 32767, 480},  //
                             SetCase{1, 10, 5, 5, 5},                  // the hidden sensitivity slider
                             SetCase{0, 32767, 32767, 32767, 32767},   //
                             SetCase{10, 5, 7, 7, 10},  // range upside down: as the trackbar orders its tests
                             SetCase{10, 5, 20, 20, 5}));

TEST(SliderRange, LimitsBothEndsAndLeavesTheStoredValue) {
  SliderModel slider(10, 480);
  slider.SetPosition(5);
  slider.SetRange(-3, 100000);
  EXPECT_EQ(slider.Minimum(), 0);
  EXPECT_EQ(slider.Maximum(), 32767);
  EXPECT_EQ(slider.Position(), 5);
  EXPECT_EQ(slider.Thumb(), 5);

  // The thumb follows the new range from 5 back to 10, but is not written back into the stored
  // value.
  slider.SetRange(10, 270);
  EXPECT_EQ(slider.Position(), 5);
  EXPECT_EQ(slider.Thumb(), 10);
}

TEST(SliderScroll, EveryNotificationButEndTrackReplacesTheStoredValue) {
  // TB_LINEUP 0, TB_LINEDOWN 1, TB_PAGEUP 2, TB_PAGEDOWN 3, TB_THUMBPOSITION 4,
  // TB_THUMBTRACK 5, TB_TOP 6, TB_BOTTOM 7.
  for (int32_t code = 0; code <= 7; ++code) {
    // A new slider for each code, so that an 11 left by the code before cannot pass for this
    // one's.
    SliderModel slider(10, 480);
    slider.SetPosition(5);
    EXPECT_TRUE(slider.OnScroll(code, 11)) << "code " << code;
    EXPECT_EQ(slider.Position(), 11) << "code " << code;
  }
}

TEST(SliderScroll, EndTrackKeepsTheStoredValueAndRaisesNoChange) {
  SliderModel slider(10, 480);
  slider.SetPosition(5);
  // The thumb stands at 10 while 5 is stored. Taking over the 10 would change the setting although
  // nothing was moved.
  EXPECT_FALSE(slider.OnScroll(kSliderEndTrack, 10));
  EXPECT_EQ(slider.Position(), 5);
}

TEST(SliderScroll, AStoredValueAboveTheRangeIsReplacedByTheThumb) {
  SliderModel slider(10, 480);
  slider.SetPosition(100000);
  // Stops the test here if the start is wrong, as the replacement below is only telling from a
  // value above the range.
  ASSERT_EQ(slider.Position(), 32767);
  EXPECT_TRUE(slider.OnScroll(0, 479));
  // The position passed in counts, not a step down from 32767.
  EXPECT_EQ(slider.Position(), 479);
}

}  // namespace
