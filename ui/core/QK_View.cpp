#include "ui/core/QK_View.h"

#include "ui/core/QK_Layer.h"
#include "ui/core/QK_ViewArray_p.h"
#include "ui/core/QK_Wnd.h"

#include <algorithm>

QK_View* QK_View::sFocusView = nullptr;

// ================================================================================================
// QK_View - construction and copying
// ================================================================================================

QK_View::QK_View(int32_t flags) : fFlags(flags) { Init(); }

QK_View::QK_View(const QK_View& other) : QK_Handler() {
  Init();
  *this = other;
}

void QK_View::Init() {
  toolTipShowDelay = 0.75f;
  toolTipHideDelay = 3.0f;
  layoutAlign = 1;
  layoutIndent = 0;
  fPreferredSize = QK_Point(-1, -1);
  fLayer = nullptr;
  fParent = nullptr;
  leftDown = middleDown = rightDown = false;
  hasFocus = false;
  enabled = true;
  fChildCount = 0;
  fChildCapacity = 4;
  fChildren = new QK_View*[4];
  fTrackingChild = nullptr;
  fStretches = false;
  paneFlag = false;
}

QK_View& QK_View::operator=(const QK_View& other) {
  if (this == &other) return *this;
  QK_Handler::operator=(other);
  if (sFocusView == this) sFocusView = nullptr;
  DeleteChildren();
  fFrame = other.fFrame;
  fPreferredSize = other.fPreferredSize;
  fFlags = other.fFlags;
  layoutAlign = other.layoutAlign;
  layoutIndent = other.layoutIndent;
  fStretches = other.fStretches;
  paneFlag = other.paneFlag;
  fLayer = nullptr;
  fParent = nullptr;
  leftDown = middleDown = rightDown = false;
  hasFocus = false;
  enabled = other.enabled;
  toolTipShowDelay = other.toolTipShowDelay;
  toolTipHideDelay = other.toolTipHideDelay;
  toolTipText = other.toolTipText;
  delete[] fChildren;
  fChildCapacity = other.fChildCapacity;
  fChildren = new QK_View*[static_cast<size_t>(fChildCapacity)];
  fChildCount = 0;
  for (int32_t i = 0; i < other.fChildCount; ++i) {
    QK_View* child = other.fChildren[i]->Clone();
    child->fParent = this;
    fChildren[fChildCount++] = child;
  }
  fTrackingChild = nullptr;
  pixels = other.pixels;
  return *this;
}

QK_View::~QK_View() {
  // Records that name this subtree go first: a view deleted without RemoveChild or RemoveView
  // leaves nothing dangling behind it.
  ForgetInLayer(Layer());
  if (fParent) {
    if (fParent->fTrackingChild == this) fParent->fTrackingChild = nullptr;
    qk_remove_view(fParent->fChildren, fParent->fChildCount, this);
  } else if (fLayer) {
    qk_remove_view(fLayer->fViews, fLayer->fCount, this);
  }
  DeleteChildren();
  delete[] fChildren;
}

void QK_View::DeleteChildren() {
  // Unhooked first, so a child's destructor does not edit the array being walked.
  for (int32_t i = 0; i < fChildCount; ++i) {
    fChildren[i]->fParent = nullptr;
    delete fChildren[i];
  }
  fChildCount = 0;
  fTrackingChild = nullptr;
}

void QK_View::ForgetInLayer(QK_Layer* layer) {
  if (Contains(sFocusView)) sFocusView = nullptr;
  if (!layer) return;
  if (Contains(layer->fHoverView)) layer->fHoverView = nullptr;
  if (Contains(layer->fTrackingView)) layer->fTrackingView = nullptr;
  if (Contains(layer->fFocusView)) layer->fFocusView = nullptr;
}

QK_View* QK_View::Clone() const { return new QK_View(*this); }

// ================================================================================================
// QK_View - tree
// ================================================================================================

void QK_View::AddChild(QK_View* view) {
  if (!view || view == this) return;
  qk_append_view(fChildren, fChildCount, fChildCapacity, view);
  view->fParent = this;
  QK_Layer* layer = Layer();
  if (layer && layer->IsAttached()) view->Attached();
}

