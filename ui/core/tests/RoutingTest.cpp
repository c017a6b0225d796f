#include "ui/core/QK_AppContext.h"
#include "ui/core/QK_Layer.h"
#include "ui/core/QK_View.h"
#include "ui/core/QK_Wnd.h"

#include "foundation/QK_Message.h"

#include <catch2/catch.hpp>

#include <thread>
#include <vector>

namespace {

struct Recorder : QK_AppContext {
  std::vector<int32_t> codes;
  std::recursive_mutex mutex;
  bool heldDuringCall = false;
  void HandleMessage(QK_Message* message) override {
    // Another thread cannot take the mutex while the road holds it.
    std::thread probe([this] {
      if (mutex.try_lock()) {
        mutex.unlock();
      } else {
        heldDuringCall = true;
      }
    });
    probe.join();
    codes.push_back(message->fWhat);
  }
  std::recursive_mutex* Mutex() override { return &mutex; }
};

// Installs a recording application for the test's length.
struct AppFixture {
  Recorder app;
  QK_AppContext* previous = QK_SetAppContext(&app);
  ~AppFixture() { QK_SetAppContext(previous); }
};

// A view that consumes one code and passes the rest up.
struct Consumer : QK_View {
  int32_t code;
  int32_t seen = 0;
  explicit Consumer(int32_t c) : code(c) {}
  void HandleMessage(QK_Message* message) override {
    if (message->fWhat == code) {
      ++seen;
      return;
    }
    QK_View::HandleMessage(message);
  }
};

// A chain of views five deep under the top-level view; answers the innermost.
QK_View* make_chain(QK_View* top) {
  QK_View* at = top;
  for (int i = 0; i < 5; ++i) {
    auto* child = new QK_View;
    at->AddChild(child);
    at = child;
  }
  return at;
}

}  // namespace

TEST_CASE("an unhandled message climbs views, layer and windows to the application",
          "[ui][routing]") {
  AppFixture fixture;
  QK_Wnd owner;
  auto* child = new QK_Wnd(&owner);
  auto* layer = new QK_Layer(QK_Rect(0, 0, 99, 99));
  auto* top = new Consumer(42);
  QK_View* deep = make_chain(top);
  layer->AddView(top);
  child->AddLayer(layer);

  deep->SendMessage(7);  // nobody takes it: it ends at the application, under its mutex
  deep->SendMessage(42); // the top-level view takes it
  CHECK(fixture.app.codes == std::vector<int32_t>{7});
  CHECK(fixture.app.heldDuringCall);
  CHECK(top->seen == 1);

  SECTION("a layer outside a window stops it") {
    child->RemoveLayer(layer);
    deep->SendMessage(8);
    CHECK(fixture.app.codes.size() == 1);
    delete layer;
  }
  SECTION("a view with neither parent nor layer drops it") {
    QK_View lone;
    lone.SendMessage(9);
    QK_View* inner = make_chain(&lone);
    inner->SendMessage(9);
    CHECK(fixture.app.codes.size() == 1);
  }
  delete child;
}

TEST_CASE("a bare code reaches HandleMessage as a message with no keys", "[ui][routing]") {
  struct Probe : QK_Handler {
    int32_t what = 0;
    int32_t keys = -1;
    void HandleMessage(QK_Message* m) override {
      what = m->fWhat;
      keys = m->CountKeys();
    }
  } probe;
  probe.SendMessage(MSG_CANCEL);
  CHECK(probe.what == -1007);
  CHECK(probe.keys == 0);
  QK_Point p(1, 2);
  CHECK(probe.DragOver(nullptr, p, 0) == 0);
  CHECK_FALSE(probe.AcceptsDrop(nullptr, p, 0));
}
