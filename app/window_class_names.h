// The class names of the program's windows, written once: the program
// registers its windows under them, and the end-to-end tests and the
// benchmark, which see the program only from outside, find its windows by
// them. Pure, so that a driver with no part of the program in it can take it.
#pragma once

// The hidden owner of OverlayWindow and of the settings window.
constexpr const char* kHiddenOwnerClass = "QuillfinchOwner";
// OverlayWindow, the start-up window that carries the magnifier's image.
constexpr const char* kOverlayClass = "QuillfinchOverlay";
// 画板1, the canvas covering OverlayWindow.
constexpr const char* kCanvasClass = "QuillfinchCanvas";
// The settings window.
constexpr const char* kSettingsWindowClass = "QuillfinchSettings";
