#pragma once
// QK_LayoutView: arranges its children in one row or one column and sizes itself to fit them.
// Builders open nested rows and columns with PushH/PushV, add views with AddChild and close them
// with Pop; one Layout on the outermost layout view then sizes and places everything.
// QK_PadView: the empty fixed-size view used for padding.

#include "ui/core/QK_View.h"

// Cross-axis alignment of a child (layoutAlign).
enum : int32_t {
  ALIGN_LEFT = 0,
  ALIGN_TOP = 0,
  ALIGN_CENTER = 1,
  ALIGN_RIGHT = 2,
  ALIGN_BOTTOM = 2,
  ALIGN_FILL = 3,
};

// Defaults of AddPadding, Indent and Unindent in the script interface.
enum : int32_t { DEFAULT_PADDING = 8, DEFAULT_INDENT = 16 };

class QK_LayoutView : public QK_View {
 public:
  // orientation 0: a row (main axis x); 1: a column (main axis y).
  QK_LayoutView(int32_t orientation, int32_t spacing, QK_Point margin,
                int32_t flags = FOLLOW_LEFT | FOLLOW_TOP);

  // A copy with no container open.
  QK_LayoutView(const QK_LayoutView& other);
  QK_View* Clone() const override { return new QK_LayoutView(*this); }

  // AddChild(view, ALIGN_LEFT, 0).
  void AddChild(QK_View* view) override;
  // Adds to the innermost open container (this view when none is open), with the extra offset
  // plus this view's indent.
  virtual void AddChild(QK_View* view, int32_t align, int32_t extra);
  // A pad of 1 x size in a column, size x 1 in a row, added to the current container.
  void AddPadding(int32_t size = DEFAULT_PADDING);
  void Indent(int32_t amount = DEFAULT_INDENT) { fIndent += amount; }
  void Unindent(int32_t amount = DEFAULT_INDENT) { fIndent -= amount; }

  // Open a nested row or column in the current container; it becomes the innermost open one.
  // With 16 containers open already, nothing is opened: the innermost one is answered and a
  // console line says so.
  QK_LayoutView* PushH(int32_t align, int32_t spacing, QK_Point margin);
  QK_LayoutView* PushV(int32_t align, int32_t spacing, QK_Point margin,
                       int32_t flags = FOLLOW_LEFT | FOLLOW_TOP);
  QK_LayoutView* Push(int32_t orientation, int32_t align, int32_t spacing, QK_Point margin,
                      int32_t flags);
  // Closes the innermost open container; with none open it is ignored, with a console line.
  void Pop();

  bool IsLayoutView() const override { return true; }
  QK_Point MinSize() const override { return QK_Point(1, 1); }
  QK_Point PreferredSize() const override;
  QK_Point MaxSize() const override { return QK_Point(1, 1); }
  // Arranges and sizes the tree below; the outermost layout view then hands the spare length of
  // each nested row or column to its first stretching child.
  void Layout() override;
  void ArrangeChildren() override;

  int32_t Orientation() const { return fOrientation; }
  int32_t Spacing() const { return fSpacing; }
  QK_Point Margin() const { return fMargin; }

  const char* ClassName() const override;
  // True for "QK_LayoutView", "QK_Handler" and "QK_Object" (not "QK_View").
  bool IsKindOf(const char* name) const override;

  static constexpr int32_t kMaxOpenContainers = 16;

 private:
  void Arrange(int pass);
  QK_LayoutView* CurrentContainer();
  // Gives spare main length of each nested row or column to its first stretching child.
  static void StretchExpanders(QK_LayoutView* view, bool root);

  int32_t fOrientation;
  int32_t fSpacing;
  int32_t fIndent = 0;
  QK_Point fMargin;
  int32_t fCurrent = -1;
  QK_LayoutView* fContainers[kMaxOpenContainers] = {};
};

class QK_PadView : public QK_View {
 public:
  QK_PadView(int32_t width, int32_t height, int32_t flags = FOLLOW_LEFT | FOLLOW_TOP);
  QK_View* Clone() const override { return new QK_PadView(*this); }
  QK_Point MinSize() const override { return fPadSize; }
  QK_Point PreferredSize() const override { return fPadSize; }
  QK_Point MaxSize() const override { return fPadSize; }

 private:
  QK_Point fPadSize;
};
