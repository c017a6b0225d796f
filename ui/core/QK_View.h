#pragma once
// QK_View: a node of the view tree inside a layer. Every widget, panel and canvas derives from it.
// Frames are inclusive rectangles in the parent's coordinates (the layer's for a top-level view).

#include "foundation/QK_Handler.h"
#include "foundation/QK_PixelBuffer.h"
#include "foundation/QK_Point.h"
#include "foundation/QK_Rect.h"
#include "foundation/QK_String.h"

#include <cstdint>

class QK_Message;

class QK_Graphics;
class QK_Layer;
class QK_Wnd;

// How a view follows its parent's resizing.
enum : int32_t {
  FOLLOW_LEFT = 1,
  FOLLOW_TOP = 2,
  FOLLOW_RIGHT = 4,
  FOLLOW_BOTTOM = 8,
};

class QK_View : public QK_Handler {
 public:
  explicit QK_View(int32_t flags = FOLLOW_LEFT | FOLLOW_TOP);
  QK_View(const QK_View& other);
  // Deep copy: the children are cloned; layer, parent, buttons, focus and tracking are cleared.
  QK_View& operator=(const QK_View& other);
  // Deletes the subtree. Every record of the layer (hover, tracking, focus) and the process-wide
  // focus that names this view or a descendant is cleared first, so nothing dangles.
  ~QK_View() override;

  // A new view of the same content, children cloned; owned by the caller.
  virtual QK_View* Clone() const;

  // --- geometry
  // Sets the size keeping the top-left corner; an unset preferred width or height takes the new
  // one. Calls FrameMoved, then FrameResized.
  virtual void ResizeTo(int32_t width, int32_t height);
  // The same change of frame and preferred size, without notifications.
  virtual void SetSize(int32_t width, int32_t height);
  // Makes (width, height) the preferred size and resizes to it.
  virtual void SetPreferredSize(int32_t width, int32_t height);
  void MoveTo(int32_t x, int32_t y);  // keeps the size, then FrameMoved

  QK_Rect Frame() const { return fFrame; }
  QK_Rect Bounds() const { return QK_Rect(0, 0, Width() - 1, Height() - 1); }
  QK_Point Size() const { return QK_Point(Width(), Height()); }
  QK_Point Position() const { return QK_Point(fFrame.left, fFrame.top); }
  int32_t Width() const { return fFrame.Width(); }
  int32_t Height() const { return fFrame.Height(); }
  // The frame in the layer's coordinates.
  QK_Rect FrameInLayer() const;
  int32_t Flags() const { return fFlags; }

  // Conversions; a view outside a layer leaves the values unchanged.
  QK_Point ConvertToLayer(QK_Point p) const;
  QK_Rect ConvertToLayer(QK_Rect r) const;
  QK_Point ConvertFromLayer(QK_Point p) const;
  QK_Point ConvertToWindow(QK_Point p) const;
  QK_Rect ConvertToWindow(QK_Rect r) const;
  QK_Rect ConvertFromWindow(QK_Rect r) const;

  // The window's integer backing scale; 1 outside a window.
  int32_t BackingScale() const;
  QK_Rect BoundsInPixels() const;
  QK_Rect FrameInLayerInPixels() const;
  // Clips the rect (view coordinates) through every ancestor to the layer's bounds; false as soon
  // as nothing is left, else the rect holds the visible part in layer coordinates.
  bool ClipToVisible(QK_Rect& rect) const;

  // --- tree
  // Appends the view (now owned by this one); Attached runs when the layer is in a window.
  virtual void AddChild(QK_View* view);
  // Takes the view out without deleting it (the caller owns it again): clears the layer's hover,
  // this view's tracking child and every focus inside it first.
  virtual void RemoveChild(QK_View* view);
  int32_t CountChildren() const { return fChildCount; }
  int32_t ChildCapacity() const { return fChildCapacity; }
  QK_View* ChildAt(int32_t index) const;  // null outside 0..count-1
  QK_View* Parent() const { return fParent; }
  // The layer holding the view's top-level ancestor; null when not in a layer.
  QK_Layer* Layer() const;
  QK_Wnd* Window() const;
  // True when `view` is this view or lies below it.
  bool Contains(const QK_View* view) const;

