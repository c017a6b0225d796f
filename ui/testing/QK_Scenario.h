#pragma once
// QK_Scenario: a script of user steps played through a window's own input path: the pointer at a
// view or a point, presses, keys, wheel turns, waits on the window system's clock, and checks
// that a message reached the application. Steps run in order when Run is called; the first step
// that fails stops the run and says why.

#include "ui/core/QK_AppContext.h"

#include "foundation/QK_Point.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QK_View;
class QK_Wnd;

class QK_Scenario {
 public:
  // Plays into the window; the scenario installs itself as the application for the run, so that
  // messages that end their road can be expected. Not owned.
  explicit QK_Scenario(QK_Wnd* window);

  // Pointer steps: the point is in the view's coordinates (its centre when omitted) or in the
  // window's client area.
  QK_Scenario& MoveTo(const QK_View* view);
  QK_Scenario& MoveTo(const QK_View* view, QK_Point point);
  QK_Scenario& MoveToPoint(QK_Point point);
  QK_Scenario& Press(int32_t button = 1, int32_t modifiers = 0);
  QK_Scenario& Release(int32_t button = 1, int32_t modifiers = 0);
  QK_Scenario& Click(const QK_View* view, int32_t button = 1, int32_t modifiers = 0);
  QK_Scenario& Wheel(float amount, int32_t modifiers = 0);
  // A key pressed and released; printable keys are their character codes.
  QK_Scenario& Key(int32_t key, int32_t modifiers = 0);
  // Every character of the text as a key.
  QK_Scenario& Text(const char* text);
  // Advances the window system's clock (the headless one moves at once).
  QK_Scenario& Wait(int32_t ms);
  // Fails unless a message with the code reached the application since the last expectation.
  QK_Scenario& ExpectMessage(int32_t what);
  // A free check; false fails the run with the description.
  QK_Scenario& Check(const char* description, std::function<bool()> check);

  // Plays the steps; true when every one passed, else Failure() says which did not.
  bool Run();
  const std::string& Failure() const { return fFailure; }

 private:
  struct Step {
    std::string what;
    std::function<bool()> run;
  };
  struct Recorder : QK_AppContext {
    std::vector<int32_t> codes;
    void HandleMessage(QK_Message* message) override;
  };
  QK_Scenario& Add(std::string what, std::function<bool()> run);

  QK_Wnd* fWindow;
  QK_Point fPointer{0, 0};
  std::vector<Step> fSteps;
  Recorder fRecorder;
  std::string fFailure;
};
