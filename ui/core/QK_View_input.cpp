#include "ui/core/QK_View.h"

#include "ui/core/QK_Layer.h"

#include "graphics/QK_Graphics.h"

namespace {

QK_Point into(const QK_View* child, QK_Point p) {
  const QK_Rect f = child->Frame();
  return QK_Point(p.x - f.left, p.y - f.top);
}

QK_Point out_of(const QK_View* view, QK_Point p) {
  const QK_Rect f = view->Frame();
  return QK_Point(p.x + f.left, p.y + f.top);
}

void set_button(QK_View* v, int32_t button, bool down) {
  if (button == 1) v->leftDown = down;
  if (button == 2) v->rightDown = down;
  if (button == 4) v->middleDown = down;
}

}  // namespace

// ================================================================================================
// QK_View - input defaults
// ================================================================================================

void QK_View::MouseDown(QK_Point point, int32_t button, int32_t modifiers, QK_Message* message) {
  if (fParent) fParent->MouseDown(out_of(this, point), button, modifiers, message);
}

void QK_View::MouseMoved(QK_Point point, int32_t buttons, QK_Message* message) {
  if (fParent) fParent->MouseMoved(out_of(this, point), buttons, message);
}

void QK_View::MouseWheel(float, QK_Point, int32_t, QK_Message*) {}

void QK_View::MouseUp(QK_Point point, int32_t button, int32_t modifiers, QK_Message* message) {
  if (fParent) fParent->MouseUp(out_of(this, point), button, modifiers, message);
}

void QK_View::MagnifyGesture(float, QK_Point, int32_t, QK_Message*) {}
void QK_View::TapGesture(float, QK_Point, int32_t, QK_Message*) {}
void QK_View::RotateGesture(float, QK_Point, int32_t, QK_Message*) {}

void QK_View::MouseExited() {
  for (int32_t i = 0; i < fChildCount; ++i) fChildren[i]->MouseExited();
}

void QK_View::KeyDown(int32_t, int32_t, int32_t) {}
void QK_View::KeyUp(int32_t, int32_t, int32_t) {}

void QK_View::MessageDragOver(QK_Message* message, QK_Point point, int32_t modifiers) {
  for (int32_t i = 0; i < fChildCount; ++i) {
    if (fChildren[i]->fFrame.Contains(point)) {
      fChildren[i]->MessageDragOver(message, into(fChildren[i], point), modifiers);
      return;
    }
  }
}

void QK_View::MessageDrop(QK_Message* message, QK_Point point, int32_t modifiers) {
  for (int32_t i = 0; i < fChildCount; ++i) {
    if (fChildren[i]->fFrame.Contains(point)) {
      fChildren[i]->MessageDrop(message, into(fChildren[i], point), modifiers);
      return;
    }
  }
}

void QK_View::Draw() {
  for (int32_t i = 0; i < fChildCount; ++i) fChildren[i]->Draw();
}

void QK_View::EnabledChanged(bool) {}

// ================================================================================================
// QK_View - pointer routing
// ================================================================================================

bool QK_View::IsMouseDragging(int32_t button) const {
  switch (button) {
    case 1: return leftDown;
    case 2: return rightDown;
    case 4: return middleDown;
    default: return leftDown || rightDown || middleDown;
  }
}

QK_View* QK_View::DeepestTrackingView() {
  QK_View* v = this;
  while (v->fTrackingChild && v->fTrackingChild != v) v = v->fTrackingChild;
  return v;
}

void QK_View::FocusForPress(QK_Layer* layer, QK_View* target) {
  if (!layer) return;
  QK_View* old = layer->fFocusView;
  if (old && old != target && target->AcceptsFocus()) {
    if (sFocusView == old) sFocusView = nullptr;
    old->MakeFocus(false);
    layer->fFocusView = nullptr;
  }
  if (target != layer->fFocusView && target->AcceptsFocus() && target->enabled) {
    if (sFocusView == layer->fFocusView) sFocusView = nullptr;
    target->MakeFocus(true);
    layer->fFocusView = target;
  }
}

