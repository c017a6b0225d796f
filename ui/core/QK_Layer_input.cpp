#include "ui/core/QK_Layer.h"

#include "ui/core/QK_View.h"
#include "ui/core/QK_Wnd.h"

#include "foundation/QK_Message.h"

namespace {

// Key code of Tab and the Shift modifier bit.
constexpr int32_t kKeyTab = -3;
constexpr int32_t kShift = 1;

QK_Point into(const QK_View* view, QK_Point p) {
  const QK_Rect f = view->Frame();
  return QK_Point(p.x - f.left, p.y - f.top);
}

}  // namespace

bool QK_Layer::ButtonsHeld() const { return fWindow && fWindow->ButtonsHeld() != 0; }

void QK_Layer::Refresh(QK_Rect rect) {
  if (!fAttached || !fWindow) return;
  if (!Bounds().Intersect(rect)) return;
  fWindow->RequestRepaint();
}

// ================================================================================================
// QK_Layer - hover and focus records
// ================================================================================================

void QK_Layer::SetMouseView(QK_View* view) {
  QK_View* old = fHoverView;
  if (old && old != view && !ButtonsHeld()) {
    QK_Point p(-1, -1);
    if (fWindow) p = old->ConvertFromLayer(fWindow->LastMousePosition() - Origin());
    QK_Message empty;
    old->MouseMoved(p, 0, &empty);
  }
  fHoverView = view;
}

void QK_Layer::SetFocusView(QK_View* view) {
  QK_View*& global = QK_View::sFocusView;
  if (global && global != view) {
    QK_View* old = global;
    global = nullptr;
    if (old != fFocusView) old->MakeFocus(false);
  }
  if (fFocusView && fFocusView != view) {
    QK_View* old = fFocusView;
    fFocusView = nullptr;
    old->MakeFocus(false);
  }
  if (!view) {
    fFocusView = nullptr;
    global = nullptr;
    return;
  }
  if (view != fFocusView && view->AcceptsFocus() && view->enabled) {
    fFocusView = view;
    if (view->hasFocus) {
      global = view;
      return;
    }
    view->MakeFocus(true);
  }
  global = fFocusView;
}

// ================================================================================================
// QK_Layer - pointer events
// ================================================================================================

void QK_Layer::MouseDown(QK_Point point, int32_t button, int32_t modifiers, QK_Message* message) {
  if (!ButtonsHeld()) fTrackingView = nullptr;
  if (!fTrackingView) {
    for (int32_t i = 0; i < fCount; ++i) {
      if (fViews[i]->Frame().Contains(point)) {
        fTrackingView = fViews[i];
        break;
      }
    }
  }
  QK_View* target = fTrackingView;
  if (!target) return;
  QK_View::FocusForPress(this, target);
  // The focus change may have removed the view.
  if (fTrackingView != target) return;
  target->DispatchMouseDown(into(target, point), button, modifiers, message);
}

void QK_Layer::MouseMoved(QK_Point point, int32_t buttons, QK_Message* message) {
  if (fTrackingView) {
    fTrackingView->DispatchMouseMoved(into(fTrackingView, point), buttons, message);
    return;
  }
  bool any = false;
  for (int32_t i = 0; i < fCount; ++i) {
    if (fViews[i]->Frame().Contains(point)) {
      any = true;
      fViews[i]->DispatchMouseMoved(into(fViews[i], point), buttons, message);
    }
  }
  if (!any) SetMouseView(nullptr);
}

void QK_Layer::MouseWheel(float amount, QK_Point point, int32_t modifiers, QK_Message* message) {
  QK_View* target = fTrackingView;
  for (int32_t i = 0; !target && i < fCount; ++i) {
    if (fViews[i]->Frame().Contains(point)) target = fViews[i];
  }
  if (target) target->DispatchMouseWheel(amount, into(target, point), modifiers, message);
}

void QK_Layer::MouseUp(QK_Point point, int32_t button, int32_t modifiers, QK_Message* message) {
  QK_View* target = fTrackingView;
  if (!target) return;
  if (!ButtonsHeld()) fTrackingView = nullptr;
  target->DispatchMouseUp(into(target, point), button, modifiers, message);
}

void QK_Layer::MouseExited() {
  for (int32_t i = 0; i < fCount; ++i) fViews[i]->MouseExited();
}

// ================================================================================================
// QK_Layer - keys
// ================================================================================================

QK_View* QK_Layer::KeyTarget() {
  if (fFocusView && !fFocusView->hasFocus) {
    fFocusView = nullptr;
    return nullptr;
  }
  for (int32_t i = 0; !fFocusView && i < fCount; ++i) {
    if (fViews[i]->hasFocus) fFocusView = fViews[i];
  }
  return fFocusView;
}

void QK_Layer::KeyDown(int32_t key, int32_t modifiers, int32_t extra) {
  if (UsesTabKey() && key == kKeyTab) {
    TabTraversal((modifiers & kShift) != 0);
    return;
  }
  if (QK_View* target = KeyTarget()) target->KeyDown(key, modifiers, extra);
}

void QK_Layer::KeyUp(int32_t key, int32_t modifiers, int32_t extra) {
  if (QK_View* target = KeyTarget()) target->KeyUp(key, modifiers, extra);
}

void QK_Layer::TabTraversal(bool backward) {
  if (fCount == 0) return;
  const int32_t step = backward ? -1 : 1;
  const int32_t first = backward ? fCount - 1 : 0;
  int32_t start = first;
  for (int32_t i = 0; i < fCount; ++i) {
    if (fViews[i]->HasFocusInside()) {
      start = i;
      break;
    }
  }
  if (fViews[start]->hasFocus) start += step;
  auto search = [&](int32_t from) -> QK_View* {
    for (int32_t i = from; i >= 0 && i < fCount; i += step) {
      if (QK_View* found = fViews[i]->FindNextFocus(backward)) return found;
    }
    return nullptr;
  };
  QK_View* found = search(start);
  QK_View* old = fFocusView;
  if (old) {
    if (old->AcceptsFocus()) old->hasFocus = false;
    fFocusView = nullptr;
    if (QK_View::sFocusView == old) QK_View::sFocusView = nullptr;
    old->FocusChanged(false);
  }
  // Past the last focusable view the search wraps to the first.
  if (!found) found = search(first);
  if (!found) return;
  fFocusView = found;
  found->hasFocus = true;
  SetFocusView(found);
  found->FocusChanged(true);
}