void QK_View::RemoveChild(QK_View* view) {
  if (!view) return;
  QK_View** end = fChildren + fChildCount;
  QK_View** at = std::find(fChildren, end, view);
  if (at == end) return;
  QK_Layer* layer = Layer();
  if (layer && view->Contains(layer->fHoverView)) layer->fHoverView = nullptr;
  if (layer && layer->IsAttached()) view->Detached();
  if (fTrackingChild == view) fTrackingChild = nullptr;
  if (layer && view->Contains(layer->fTrackingView)) layer->fTrackingView = nullptr;
  // Every focus inside the removed subtree is given up.
  struct Unfocus {
    static void Run(QK_View* v, QK_Layer* layer) {
      if (v->hasFocus) {
        v->hasFocus = false;
        if (layer && layer->fFocusView == v) layer->fFocusView = nullptr;
        if (sFocusView == v) sFocusView = nullptr;
        v->FocusChanged(false);
      }
      for (int32_t i = 0; i < v->fChildCount; ++i) Run(v->fChildren[i], layer);
    }
  };
  Unfocus::Run(view, layer);
  view->ForgetInLayer(layer);
  // Looked up again: the calls above may have changed the children.
  qk_remove_view(fChildren, fChildCount, view);
  view->fParent = nullptr;
  view->fLayer = nullptr;
}

QK_View* QK_View::ChildAt(int32_t index) const {
  return index >= 0 && index < fChildCount ? fChildren[index] : nullptr;
}

QK_Layer* QK_View::Layer() const {
  const QK_View* top = this;
  while (top->fParent) top = top->fParent;
  return top->fLayer;
}

QK_Wnd* QK_View::Window() const {
  QK_Layer* layer = Layer();
  return layer ? layer->Window() : nullptr;
}

bool QK_View::Contains(const QK_View* view) const {
  for (; view; view = view->fParent) {
    if (view == this) return true;
  }
  return false;
}

// ================================================================================================
// QK_View - geometry
// ================================================================================================

void QK_View::ApplySize(int32_t width, int32_t height) {
  fFrame.right = fFrame.left + width - 1;
  fFrame.bottom = fFrame.top + height - 1;
  if (fPreferredSize.x == -1) fPreferredSize.x = width;
  if (fPreferredSize.y == -1) fPreferredSize.y = height;
}

void QK_View::ResizeTo(int32_t width, int32_t height) {
  const QK_Point oldSize = Size();
  ApplySize(width, height);
  FrameMoved();
  FrameResized(oldSize, Size());
}

void QK_View::SetSize(int32_t width, int32_t height) { ApplySize(width, height); }

void QK_View::SetPreferredSize(int32_t width, int32_t height) {
  fPreferredSize = QK_Point(-1, -1);
  ResizeTo(width, height);
}

void QK_View::MoveTo(int32_t x, int32_t y) {
  const int32_t w = Width(), h = Height();
  fFrame.Set(x, y, x + w - 1, y + h - 1);
  FrameMoved();
}

QK_Rect QK_View::FrameInLayer() const {
  QK_Rect r = fFrame;
  for (const QK_View* p = fParent; p; p = p->fParent) {
    r.left += p->fFrame.left;
    r.right += p->fFrame.left;
    r.top += p->fFrame.top;
    r.bottom += p->fFrame.top;
  }
  return r;
}

namespace {

QK_Rect offset(QK_Rect r, int32_t dx, int32_t dy) {
  return QK_Rect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
}

QK_Rect scaled(QK_Rect r, int32_t s) {
  return QK_Rect(r.left * s, r.top * s, (r.right + 1) * s - 1, (r.bottom + 1) * s - 1);
}

}  // namespace

QK_Point QK_View::ConvertToLayer(QK_Point p) const {
  if (!Layer()) return p;
  const QK_Rect f = FrameInLayer();
  return QK_Point(p.x + f.left, p.y + f.top);
}

QK_Rect QK_View::ConvertToLayer(QK_Rect r) const {
  if (!Layer()) return r;
  const QK_Rect f = FrameInLayer();
  return offset(r, f.left, f.top);
}

QK_Point QK_View::ConvertFromLayer(QK_Point p) const {
  if (!Layer()) return p;
  const QK_Rect f = FrameInLayer();
  return QK_Point(p.x - f.left, p.y - f.top);
}

