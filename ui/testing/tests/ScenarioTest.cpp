#include "ui/testing/QK_Scenario.h"

#include "ui/core/QK_Layer.h"
#include "ui/core/QK_View.h"
#include "ui/core/QK_Wnd.h"
#include "ui/headless/QK_HeadlessSystem.h"

#include "foundation/QK_Message.h"

#include <catch2/catch.hpp>

#include <string>

namespace {

// A button that sends its code up the road when clicked, and collects typed keys.
struct Button : QK_View {
  int32_t code;
  std::string typed;
  explicit Button(int32_t c) : code(c) {}
  bool AcceptsFocus() const override { return true; }
  void MouseUp(QK_Point, int32_t, int32_t, QK_Message*) override { SendMessage(code); }
  void KeyDown(int32_t key, int32_t, int32_t) override { typed += static_cast<char>(key); }
};

}  // namespace

TEST_CASE("a scenario plays steps through the window and checks what they did",
          "[ui][scenario]") {
  QK_HeadlessSystem system;
  QK_Wnd window;
  window.SetClientSize(100, 60);
  auto* layer = new QK_Layer(QK_Rect(0, 0, 99, 59));
  auto* panel = new QK_View;
  panel->ResizeTo(100, 60);
  auto* ok = new Button(MSG_OK);
  ok->MoveTo(10, 10);
  ok->ResizeTo(30, 20);
  panel->AddChild(ok);
  layer->AddView(panel);
  window.AddLayer(layer);

  QK_Scenario good(&window);
  good.Click(ok).ExpectMessage(MSG_OK).Text("hi").Wait(300).Check("typed", [&] {
    return ok->typed == "hi" && system.NowMs() == 300;
  });
  CHECK(good.Run());
  CHECK(good.Failure().empty());

  QK_Scenario bad(&window);
  bad.MoveToPoint(QK_Point(80, 50)).Press().Release().ExpectMessage(MSG_OK);
  CHECK_FALSE(bad.Run());
  CHECK(bad.Failure() == "step 4 (expect message -1006) failed");
}