void QK_View::DispatchMouseDown(QK_Point point, int32_t button, int32_t modifiers,
                                QK_Message* message) {
  if (!IsMouseDragging(0)) fTrackingChild = nullptr;
  set_button(this, button, true);
  if (!fTrackingChild) {
    for (int32_t i = 0; i < fChildCount; ++i) {
      if (fChildren[i]->fFrame.Contains(point)) {
        fTrackingChild = fChildren[i];
        break;
      }
    }
  }
  if (!fTrackingChild) {
    fTrackingChild = this;
    MouseDown(point, button, modifiers, message);
    return;
  }
  QK_View* target = fTrackingChild;
  FocusForPress(Layer(), target);
  if (target != this) {
    target->DispatchMouseDown(into(target, point), button, modifiers, message);
  } else {
    MouseDown(point, button, modifiers, message);
  }
}

void QK_View::DispatchMouseMoved(QK_Point point, int32_t buttons, QK_Message* message) {
  if (!fTrackingChild) {
    for (int32_t i = 0; i < fChildCount; ++i) {
      if (fChildren[i]->fFrame.Contains(point)) {
        fChildren[i]->DispatchMouseMoved(into(fChildren[i], point), buttons, message);
        return;
      }
    }
  } else if (fTrackingChild != this) {
    fTrackingChild->DispatchMouseMoved(into(fTrackingChild, point), buttons, message);
    return;
  }
  if (QK_Layer* layer = Layer()) layer->SetMouseView(this);
  MouseMoved(point, buttons, message);
}

void QK_View::DispatchMouseUp(QK_Point point, int32_t button, int32_t modifiers,
                              QK_Message* message) {
  set_button(this, button, false);
  QK_View* child = fTrackingChild;
  if (!IsMouseDragging(0)) fTrackingChild = nullptr;
  if (child && child != this) {
    child->DispatchMouseUp(into(child, point), button, modifiers, message);
  } else {
    MouseUp(point, button, modifiers, message);
  }
}

template <typename Call>
void QK_View::DispatchPath(QK_Point point, Call call) {
  if (fTrackingChild == this) {
    call(this, point);
    return;
  }
  if (fTrackingChild) {
    fTrackingChild->DispatchPath(into(fTrackingChild, point), call);
    return;
  }
  // Every child under the point, in order, then this view: the innermost view comes first.
  for (int32_t i = 0; i < fChildCount; ++i) {
    if (fChildren[i]->fFrame.Contains(point)) {
      fChildren[i]->DispatchPath(into(fChildren[i], point), call);
    }
  }
  call(this, point);
}

void QK_View::DispatchMouseWheel(float amount, QK_Point point, int32_t modifiers,
                                 QK_Message* message) {
  DispatchPath(point, [&](QK_View* v, QK_Point p) { v->MouseWheel(amount, p, modifiers, message); });
}

void QK_View::DispatchMagnifyGesture(float amount, QK_Point point, int32_t modifiers,
                                     QK_Message* message) {
  DispatchPath(point,
               [&](QK_View* v, QK_Point p) { v->MagnifyGesture(amount, p, modifiers, message); });
}

void QK_View::DispatchTapGesture(float amount, QK_Point point, int32_t modifiers,
                                 QK_Message* message) {
  DispatchPath(point, [&](QK_View* v, QK_Point p) { v->TapGesture(amount, p, modifiers, message); });
}

void QK_View::DispatchRotateGesture(float degrees, QK_Point point, int32_t modifiers,
                                    QK_Message* message) {
  DispatchPath(point,
               [&](QK_View* v, QK_Point p) { v->RotateGesture(degrees, p, modifiers, message); });
}

// ================================================================================================
// QK_View - focus and enabling
// ================================================================================================

void QK_View::MakeFocus(bool focus) {
  if (!AcceptsFocus()) return;
  hasFocus = focus;
  QK_Layer* layer = Layer();
  if (focus) {
    if (layer) layer->SetFocusView(this);
  } else if (layer && layer->fFocusView == this) {
    layer->fFocusView = nullptr;
  }
  FocusChanged(focus);
}

