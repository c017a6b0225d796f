#include "ui/core/QK_Layer.h"
#include "ui/core/QK_View.h"
#include "ui/core/QK_Wnd.h"

#include "foundation/QK_Message.h"

#include <catch2/catch.hpp>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gLog;

// A view that logs what reaches it: "name:event x,y".
struct Probe : QK_View {
  std::string name;
  bool focusable;
  Probe(const char* n, QK_Rect frame, bool f = false) : name(n), focusable(f) {
    MoveTo(frame.left, frame.top);
    SetSize(frame.Width(), frame.Height());
  }
  void Log(const char* what, QK_Point p) {
    gLog.push_back(name + ":" + what + " " + std::to_string(p.x) + "," + std::to_string(p.y));
  }
  void MouseDown(QK_Point p, int32_t, int32_t, QK_Message*) override { Log("down", p); }
  void MouseMoved(QK_Point p, int32_t, QK_Message*) override { Log("move", p); }
  void MouseUp(QK_Point p, int32_t, int32_t, QK_Message*) override { Log("up", p); }
  void MouseWheel(float, QK_Point p, int32_t, QK_Message*) override { Log("wheel", p); }
  void KeyDown(int32_t key, int32_t, int32_t) override {
    gLog.push_back(name + ":key " + std::to_string(key));
  }
  bool AcceptsFocus() const override { return focusable; }
  void EnabledChanged(bool on) override { gLog.push_back(name + (on ? ":on" : ":off")); }
};

struct TabLayer : QK_Layer {
  using QK_Layer::QK_Layer;
  bool UsesTabKey() const override { return true; }
};

// A window with one layer at (10, 10): panel (0,0 200x200) holding box (10,10 100x100) holding
// field (10,10 30x20) and button (50,10 30x20); a second field beside the box.
struct Tree {
  QK_Wnd window;
  TabLayer* layer = new TabLayer(QK_Rect(10, 10, 309, 309));
  Probe* panel = new Probe("panel", QK_Rect(0, 0, 199, 199));
  Probe* box = new Probe("box", QK_Rect(10, 10, 109, 109));
  Probe* field = new Probe("field", QK_Rect(10, 10, 39, 29), true);
  Probe* button = new Probe("button", QK_Rect(50, 10, 79, 29), true);
  Probe* other = new Probe("other", QK_Rect(120, 10, 149, 29), true);
  Tree() {
    gLog.clear();
    box->AddChild(field);
    box->AddChild(button);
    panel->AddChild(box);
    panel->AddChild(other);
    layer->AddView(panel);
    window.AddLayer(layer);
  }
  // Window coordinates of a point inside a view.
  QK_Point At(const QK_View* v, int32_t x = 2, int32_t y = 2) const {
    return v->ConvertToWindow(QK_Point(x, y));
  }
  void Click(const QK_View* v) {
    window.MouseDown(At(v), 1, 0);
    window.MouseUp(At(v), 1, 0);
  }
};

}  // namespace

TEST_CASE("clicks move the focus to the innermost view that accepts it", "[ui][input]") {
  Tree t;
  t.Click(t.field);
  CHECK(t.layer->FocusView() == t.field);
  CHECK(QK_View::FocusView() == t.field);
  CHECK(gLog == std::vector<std::string>{"field:down 2,2", "field:up 2,2"});

  t.Click(t.box);  // does not accept the focus: it stays
  CHECK(t.layer->FocusView() == t.field);

  t.button->enabled = false;  // accepts but disabled: the old focus goes, nobody gets it
  t.Click(t.button);
  CHECK(t.layer->FocusView() == nullptr);
  CHECK_FALSE(t.field->hasFocus);
  CHECK(QK_View::FocusView() == nullptr);
}

TEST_CASE("the view that took the press keeps the pointer until the last release",
          "[ui][input]") {
  Tree t;
  t.window.MouseDown(t.At(t.field), 1, 0);
  t.window.MouseMoved(t.At(t.other));  // outside the field: still the field's
  t.window.MouseDown(t.At(t.other), 2, 0);
  t.window.MouseUp(t.At(t.other), 2, 0);  // left still held
  t.window.MouseMoved(t.At(t.button));
  t.window.MouseUp(t.At(t.button), 1, 0);
  t.window.MouseMoved(t.At(t.button));  // free again: the button's
  const std::vector<std::string> expected = {
      "field:down 2,2",  "field:move 102,-8", "field:down 102,-8", "field:up 102,-8",
      "field:move 42,2", "field:up 42,2",
      // Free again: the field gets its last move and the button the pointer.
      "field:move 42,2", "button:move 2,2"};
  CHECK(gLog == expected);
}

TEST_CASE("a wheel turn reaches the innermost view first", "[ui][input]") {
  Tree t;
  t.window.MouseWheel(1.0f, t.At(t.button), 0);
  CHECK(gLog == std::vector<std::string>{"button:wheel 2,2", "box:wheel 52,12",
                                         "panel:wheel 62,22"});
}

TEST_CASE("a view the pointer leaves gets a last move", "[ui][input]") {
  Tree t;
  t.window.MouseMoved(t.At(t.field));
  t.window.MouseMoved(t.At(t.button));
  CHECK(gLog == std::vector<std::string>{"field:move 2,2", "field:move 42,2",
                                         "button:move 2,2"});
  CHECK(t.layer->HoverView() == t.button);
  t.window.MouseMoved(QK_Point(500, 500));  // off every layer: nothing is told
  CHECK(gLog.size() == 3);
}

TEST_CASE("Tab and Shift-Tab walk the focusable views and wrap", "[ui][input]") {
  Tree t;
  std::vector<Probe*> order;
  for (int i = 0; i < 4; ++i) {
    t.layer->KeyDown(-3, 0, 0);
    order.push_back(static_cast<Probe*>(t.layer->FocusView()));
  }
  CHECK(order == std::vector<Probe*>{t.field, t.button, t.other, t.field});
  t.layer->KeyDown(-3, 1, 0);
  CHECK(t.layer->FocusView() == t.other);
  CHECK(t.other->hasFocus);
  CHECK_FALSE(t.field->hasFocus);
  CHECK(QK_View::FocusView() == t.other);

  gLog.clear();
  t.window.KeyDown('a', 0);
  CHECK(gLog == std::vector<std::string>{"other:key 97"});
}

TEST_CASE("disabling a panel disables its subtree and drops the focus inside it",
          "[ui][input]") {
  Tree t;
  t.Click(t.button);
  gLog.clear();
  t.box->Enable(false);
  CHECK(gLog == std::vector<std::string>{"field:off", "button:off", "box:off"});
  CHECK_FALSE(t.button->hasFocus);
  CHECK(t.layer->FocusView() == nullptr);
  CHECK(QK_View::FocusView() == nullptr);
}

TEST_CASE("a view deleted while tracked, hovered and focused leaves nothing dangling",
          "[ui][input]") {
  Tree t;
  t.window.MouseMoved(t.At(t.field));
  t.window.MouseDown(t.At(t.field), 1, 0);
  REQUIRE(t.layer->FocusView() == t.field);
  delete t.box;  // field, button and the box go at once
  t.window.MouseMoved(t.At(t.panel, 20, 20));
  t.window.MouseUp(t.At(t.panel, 20, 20), 1, 0);
  t.window.KeyDown('x', 0);
  t.layer->KeyDown(-3, 0, 0);
  CHECK(t.layer->FocusView() == t.other);
  CHECK(t.layer->HoverView() != nullptr);
}