  // --- layout hooks
  virtual bool IsLayoutView() const { return false; }
  // The stretch flag: the view takes the spare length of its layout row or column. Expands is the
  // same flag under the layout's name.
  bool Stretches() const { return fStretches; }
  void SetStretches(bool stretches) { fStretches = stretches; }
  bool Expands() const { return fStretches; }
  void Expands(bool expands) { fStretches = expands; }
  virtual void Attached();
  virtual void Detached();
  virtual QK_Point MinSize() const { return QK_Point(1, 1); }
  virtual QK_Point PreferredSize() const { return fPreferredSize; }
  virtual QK_Point MaxSize() const { return QK_Point(64000, 64000); }
  // Moves and resizes the children by their FOLLOW_ flags.
  virtual void FrameResized(QK_Point oldSize, QK_Point newSize);
  virtual void FrameMoved();
  // Bottom-up: a single child goes to (0, 0) at its preferred size and this view takes that size;
  // a view without children takes its own preferred size.
  virtual void Layout();
  virtual void ArrangeChildren();
  virtual void Invalidated();
  // --- input (points in this view's coordinates; buttons 1 left, 2 right, 4 middle; the message
  // stays the caller's)
  // Defaults pass presses, moves and releases up to the parent with the point converted.
  virtual void MouseDown(QK_Point point, int32_t button, int32_t modifiers, QK_Message* message);
  virtual void MouseMoved(QK_Point point, int32_t buttons, QK_Message* message);
  virtual void MouseWheel(float amount, QK_Point point, int32_t modifiers, QK_Message* message);
  virtual void MouseUp(QK_Point point, int32_t button, int32_t modifiers, QK_Message* message);
  virtual void MagnifyGesture(float amount, QK_Point point, int32_t modifiers, QK_Message* message);
  virtual void TapGesture(float amount, QK_Point point, int32_t modifiers, QK_Message* message);
  virtual void RotateGesture(float degrees, QK_Point point, int32_t modifiers, QK_Message* message);
  virtual void MouseExited();
  virtual void KeyDown(int32_t key, int32_t modifiers, int32_t extra);
  virtual void KeyUp(int32_t key, int32_t modifiers, int32_t extra);
  // Pass to the first child whose frame holds the point.
  virtual void MessageDragOver(QK_Message* message, QK_Point point, int32_t modifiers);
  virtual void MessageDrop(QK_Message* message, QK_Point point, int32_t modifiers);
  virtual void Draw();
  virtual bool AcceptsFocus() const { return false; }
  // Told when the view gains or loses the keyboard focus.
  virtual void FocusChanged(bool focused);
  virtual bool WantsReturnKey() const { return false; }
  virtual bool UsesInputMethod() const { return false; }
  virtual void EnabledChanged(bool enabled);
  virtual bool IsGLView() const { return false; }
  // The routing into the child under the pointer, or the one that took the press.
  virtual void DispatchMouseDown(QK_Point point, int32_t button, int32_t modifiers,
                                 QK_Message* message);
  virtual void DispatchMouseMoved(QK_Point point, int32_t buttons, QK_Message* message);
  virtual void DispatchMouseUp(QK_Point point, int32_t button, int32_t modifiers,
                               QK_Message* message);
  // Wheel and gestures reach every view on the path under the pointer, the innermost first.
  void DispatchMouseWheel(float amount, QK_Point point, int32_t modifiers, QK_Message* message);
  void DispatchMagnifyGesture(float amount, QK_Point point, int32_t modifiers,
                              QK_Message* message);
  void DispatchTapGesture(float amount, QK_Point point, int32_t modifiers, QK_Message* message);
  void DispatchRotateGesture(float degrees, QK_Point point, int32_t modifiers,
                             QK_Message* message);
  // For 1, 2 or 4 whether that button is held over the view; else whether any is.
  bool IsMouseDragging(int32_t button) const;
  // The innermost view down the tracking children.
  QK_View* DeepestTrackingView();
  QK_View* TrackingChild() const { return fTrackingChild; }

  // --- focus and enabling
  // Nothing unless the view accepts the focus.
  void MakeFocus(bool focus);
  bool HasFocusInside() const;
  // Every focused descendant that accepts the focus loses it.
  void DropFocusInSubtree();
  // The next view in Tab order inside this subtree that can take the focus, or null.
  QK_View* FindNextFocus(bool backward);
  // Children first; a disabled focused view loses the focus; EnabledChanged on each.
  void Enable(bool enable);
  bool IsEnabled() const { return enabled; }

  // --- refreshing: asks the layer to bring that part of its image to the screen; never draws
  void Refresh(QK_Rect rect);
  void Refresh();
  // The part of the layer's image under the visible part of the view (pixels at the backing
  // scale), in the view's own pixel-buffer record; null when nothing is visible or there is no
  // image.
  QK_PixelBuffer* VisiblePixelBuffer();
  // The layer's graphics set to draw into this view: view (0, 0) lands on its top-left corner,
  // drawing is limited to its visible part, BeginDraw has run. Null as VisiblePixelBuffer; owned
  // by the layer.
  QK_Graphics* BeginGraphics();

  // Passes what it does not consume up: parent, else the layer, else nowhere.
  void HandleMessage(QK_Message* message) override;

  const char* ClassName() const override;
  bool IsKindOf(const char* name) const override;

  // The process-wide focus view; null when none.
  static QK_View* FocusView() { return sFocusView; }

  int32_t layoutAlign = 1;
  int32_t layoutIndent = 0;
  bool paneFlag = false;
  bool enabled = true;
  bool hasFocus = false;
  bool leftDown = false, middleDown = false, rightDown = false;
  QK_String toolTipText;
  float toolTipShowDelay = 0.75f;
  float toolTipHideDelay = 3.0f;
  QK_PixelBuffer pixels;

 protected:
  // The frame change of ResizeTo and SetSize.
  void ApplySize(int32_t width, int32_t height);

  // The view that receives the mouse while a button is held: a child or this view itself.
  QK_View* fTrackingChild = nullptr;
  static QK_View* sFocusView;

 private:
  friend class QK_Layer;
  void Init();
  void DeleteChildren();
  // Clears every record in the layer and the process-wide focus that names this subtree.
  void ForgetInLayer(QK_Layer* layer);
  // Loses the focus: flag cleared, the layer's record cleared, FocusChanged(false).
  void LoseFocus(QK_Layer* layer);
  // Moves the focus one level down to `target`, as a press on it does.
  static void FocusForPress(QK_Layer* layer, QK_View* target);
  template <typename Call>
  void DispatchPath(QK_Point point, Call call);

  QK_Rect fFrame{0, 0, 31, 31};
  QK_Point fPreferredSize{-1, -1};
  int32_t fFlags = 0;
  bool fStretches = false;
  QK_Layer* fLayer = nullptr;  // top-level views only
  QK_View* fParent = nullptr;
  int32_t fChildCount = 0;
  int32_t fChildCapacity = 0;
  QK_View** fChildren = nullptr;
};
