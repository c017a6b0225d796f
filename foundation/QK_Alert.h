#pragma once
// QK_Alert: the one-call modal message box. Until the toolkit's alert window exists, the alert is
// shown by a presenter that the user interface installs with QK_SetAlertPresenter; without one
// the texts go to standard error and the first button counts as chosen.

#include <cstdint>

class QK_Wnd;

enum : uint32_t { QK_ALERT_INFO = 0, QK_ALERT_WARNING = 1, QK_ALERT_QUESTION = 2 };

// The localized label of the OK button.
#define QK_STR_OK QK_OkButtonText()
const char* QK_OkButtonText();

// Shows a modal alert of `alertType` and returns the index (from 0) of the chosen button. A null
// text is shown as empty; the alert has three buttons when `but3` is given, two when `but2` is,
// else one.
int32_t QK_Alert(QK_Wnd* parent, uint32_t alertType, const char* str1, const char* str2 = nullptr,
                 const char* str3 = nullptr, const char* but1 = QK_STR_OK, const char* but2 = nullptr,
                 const char* but3 = nullptr);

// What shows an alert: the arguments of QK_Alert, the result its answer.
typedef int32_t (*QK_AlertPresenter)(QK_Wnd* parent, uint32_t alertType, const char* str1,
                                     const char* str2, const char* str3, const char* but1,
                                     const char* but2, const char* but3);
// Installs `presenter` (null restores the standard-error fallback) and returns the previous one.
QK_AlertPresenter QK_SetAlertPresenter(QK_AlertPresenter presenter);
