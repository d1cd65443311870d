// The modal settings window: autostart and the two trigger distances,
// applied on OK, back to the defaults on request.
#pragma once

#include <windows.h>

#include "app/window_class_names.h"

// The open settings window, or null.
extern HWND SettingsWindow;

// The window's class, kSettingsWindowClass, is in app/window_class_names.h,
// by which the tests find it.
constexpr int kSettingsWindowWidth = 342;
constexpr int kSettingsWindowHeight = 261;

// Control identifiers, also how a test outside the process finds them.
enum class SettingsControl : int {
  选择框自动启动 = 101,
  标签4,
  标签1,
  滑块条触发x,
  标签距离x,
  标签2,
  滑块条触发y,
  标签距离y,
  标签3,
  滑块条灵敏度,
  标签灵敏度,
  按钮恢复默认,
  按钮确定,
};

// Shows the settings window modally and returns once it has been closed; a
// call while it is open brings the open window forward instead.
void OpenSettingsWindow();
// Copies Settings into the controls and sets the value labels.
void FillSettingsWindow();
// Sets the value label of a slider from the slider's stored position.
void UpdateSliderLabel(HWND slider);
// 按钮确定: copies the controls into Settings, syncs autostart, saves, tells
// what could not be saved, closes.
void OnSettingsOk();
// 按钮恢复默认: replaces the file whole with the default one (or, where it
// cannot, leaves it as it was), loads the defaults and refills, tells what
// could not be saved; stays open.
void OnRestoreDefaults();
