#include "ui/testing/QK_Scenario.h"

#include "ui/core/QK_View.h"
#include "ui/core/QK_WindowSystem.h"
#include "ui/core/QK_Wnd.h"

#include "foundation/QK_Message.h"

#include <algorithm>

void QK_Scenario::Recorder::HandleMessage(QK_Message* message) {
  codes.push_back(message->fWhat);
}

QK_Scenario::QK_Scenario(QK_Wnd* window) : fWindow(window) {}

QK_Scenario& QK_Scenario::Add(std::string what, std::function<bool()> run) {
  fSteps.push_back({std::move(what), std::move(run)});
  return *this;
}

QK_Scenario& QK_Scenario::MoveTo(const QK_View* view) {
  return MoveTo(view, QK_Point(view->Width() / 2, view->Height() / 2));
}

QK_Scenario& QK_Scenario::MoveTo(const QK_View* view, QK_Point point) {
  return Add("pointer at a view", [this, view, point] {
    fPointer = view->ConvertToWindow(point);
    fWindow->MouseMoved(fPointer);
    return true;
  });
}

QK_Scenario& QK_Scenario::MoveToPoint(QK_Point point) {
  return Add("pointer at a point", [this, point] {
    fPointer = point;
    fWindow->MouseMoved(fPointer);
    return true;
  });
}

QK_Scenario& QK_Scenario::Press(int32_t button, int32_t modifiers) {
  return Add("press", [this, button, modifiers] {
    fWindow->MouseDown(fPointer, button, modifiers);
    return true;
  });
}

QK_Scenario& QK_Scenario::Release(int32_t button, int32_t modifiers) {
  return Add("release", [this, button, modifiers] {
    fWindow->MouseUp(fPointer, button, modifiers);
    return true;
  });
}

QK_Scenario& QK_Scenario::Click(const QK_View* view, int32_t button, int32_t modifiers) {
  return MoveTo(view).Press(button, modifiers).Release(button, modifiers);
}

QK_Scenario& QK_Scenario::Wheel(float amount, int32_t modifiers) {
  return Add("wheel", [this, amount, modifiers] {
    fWindow->MouseWheel(amount, fPointer, modifiers);
    return true;
  });
}

QK_Scenario& QK_Scenario::Key(int32_t key, int32_t modifiers) {
  return Add("key " + std::to_string(key), [this, key, modifiers] {
    fWindow->KeyDown(key, modifiers);
    fWindow->KeyUp(key, modifiers);
    return true;
  });
}

QK_Scenario& QK_Scenario::Text(const char* text) {
  for (const char* c = text; c && *c; ++c) Key(static_cast<unsigned char>(*c));
  return *this;
}

QK_Scenario& QK_Scenario::Wait(int32_t ms) {
  return Add("wait " + std::to_string(ms) + " ms", [ms] {
    QK_WindowSystem* system = QK_GetWindowSystem();
    if (!system) return false;
    system->WaitEvents(ms);
    return true;
  });
}

QK_Scenario& QK_Scenario::ExpectMessage(int32_t what) {
  return Add("expect message " + std::to_string(what), [this, what] {
    const bool seen =
        std::find(fRecorder.codes.begin(), fRecorder.codes.end(), what) != fRecorder.codes.end();
    fRecorder.codes.clear();
    return seen;
  });
}

QK_Scenario& QK_Scenario::Check(const char* description, std::function<bool()> check) {
  return Add(description, std::move(check));
}

bool QK_Scenario::Run() {
  fFailure.clear();
  QK_AppContext* previous = QK_SetAppContext(&fRecorder);
  bool ok = true;
  for (size_t i = 0; i < fSteps.size(); ++i) {
    if (!fSteps[i].run()) {
      fFailure = "step " + std::to_string(i + 1) + " (" + fSteps[i].what + ") failed";
      ok = false;
      break;
    }
  }
  QK_SetAppContext(previous);
  return ok;
}
