#include "ui/headless/QK_HeadlessSystem.h"

#include "ui/core/QK_Layer.h"
#include "ui/core/QK_View.h"
#include "ui/core/QK_Wnd.h"

#include <catch2/catch.hpp>

#include <thread>

namespace {

struct Refresher : QK_View {
  void MouseDown(QK_Point, int32_t, int32_t, QK_Message*) override {
    for (int i = 0; i < 50; ++i) Refresh();
  }
};

}  // namespace

TEST_CASE("a shown window presents its picture at the monitor's scale", "[ui][headless]") {
  QK_HeadlessSystem system;
  system.SetMonitorScale(2);
  auto* window = new QK_Wnd;
  window->SetClientSize(40, 30);
  auto* layer = new QK_Layer(QK_Rect(0, 0, 39, 29));
  layer->AddView(new Refresher);
  window->AddLayer(layer);
  REQUIRE(window->Show());
  CHECK(system.IsShown(window));
  const QK_HeadlessSystem::Picture* picture = system.LastPicture(window);
  REQUIRE(picture);
  CHECK(picture->width == 80);
  CHECK(picture->height == 60);
  CHECK(picture->presents == 1);

  window->MouseDown(QK_Point(5, 5), 1, 0);  // fifty refreshes in the event
  CHECK(system.LastPicture(window)->presents == 2);

  delete window;
  CHECK_FALSE(system.IsOpen(window));
}

TEST_CASE("the headless clock moves only when told and a wake ends a wait", "[ui][headless]") {
  QK_HeadlessSystem system;
  CHECK(QK_GetWindowSystem() == &system);
  CHECK(system.NowMs() == 0);
  CHECK_FALSE(system.WaitEvents(250));
  CHECK(system.NowMs() == 250);
  system.Advance(1000);
  CHECK(system.NowMs() == 1250);
  std::thread waker([&system] { system.Wake(); });
  waker.join();
  CHECK(system.WaitEvents(5000));
  CHECK(system.NowMs() == 1250);
  CHECK_FALSE(system.WaitEvents(-1));  // no event and no wait: never hangs

  system.SetClipboardText("copied");
  CHECK(std::string(system.ClipboardText().Buffer()) == "copied");
  system.Beep();
  CHECK(system.Beeps() == 1);
}
