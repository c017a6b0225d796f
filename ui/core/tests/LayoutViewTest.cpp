#include "ui/core/QK_LayoutView.h"

#include "foundation/QK_ConsoleError.h"

#include <catch2/catch.hpp>

#include <string>
#include <vector>

namespace {

QK_View* sized(int32_t w, int32_t h) {
  auto* v = new QK_View;
  v->SetPreferredSize(w, h);
  return v;
}

// Collects console lines for the test's length.
struct ConsoleCapture {
  std::vector<std::string> lines;
  QK_ConsoleSink previous =
      QK_SetConsoleSink([this](const char* text) { lines.emplace_back(text); });
  ~ConsoleCapture() { QK_SetConsoleSink(previous); }
};

}  // namespace

TEST_CASE("a column sizes to its children and aligns them on the cross axis", "[ui][layout]") {
  struct Case {
    int32_t align;
    QK_Rect second;
  };
  const Case cases[] = {
      {ALIGN_LEFT, QK_Rect(8, 32, 67, 61)},
      {ALIGN_CENTER, QK_Rect(28, 32, 87, 61)},
      {ALIGN_RIGHT, QK_Rect(48, 32, 107, 61)},
      {ALIGN_FILL, QK_Rect(8, 32, 107, 61)},
  };
  for (const Case& c : cases) {
    INFO(c.align);
    QK_LayoutView column(1, 4, QK_Point(8, 8));
    QK_View* first = sized(100, 20);
    QK_View* second = sized(60, 30);
    column.AddChild(first);
    column.AddChild(second, c.align, 0);
    CHECK(column.PreferredSize() == QK_Point(116, 70));
    column.Layout();
    CHECK(column.Size() == QK_Point(116, 70));
    CHECK(first->Frame() == QK_Rect(8, 8, 107, 27));
    CHECK(second->Frame() == c.second);
  }
}

TEST_CASE("indent, padding and an empty layout view", "[ui][layout]") {
  QK_LayoutView column(1, 0, QK_Point(0, 0));
  column.AddChild(sized(50, 10));
  column.Indent(16);
  QK_View* indented = sized(50, 10);
  column.AddChild(indented);
  QK_View* centred = sized(20, 10);
  column.AddChild(centred, ALIGN_CENTER, 0);
  column.Unindent(16);
  column.AddPadding(8);
  column.Layout();
  CHECK(indented->Position() == QK_Point(16, 10));
  CHECK(column.Width() == 66);
  CHECK(centred->Position().x == 23);  // (66 - 20) / 2: the indent is ignored
  REQUIRE(column.CountChildren() == 4);
  CHECK(column.ChildAt(3)->Size() == QK_Point(1, 8));

  QK_LayoutView row(0, 0, QK_Point(0, 0));
  row.AddPadding(8);
  CHECK(row.ChildAt(0)->Size() == QK_Point(8, 1));

  QK_LayoutView empty(0, 4, QK_Point(2, 2));
  empty.SetPreferredSize(40, 12);
  empty.Layout();
  CHECK(empty.Size() == QK_Point(40, 12));
}

TEST_CASE("a nested row gives its spare length to its first stretching child", "[ui][layout]") {
  // A column 200 wide with margin 8: the row has 184 to fill.
  QK_LayoutView column(1, 0, QK_Point(8, 8));
  column.AddChild(sized(184, 10));
  QK_LayoutView* row = column.PushH(ALIGN_LEFT, 0, QK_Point(0, 0));
  QK_View* first = sized(50, 10);
  auto* space = new QK_View;
  space->SetPreferredSize(10, 10);
  space->SetStretches(true);
  QK_View* last = sized(40, 10);
  QK_View* second = sized(50, 10);
  column.AddChild(first);
  column.AddChild(space);
  column.AddChild(second);
  column.AddChild(last);
  column.Pop();
  column.Layout();
  CHECK(column.Width() == 200);
  CHECK(row->Width() == 184);
  CHECK(space->Width() == 10 + 34);
  CHECK(second->Position().x == 60 + 34);
  CHECK(last->Position().x == 110 + 34);
  CHECK(last->Width() == 40);

  // Laying out the nested row alone arranges it but does not stretch it.
  row->Layout();
  CHECK(row->Width() == 150);
  CHECK(space->Width() == 10);
}

TEST_CASE("a stretching row keeps the first view left and the last two right at any width",
          "[ui][layout]") {
  for (const int32_t width : {300, 500, 800}) {
    INFO(width);
    QK_LayoutView dialog(1, 4, QK_Point(8, 8));
    dialog.AddChild(sized(width - 16, 20));
    dialog.PushH(ALIGN_LEFT, 6, QK_Point(0, 0));
    QK_View* help = sized(60, 20);
    auto* space = new QK_View;
    space->SetPreferredSize(1, 1);
    space->SetStretches(true);
    QK_View* cancel = sized(70, 20);
    QK_View* ok = sized(70, 20);
    dialog.AddChild(help);
    dialog.AddChild(space);
    dialog.AddChild(cancel);
    dialog.AddChild(ok);
    dialog.Pop();
    dialog.Layout();
    CHECK(dialog.Width() == width);
    CHECK(help->FrameInLayer().left == 8);
    CHECK(ok->FrameInLayer().right == width - 9);
    CHECK(cancel->FrameInLayer().right == width - 9 - 70 - 6);
  }
}

TEST_CASE("unbalanced Push and Pop stay inside the container stack", "[ui][layout]") {
  ConsoleCapture console;
  QK_LayoutView root(1, 0, QK_Point(0, 0));
  root.Pop();
  CHECK(console.lines.size() == 1);
  QK_LayoutView* innermost = nullptr;
  for (int i = 0; i < QK_LayoutView::kMaxOpenContainers; ++i) innermost = root.PushV(0, 0, {});
  CHECK(console.lines.size() == 1);
  CHECK(root.PushH(0, 0, {}) == innermost);
  CHECK(console.lines.size() == 2);
  QK_View* child = sized(5, 5);
  root.AddChild(child);
  CHECK(child->Parent() == innermost);

  // A container deleted while open closes: children go to the one around it.
  QK_LayoutView* outer = static_cast<QK_LayoutView*>(root.ChildAt(0));
  auto* doomed = static_cast<QK_LayoutView*>(outer->ChildAt(0));
  delete doomed;
  QK_View* later = sized(5, 5);
  root.AddChild(later);
  CHECK(later->Parent() == outer);
}
