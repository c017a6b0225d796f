#include "ui/core/QK_Layer.h"
#include "ui/core/QK_View.h"
#include "ui/core/QK_Wnd.h"

#include <catch2/catch.hpp>

namespace {

QK_View* view_at(int32_t x, int32_t y, int32_t w, int32_t h, int32_t flags) {
  auto* v = new QK_View(flags);
  v->MoveTo(x, y);
  v->SetSize(w, h);
  return v;
}

}  // namespace

TEST_CASE("view size and preferred size", "[ui][view]") {
  QK_View v;
  CHECK(v.Frame() == QK_Rect(0, 0, 31, 31));
  CHECK(v.enabled);
  CHECK(v.PreferredSize() == QK_Point(-1, -1));
  v.ResizeTo(100, 20);
  CHECK(v.PreferredSize() == QK_Point(100, 20));
  v.ResizeTo(50, 20);
  CHECK(v.PreferredSize() == QK_Point(100, 20));
  CHECK(v.Bounds() == QK_Rect(0, 0, 49, 19));
  v.SetPreferredSize(70, 10);
  CHECK(v.PreferredSize() == QK_Point(70, 10));
  CHECK(v.Size() == QK_Point(70, 10));
}

TEST_CASE("children follow their parent's resizing by their flags", "[ui][view]") {
  struct Case {
    int32_t flags;
    QK_Rect expected;
  };
  const Case cases[] = {
      {FOLLOW_LEFT | FOLLOW_TOP, QK_Rect(10, 10, 29, 29)},
      {FOLLOW_LEFT | FOLLOW_RIGHT | FOLLOW_TOP, QK_Rect(10, 10, 79, 29)},
      {FOLLOW_RIGHT | FOLLOW_TOP, QK_Rect(60, 10, 79, 29)},
      {FOLLOW_LEFT | FOLLOW_TOP | FOLLOW_BOTTOM, QK_Rect(10, 10, 29, 49)},
      {FOLLOW_BOTTOM, QK_Rect(10, 30, 29, 49)},
      {0, QK_Rect(10, 10, 29, 29)},
  };
  for (const Case& c : cases) {
    INFO(c.flags);
    QK_View parent;
    parent.ResizeTo(100, 100);
    QK_View* child = view_at(10, 10, 20, 20, c.flags);
    parent.AddChild(child);
    parent.ResizeTo(150, 120);
    CHECK(child->Frame() == c.expected);
  }
}

TEST_CASE("the default layout gives a single child its preferred size", "[ui][view]") {
  QK_View parent;
  QK_View* child = view_at(5, 5, 10, 10, 0);
  child->SetPreferredSize(40, 30);
  child->SetSize(3, 3);
  parent.AddChild(child);
  parent.Layout();
  CHECK(child->Frame() == QK_Rect(0, 0, 39, 29));
  CHECK(parent.Size() == QK_Point(40, 30));
}

TEST_CASE("children array, conversions and clipping", "[ui][view]") {
  QK_Wnd window;
  auto* layer = new QK_Layer(QK_Rect(100, 50, 299, 249));
  QK_View* top = view_at(10, 20, 100, 100, 0);
  layer->AddView(top);
  window.AddLayer(layer);
  QK_View* mid = view_at(5, 5, 50, 50, 0);
  top->AddChild(mid);
  QK_View* leaf = view_at(3, 4, 10, 10, 0);
  mid->AddChild(leaf);

  CHECK(leaf->FrameInLayer() == QK_Rect(18, 29, 27, 38));
  CHECK(leaf->ConvertToWindow(QK_Point(1, 1)) == QK_Point(119, 80));
  CHECK(leaf->ConvertFromWindow(QK_Rect(119, 80, 119, 80)) == QK_Rect(1, 1, 1, 1));
  CHECK(leaf->Window() == &window);

  QK_Rect visible(0, 0, 9, 9);
  CHECK(leaf->ClipToVisible(visible));
  CHECK(visible == QK_Rect(18, 29, 27, 38));
  leaf->MoveTo(60, 60);  // scrolled out of its parent's bounds
  QK_Rect hidden(0, 0, 9, 9);
  CHECK_FALSE(leaf->ClipToVisible(hidden));

  window.SetBackingScale(2);
  CHECK(leaf->BoundsInPixels() == QK_Rect(0, 0, 19, 19));
  CHECK(mid->FrameInLayerInPixels() == QK_Rect(30, 50, 129, 149));

  for (int i = 0; i < 4; ++i) top->AddChild(new QK_View);
  CHECK(top->CountChildren() == 5);
  CHECK(top->ChildCapacity() == 8);
}

TEST_CASE("the stretch flag is kept by copies", "[ui][view]") {
  QK_View v;
  CHECK_FALSE(v.Stretches());
  v.SetStretches(true);
  CHECK(v.Expands());
  v.AddChild(new QK_View);
  std::unique_ptr<QK_View> clone(v.Clone());
  CHECK(clone->Stretches());
  CHECK(clone->CountChildren() == 1);
  CHECK(clone->ChildAt(0)->Parent() == clone.get());
  QK_View other;
  other = v;
  CHECK(other.Stretches());
  v.Expands(false);
  CHECK_FALSE(v.Stretches());
}

namespace {

// A layer whose records tests can set, standing in for the input routing.
struct RecordingLayer : QK_Layer {
  using QK_Layer::QK_Layer;
  void Track(QK_View* v) { fTrackingView = v; }
  void Focus(QK_View* v) {
    fFocusView = v;
    v->hasFocus = true;
  }
};

struct FocusProbe : QK_View {
  int* lost;
  explicit FocusProbe(int* l) : lost(l) {}
  void FocusChanged(bool focused) override {
    if (!focused) ++*lost;
  }
};

}  // namespace

TEST_CASE("a view deleted or removed leaves no record of itself behind", "[ui][view]") {
  QK_Wnd window;
  auto* layer = new RecordingLayer(QK_Rect(0, 0, 199, 199));
  window.AddLayer(layer);
  auto* top = new QK_View;
  layer->AddView(top);
  auto* branch = new QK_View;
  top->AddChild(branch);
  int lost = 0;
  auto* leaf = new FocusProbe(&lost);
  branch->AddChild(leaf);

  SECTION("deleted without RemoveChild") {
    layer->SetHoverView(leaf);
    layer->Track(branch);
    layer->Focus(leaf);
    delete branch;
    CHECK(layer->HoverView() == nullptr);
    CHECK(layer->TrackingView() == nullptr);
    CHECK(layer->FocusView() == nullptr);
    CHECK(top->CountChildren() == 0);
  }
  SECTION("removed: the caller owns it, its focus is given up") {
    layer->SetHoverView(leaf);
    layer->Focus(leaf);
    top->RemoveChild(branch);
    CHECK(layer->HoverView() == nullptr);
    CHECK(layer->FocusView() == nullptr);
    CHECK_FALSE(leaf->hasFocus);
    CHECK(lost == 1);
    CHECK(branch->Parent() == nullptr);
    CHECK(branch->Layer() == nullptr);
    delete branch;
  }
  SECTION("a top-level view deleted leaves the layer's list") {
    layer->SetHoverView(leaf);
    delete top;
    CHECK(layer->CountViews() == 0);
    CHECK(layer->HoverView() == nullptr);
  }
}