QK_Point QK_View::ConvertToWindow(QK_Point p) const {
  QK_Layer* layer = Layer();
  if (!layer) return p;
  return ConvertToLayer(p) + layer->Origin();
}

QK_Rect QK_View::ConvertToWindow(QK_Rect r) const {
  QK_Layer* layer = Layer();
  if (!layer) return r;
  return offset(ConvertToLayer(r), layer->Frame().left, layer->Frame().top);
}

QK_Rect QK_View::ConvertFromWindow(QK_Rect r) const {
  QK_Layer* layer = Layer();
  if (!layer) return r;
  const QK_Rect f = FrameInLayer();
  return offset(r, -layer->Frame().left - f.left, -layer->Frame().top - f.top);
}

int32_t QK_View::BackingScale() const {
  QK_Wnd* window = Window();
  return window ? window->BackingScale() : 1;
}

QK_Rect QK_View::BoundsInPixels() const { return scaled(Bounds(), BackingScale()); }

QK_Rect QK_View::FrameInLayerInPixels() const { return scaled(FrameInLayer(), BackingScale()); }

bool QK_View::ClipToVisible(QK_Rect& rect) const {
  const QK_View* v = this;
  if (!v->Bounds().Intersect(rect)) return false;
  for (;;) {
    rect = offset(rect, v->fFrame.left, v->fFrame.top);
    if (!v->fParent) break;
    v = v->fParent;
    if (!v->Bounds().Intersect(rect)) return false;
  }
  if (v->fLayer && !v->fLayer->Bounds().Intersect(rect)) return false;
  return true;
}

// ================================================================================================
// QK_View - layout hooks and messages
// ================================================================================================

void QK_View::Attached() {
  for (int32_t i = 0; i < fChildCount; ++i) fChildren[i]->Attached();
}

void QK_View::Detached() {
  for (int32_t i = 0; i < fChildCount; ++i) fChildren[i]->Detached();
}

void QK_View::FrameResized(QK_Point oldSize, QK_Point newSize) {
  const int32_t dw = newSize.x - oldSize.x;
  const int32_t dh = newSize.y - oldSize.y;
  for (int32_t i = 0; i < fChildCount; ++i) {
    QK_View* child = fChildren[i];
    QK_Rect f = child->fFrame;
    const int32_t flags = child->fFlags;
    if (flags & FOLLOW_RIGHT) {
      f.right += dw;
      if (!(flags & FOLLOW_LEFT)) f.left += dw;
    }
    if (flags & FOLLOW_BOTTOM) {
      f.bottom += dh;
      if (!(flags & FOLLOW_TOP)) f.top += dh;
    }
    child->MoveTo(f.left, f.top);
    child->ResizeTo(f.Width(), f.Height());
  }
}

void QK_View::FrameMoved() {
  for (int32_t i = 0; i < fChildCount; ++i) fChildren[i]->FrameMoved();
}

void QK_View::Layout() {
  for (int32_t i = 0; i < fChildCount; ++i) fChildren[i]->Layout();
  if (fChildCount == 1) {
    QK_View* child = fChildren[0];
    child->MoveTo(0, 0);
    const QK_Point size = child->PreferredSize();
    child->SetSize(size.x, size.y);
    SetSize(size.x, size.y);
  } else if (fChildCount == 0) {
    const QK_Point size = PreferredSize();
    SetSize(size.x, size.y);
  }
}

void QK_View::ArrangeChildren() {
  for (int32_t i = 0; i < fChildCount; ++i) fChildren[i]->ArrangeChildren();
}

void QK_View::Invalidated() {
  for (int32_t i = 0; i < fChildCount; ++i) fChildren[i]->Invalidated();
}

void QK_View::FocusChanged(bool) {}

void QK_View::HandleMessage(QK_Message* message) {
  if (fParent) {
    fParent->HandleMessage(message);
  } else if (fLayer) {
    fLayer->HandleMessage(message);
  }
}

const char* QK_View::ClassName() const { return "QK_View"; }

bool QK_View::IsKindOf(const char* name) const {
  return QK_IsName(name, "QK_View") || QK_Handler::IsKindOf(name);
}
