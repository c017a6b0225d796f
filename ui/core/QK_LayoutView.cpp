#include "ui/core/QK_LayoutView.h"

#include "foundation/QK_ConsoleError.h"

#include <algorithm>

namespace {

// Main and cross components for an orientation (0 row: main x; 1 column: main y).
int32_t& main_of(QK_Point& p, int32_t orientation) { return orientation == 0 ? p.x : p.y; }
int32_t& cross_of(QK_Point& p, int32_t orientation) { return orientation == 0 ? p.y : p.x; }

QK_Point make_point(int32_t main, int32_t cross, int32_t orientation) {
  return orientation == 0 ? QK_Point(main, cross) : QK_Point(cross, main);
}

}  // namespace

// ================================================================================================
// QK_LayoutView - building
// ================================================================================================

QK_LayoutView::QK_LayoutView(int32_t orientation, int32_t spacing, QK_Point margin, int32_t flags)
    : QK_View(flags), fOrientation(orientation), fSpacing(spacing), fMargin(margin) {}

QK_LayoutView::QK_LayoutView(const QK_LayoutView& other)
    : QK_View(other),
      fOrientation(other.fOrientation),
      fSpacing(other.fSpacing),
      fIndent(other.fIndent),
      fMargin(other.fMargin) {}

QK_LayoutView* QK_LayoutView::CurrentContainer() {
  // A container deleted or moved out of this tree since it was opened closes, with every one
  // inside it.
  for (int32_t i = 0; i <= fCurrent; ++i) {
    QK_Handler* live = QK_FindLiveHandler(fContainers[i], "QK_LayoutView");
    if (!live || !Contains(static_cast<QK_LayoutView*>(live))) {
      fCurrent = i - 1;
      break;
    }
  }
  return fCurrent >= 0 ? fContainers[fCurrent] : this;
}

void QK_LayoutView::AddChild(QK_View* view) { AddChild(view, ALIGN_LEFT, 0); }

void QK_LayoutView::AddChild(QK_View* view, int32_t align, int32_t extra) {
  if (!view) return;
  QK_LayoutView* container = CurrentContainer();
  if (container != this) {
    container->AddChild(view, align, extra + fIndent);
    return;
  }
  QK_View::AddChild(view);
  view->layoutAlign = align;
  view->layoutIndent = extra + fIndent;
}

void QK_LayoutView::AddPadding(int32_t size) {
  if (CurrentContainer()->fOrientation == 1) {
    AddChild(new QK_PadView(1, size, FOLLOW_LEFT | FOLLOW_TOP));
  } else {
    AddChild(new QK_PadView(size, 1, FOLLOW_LEFT | FOLLOW_TOP));
  }
}

QK_LayoutView* QK_LayoutView::PushH(int32_t align, int32_t spacing, QK_Point margin) {
  return Push(0, align, spacing, margin, FOLLOW_LEFT | FOLLOW_TOP);
}

QK_LayoutView* QK_LayoutView::PushV(int32_t align, int32_t spacing, QK_Point margin,
                                    int32_t flags) {
  return Push(1, align, spacing, margin, flags);
}

QK_LayoutView* QK_LayoutView::Push(int32_t orientation, int32_t align, int32_t spacing,
                                   QK_Point margin, int32_t flags) {
  QK_LayoutView* container = CurrentContainer();
  if (fCurrent + 1 >= kMaxOpenContainers) {
    QK_ConsoleError("QK_LayoutView: too many nested containers, adding to the innermost one");
    return container;
  }
  auto* view = new QK_LayoutView(orientation, spacing, margin, flags);
  if (container == this) {
    AddChild(view, align, 0);
  } else {
    // Only the open container's indent applies to a pushed container.
    container->AddChild(view, align, 0);
  }
  fContainers[++fCurrent] = view;
  return view;
}

void QK_LayoutView::Pop() {
  CurrentContainer();
  if (fCurrent < 0) {
    QK_ConsoleError("QK_LayoutView: Pop without an open container ignored");
    return;
  }
  fContainers[fCurrent--] = nullptr;
}

// ================================================================================================
// QK_LayoutView - sizing and arranging
// ================================================================================================

QK_Point QK_LayoutView::PreferredSize() const {
  if (CountChildren() == 0) return QK_View::PreferredSize();
  const int32_t o = fOrientation;
  QK_Point margin = fMargin;
  int32_t position = main_of(margin, o);
  QK_Point extent = fMargin;
  for (int32_t i = 0; i < CountChildren(); ++i) {
    const QK_View* child = ChildAt(i);
    QK_Point size = child->PreferredSize();
    cross_of(size, o) += child->layoutIndent;
    main_of(extent, o) = std::max(main_of(extent, o), position + main_of(size, o));
    cross_of(extent, o) = std::max(cross_of(extent, o), cross_of(margin, o) + cross_of(size, o));
    position += main_of(size, o) + fSpacing;
  }
  return QK_Point(extent.x + fMargin.x, extent.y + fMargin.y);
}