bool QK_View::HasFocusInside() const {
  if (hasFocus) return true;
  for (int32_t i = 0; i < fChildCount; ++i) {
    if (fChildren[i]->HasFocusInside()) return true;
  }
  return false;
}

void QK_View::LoseFocus(QK_Layer* layer) {
  hasFocus = false;
  if (layer && layer->fFocusView == this) layer->fFocusView = nullptr;
  FocusChanged(false);
}

void QK_View::DropFocusInSubtree() {
  QK_Layer* layer = Layer();
  for (int32_t i = 0; i < fChildCount; ++i) {
    QK_View* child = fChildren[i];
    if (child->hasFocus && child->AcceptsFocus()) child->LoseFocus(layer);
    child->DropFocusInSubtree();
  }
}

QK_View* QK_View::FindNextFocus(bool backward) {
  if (fChildCount > 0) {
    int32_t start = backward ? fChildCount - 1 : 0;
    for (int32_t i = 0; i < fChildCount; ++i) {
      QK_View* child = fChildren[i];
      bool inside = child->hasFocus;
      for (int32_t j = 0; !inside && j < child->fChildCount; ++j) {
        inside = child->fChildren[j]->HasFocusInside();
      }
      if (inside) {
        start = i;
        break;
      }
    }
    const int32_t step = backward ? -1 : 1;
    if (fChildren[start]->hasFocus) start += step;
    for (int32_t i = start; i >= 0 && i < fChildCount; i += step) {
      if (QK_View* found = fChildren[i]->FindNextFocus(backward)) return found;
    }
  }
  return enabled && AcceptsFocus() ? this : nullptr;
}

void QK_View::Enable(bool enable) {
  for (int32_t i = 0; i < fChildCount; ++i) fChildren[i]->Enable(enable);
  enabled = enable;
  if (!enable && hasFocus && AcceptsFocus()) {
    if (sFocusView == this) sFocusView = nullptr;
    LoseFocus(Layer());
  }
  EnabledChanged(enable);
}

void QK_View::Refresh(QK_Rect rect) {
  if (QK_Layer* layer = Layer()) layer->Refresh(ConvertToLayer(rect));
}

void QK_View::Refresh() { Refresh(Bounds()); }

// ================================================================================================
// QK_View - drawing
// ================================================================================================

QK_PixelBuffer* QK_View::VisiblePixelBuffer() {
  QK_Layer* layer = Layer();
  if (!layer) return nullptr;
  QK_Rect visible = Bounds();
  if (!ClipToVisible(visible)) return nullptr;
  const QK_PixelBuffer& image = layer->Image();
  if (!image.data) return nullptr;
  const int32_t s = BackingScale();
  QK_Rect px(visible.left * s, visible.top * s, (visible.right + 1) * s - 1,
             (visible.bottom + 1) * s - 1);
  if (!QK_Rect(0, 0, image.width - 1, image.height - 1).Intersect(px)) return nullptr;
  pixels = image;
  pixels.data = const_cast<uint8_t*>(image.At(px.left, px.top));
  pixels.width = px.Width();
  pixels.height = px.Height();
  pixels.hiRes = nullptr;
  return &pixels;
}

QK_Graphics* QK_View::BeginGraphics() {
  QK_Layer* layer = Layer();
  if (!layer) return nullptr;
  QK_Rect visible = Bounds();
  if (!ClipToVisible(visible)) return nullptr;
  QK_PixelBuffer* buffer = VisiblePixelBuffer();
  if (!buffer) return nullptr;
  QK_Graphics* g = layer->Graphics();
  if (!g || g->SetPixelBuffer(buffer) != 0) return nullptr;
  const QK_Rect inLayer = FrameInLayer();
  g->SetViewOffset(static_cast<float>(inLayer.left - visible.left),
                   static_cast<float>(inLayer.top - visible.top));
  g->BeginDraw();
  return g;
}
