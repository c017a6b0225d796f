#pragma once
// The toolkit's framework message codes. Negative codes belong to the toolkit; positive codes are
// commands of the application.

#include <cstdint>

enum : int32_t {
  // The default code of controls built without one; the inner controls of composite widgets.
  MSG_CONTROL_DEFAULT = -1000,
  // The typed value of a composite widget's inner text field changed.
  MSG_INNER_TEXT_CHANGED = -1001,
  // A text field that receives it takes the focus when the pointer lies over it.
  MSG_FOCUS_UNDER_POINTER = -1003,
  // First window-timer tick: animation frames, auto-repeat, menu flash, tool-tip show delay.
  MSG_TIMER_TICK = -1004,
  // Second window-timer tick: the constant-messages poll, the tool-tip hide delay.
  MSG_TIMER_TICK_SECOND = -1005,
  // Confirm and cancel; also the results of modal dialogs.
  MSG_OK = -1006,
  MSG_CANCEL = -1007,
  // The spinner window shows itself.
  MSG_SPINNER_SHOW = -1008,
  // Scroll positions of a scrolling view changed.
  MSG_VERTICAL_SCROLLED = -1012,
  MSG_HORIZONTAL_SCROLLED = -1013,
  // A radio button that turns on tells its siblings to turn off.
  MSG_RADIO_TURN_OFF = -1014,
  // The progress-indicator window treats it like MSG_OK.
  MSG_PROGRESS_CONFIRM = -1025,

  // Notifications.
  // A modal run begins or ends: "Modal" (bool), "Wnd".
  MSG_MODAL_RUN_NOTIFICATION = -100981,
  // A menu-bar shortcut begins or has completed: "Completed" (bool).
  MSG_SHORTCUT_NOTIFICATION = -100984,
  // A window was activated or deactivated: "Window" ("%lld"), "Activate" (bool).
  MSG_WINDOW_ACTIVATION_NOTIFICATION = -100986,
  // A modeless dialog closed: "Dialog" (the dialog layer as "%lld").
  MSG_MODELESS_DIALOG_CLOSED = -100993,
};