void QK_LayoutView::Arrange(int pass) {
  const int32_t o = fOrientation;
  QK_Point margin = fMargin;
  for (int32_t i = 0; i < CountChildren(); ++i) {
    if (pass == 0) {
      ChildAt(i)->Layout();
    } else {
      ChildAt(i)->ArrangeChildren();
    }
  }
  if (pass == 0) {
    int32_t position = main_of(margin, o);
    for (int32_t i = 0; i < CountChildren(); ++i) {
      QK_View* child = ChildAt(i);
      const QK_Point at =
          make_point(position, cross_of(margin, o) + child->layoutIndent, o);
      child->MoveTo(at.x, at.y);
      QK_Point size = child->PreferredSize();
      child->SetSize(size.x, size.y);
      position += main_of(size, o) + fSpacing;
    }
  }
  QK_Point extent = fMargin;
  for (int32_t i = 0; i < CountChildren(); ++i) {
    const QK_Rect f = ChildAt(i)->Frame();
    extent.x = std::max(extent.x, f.right + 1);
    extent.y = std::max(extent.y, f.bottom + 1);
  }
  QK_Point own = Size();
  const int32_t available = pass == 0 ? cross_of(extent, o) - cross_of(margin, o)
                                      : cross_of(own, o) - 2 * cross_of(margin, o);
  for (int32_t i = 0; i < CountChildren(); ++i) {
    QK_View* child = ChildAt(i);
    QK_Point size = child->Size();
    const int32_t w = cross_of(size, o);
    if (child->layoutAlign == ALIGN_LEFT || w >= available) continue;
    const QK_Point position = child->Position();
    QK_Point at = position;
    QK_Point mainPosition = position;
    const int32_t main = main_of(mainPosition, o);
    switch (child->layoutAlign) {
      case ALIGN_CENTER:
        at = make_point(main, cross_of(margin, o) + (available - w) / 2, o);
        child->MoveTo(at.x, at.y);
        break;
      case ALIGN_RIGHT:
        at = make_point(main, cross_of(margin, o) + available - w, o);
        child->MoveTo(at.x, at.y);
        break;
      case ALIGN_FILL: {
        cross_of(size, o) = available - child->layoutIndent;
        child->SetSize(size.x, size.y);
        if (pass == 0) child->ArrangeChildren();
        break;
      }
      default:
        break;
    }
  }
}

void QK_LayoutView::ArrangeChildren() { Arrange(1); }

void QK_LayoutView::Layout() {
  Arrange(0);
  const QK_Point size = PreferredSize();
  SetSize(size.x, size.y);
  for (const QK_View* p = Parent(); p; p = p->Parent()) {
    if (p->IsLayoutView()) return;
  }
  StretchExpanders(this, true);
}

void QK_LayoutView::StretchExpanders(QK_LayoutView* view, bool root) {
  const int32_t count = view->CountChildren();
  if (count == 0) return;
  auto visit = [](QK_View* child) {
    if (child->IsLayoutView()) StretchExpanders(static_cast<QK_LayoutView*>(child), false);
  };
  // The outermost layout view has no outer length to fill.
  auto* parent = root ? nullptr : static_cast<QK_LayoutView*>(view->Parent());
  if (!parent || !parent->IsLayoutView()) {
    for (int32_t i = 0; i < count; ++i) visit(view->ChildAt(i));
    return;
  }
  const int32_t o = view->fOrientation;
  QK_Point parentSize = parent->Size();
  QK_Point parentMargin = parent->fMargin;
  QK_Point ownSize = view->Size();
  const int32_t available = main_of(parentSize, o) - 2 * main_of(parentMargin, o);
  const int32_t spare = available - main_of(ownSize, o);
  bool grown = false;
  for (int32_t i = 0; i < count; ++i) {
    QK_View* child = view->ChildAt(i);
    if (!grown && child->Expands()) {
      grown = true;
      QK_Point size = child->Size();
      main_of(size, o) += spare;
      child->SetSize(size.x, size.y);
      main_of(ownSize, o) = available;
      view->SetSize(ownSize.x, ownSize.y);
      continue;
    }
    if (grown) {
      QK_Point at = child->Position();
      main_of(at, o) += spare;
      child->MoveTo(at.x, at.y);
    }
    visit(child);
  }
}

const char* QK_LayoutView::ClassName() const { return "QK_LayoutView"; }

bool QK_LayoutView::IsKindOf(const char* name) const {
  return QK_IsName(name, "QK_LayoutView") || QK_IsName(name, "QK_Handler") ||
         QK_IsName(name, "QK_Object");
}

// ================================================================================================
// QK_PadView
// ================================================================================================

QK_PadView::QK_PadView(int32_t width, int32_t height, int32_t flags)
    : QK_View(flags), fPadSize(width, height) {
  ResizeTo(width, height);
}
