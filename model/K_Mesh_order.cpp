// K_Mesh - the shape list and its animated stacking order, and the point groups.

#include "model/K_Mesh.h"
#include "model/K_Point.h"
#include "model/K_PointGroup.h"
#include "model/K_Shape.h"

#include "foundation/QK_ConsoleError.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
K_Shape* gNewShapeProperties = nullptr;

// The ids of an order string, up to its first empty field; a field that does not start with a
// number reads as 0.
std::vector<int32_t> order_ids(const char* text) {
  std::vector<int32_t> ids;
  if (!text) return ids;
  const char* p = text;
  while (*p && *p != '|') {
    ids.push_back(static_cast<int32_t>(std::strtol(p, nullptr, 10)));
    p = std::strchr(p, '|');
    if (!p) break;
    ++p;
  }
  return ids;
}

std::string join_ids(const std::vector<int32_t>& ids) {
  std::string out;
  for (int32_t id : ids) {
    if (!out.empty()) out += '|';
    out += std::to_string(id);
  }
  return out;
}

std::string unquoted(const char* name) {
  std::string out(name ? name : "");
  out.erase(std::remove(out.begin(), out.end(), '"'), out.end());
  return out;
}
}  // namespace

K_Shape* NewShapeProperties() { return gNewShapeProperties; }
void SetNewShapeProperties(K_Shape* shape) { gNewShapeProperties = shape; }

void K_Mesh::ReleaseNewShapeProperties(const K_Shape* shape) {
  if (!shape || shape != gNewShapeProperties) return;
  static K_Shape* spare = new K_Shape(0);  // kept for the program's life
  spare->CopyStyleProperties(shape, false, false);
  gNewShapeProperties = spare;
}

// ================================================================================================
// K_Mesh - shape list
// ================================================================================================

int32_t K_Mesh::AppendShape(std::unique_ptr<K_Shape> s) {
  if (AutoNaming() && s->fName.Length() == 0) {
    for (int32_t n = CountShapes() + 1;; ++n) {
      const std::string name = "S" + std::to_string(n);
      if (!ShapeByName(name.c_str())) {
        s->fName = name.c_str();
        break;
      }
    }
  }
  s->fMesh = this;
  K_Shape* shape = s.get();
  fShapes.push_back(std::move(s));
  shape->OrderEdges();
  if (shape->fShapeID < 0) shape->fShapeID = fNextShapeID++;
  // An id given from outside moves the next one past it, so ids never repeat.
  fNextShapeID = std::max(fNextShapeID, shape->fShapeID + 1);
  StoreShapeOrder();
  InsertShapeInStoredOrders(CountShapes() - 1);
  return CountShapes() - 1;
}

void K_Mesh::DeleteShape(int32_t n) {
  if (n < 0 || n >= CountShapes()) return QK_ConsoleError("K_Mesh:DeleteShape - out of range");
  ReleaseNewShapeProperties(fShapes[n].get());
  fShapes.erase(fShapes.begin() + n);
  StoreShapeOrder();
}

void K_Mesh::LowerShape(int32_t n, bool toBottom) {
  if (n < 0 || n >= CountShapes()) return QK_ConsoleError("K_Mesh:LowerShape - out of range");
  if (n == 0) return;
  if (toBottom)
    std::rotate(fShapes.begin(), fShapes.begin() + n, fShapes.begin() + n + 1);
  else
    std::swap(fShapes[n], fShapes[n - 1]);
  StoreShapeOrder();
}

void K_Mesh::RaiseShape(int32_t n, bool toTop) {
  if (n < 0 || n >= CountShapes()) return QK_ConsoleError("K_Mesh:RaiseShape - out of range");
  if (n == CountShapes() - 1) return;
  if (toTop)
    std::rotate(fShapes.begin() + n, fShapes.begin() + n + 1, fShapes.end());
  else
    std::swap(fShapes[n], fShapes[n + 1]);
  StoreShapeOrder();
}

void K_Mesh::PlaceShapeAbove(int32_t n, int32_t target) {
  if (n < 0 || n >= CountShapes() || target < 0 || target >= CountShapes())
    return QK_ConsoleError("K_Mesh:PlaceShapeAbove - out of range");
  std::unique_ptr<K_Shape> shape = std::move(fShapes[n]);
  fShapes.erase(fShapes.begin() + n);
  const int32_t t = target > n ? target - 1 : target;
  fShapes.insert(fShapes.begin() + std::min(t + 1, CountShapes()), std::move(shape));
  StoreShapeOrder();
}

void K_Mesh::PlaceShapeBehind(int32_t n, int32_t target) {
  if (n < 0 || n >= CountShapes() || target < 0 || target >= CountShapes())
    return QK_ConsoleError("K_Mesh:PlaceShapeBehind - out of range");
  std::unique_ptr<K_Shape> shape = std::move(fShapes[n]);
  fShapes.erase(fShapes.begin() + n);
  const int32_t t = target > n ? target - 1 : target;
  fShapes.insert(fShapes.begin() + t, std::move(shape));
  StoreShapeOrder();
}

void K_Mesh::MakeShapeNamesUnique() {
  const auto named_below = [&](int32_t top, const char* name) {
    int32_t count = 0;
    for (int32_t i = 0; i < top; ++i)
      if (std::strcmp(fShapes[i]->fName.Buffer(), name) == 0) ++count;
    return count;
  };
  for (int32_t n = CountShapes() - 1; n >= 1; --n) {
    K_Shape* s = fShapes[n].get();
    if (s->fName.Length() == 0) continue;
    int32_t c = 1 + named_below(n, s->fName.Buffer());
    if (c <= 1) continue;
    std::string candidate;
    for (;; ++c) {
      candidate = std::string(s->fName.Buffer()) + " " + std::to_string(c);
      if (named_below(n, candidate.c_str()) == 0) break;
    }
    s->fName = candidate.c_str();
  }
}

// ================================================================================================
// K_Mesh - animated shape order
// ================================================================================================

QK_String K_Mesh::ShapeOrderString() const {
  std::vector<int32_t> ids;
  for (const auto& s : fShapes) ids.push_back(s->fShapeID);
  return QK_String(join_ids(ids).c_str());
}

void K_Mesh::StoreShapeOrder() {
  if (!fAnimatedShapeOrder) return;
  fShapeOrder.SetValue(fShapeOrder.CurFrame(), ShapeOrderString());
}

void K_Mesh::ApplyShapeOrder() {
  if (!fAnimatedShapeOrder) return;
  std::vector<std::unique_ptr<K_Shape>> scratch;
  scratch.swap(fShapes);
  const int32_t count = static_cast<int32_t>(scratch.size());
  for (int32_t id : order_ids(fShapeOrder.value.Buffer())) {
    if (CountShapes() >= count) break;
    const int32_t p = CountShapes();
    auto found = scratch.end();
    if (scratch[p] && scratch[p]->fShapeID == id)
      found = scratch.begin() + p;
    else
      found = std::find_if(scratch.begin(), scratch.end(),
                           [&](const auto& s) { return s && s->fShapeID == id; });
    if (found != scratch.end()) fShapes.push_back(std::move(*found));
  }
  for (auto& s : scratch)
    if (s) fShapes.push_back(std::move(s));
}

void K_Mesh::SetAnimatedShapeOrder(bool on) {
  if (on == fAnimatedShapeOrder) return;
  fAnimatedShapeOrder = on;
  const int32_t frame = fShapeOrder.CurFrame();
  if (on) {
    fShapeOrder.SetCurFrame(0);
    StoreShapeOrder();
    fShapeOrder.SetCurFrame(frame);
  } else {
    fShapeOrder.Clear(0);
    fShapeOrder.SetCurFrame(frame);
  }
  ApplyShapeOrder();
}

namespace {
// Rewrites every key of the channel's actions (but their frame-0 keys) and of the main timeline,
// then activates the action that was active before.
template <class Rewrite>
void rewrite_order_keys(AnimString& channel, Rewrite rewrite) {
  const AnimChannel* active = channel.ActiveAction();
  const std::string activeName = active ? active->Name() : "";
  for (int32_t a = 0; a <= channel.CountActions(); ++a) {
    const bool main = a == channel.CountActions();
    channel.ActivateAction(main ? "" : channel.ActionName(a));
    for (int32_t k = 0; k < channel.CountKeys(); ++k) {
      if (!main && channel.GetKeyWhen(k) == 0) continue;
      channel.SetValueByID(k, rewrite(channel.GetValueByID(k)).c_str());
    }
  }
  channel.ActivateAction(activeName.c_str());
}
}  // namespace

void K_Mesh::InsertShapeInStoredOrders(int32_t n) {
  if (!fAnimatedShapeOrder || n < 0 || n >= CountShapes()) return;
  const int32_t added = fShapes[n]->fShapeID;
  rewrite_order_keys(fShapeOrder, [&](const char* old) {
    const std::vector<int32_t> ids = order_ids(old);
    std::vector<int32_t> out;
    if (n == 0) {
      out.push_back(added);
      out.insert(out.end(), ids.begin(), ids.end());
      return join_ids(out);
    }
    bool inserted = false;
    for (size_t f = 0; f < ids.size(); ++f) {
      if (!ShapeByID(ids[f])) continue;
      out.push_back(ids[f]);
      if (static_cast<int32_t>(f) == n - 1) {
        out.push_back(added);
        inserted = true;
      }
    }
    if (!inserted) out.push_back(added);
    return join_ids(out);
  });
}

void K_Mesh::NormalizeStoredShapeOrders() {
  const bool ref = fShapeOrder.IsRef();
  rewrite_order_keys(fShapeOrder, [&](const char* old) {
    std::vector<int32_t> out;
    const auto missing = [&](int32_t id) { return std::find(out.begin(), out.end(), id) == out.end(); };
    for (int32_t id : order_ids(old))
      if (ShapeByID(id) && missing(id)) out.push_back(id);
    for (const auto& s : fShapes)
      if (missing(s->fShapeID)) out.push_back(s->fShapeID);
    return join_ids(out);
  });
  fShapeOrder.SetRef(ref);
}

// ================================================================================================
// K_Mesh - point groups
// ================================================================================================

K_PointGroup* K_Mesh::Group(int32_t n) const {
  if (n >= 0 && n < CountGroups()) return fGroups[n].get();
  QK_ConsoleError("K_Mesh:Group - out of range");
  return nullptr;
}

int32_t K_Mesh::GroupID(const K_PointGroup* g) const {
  for (int32_t i = 0; g && i < CountGroups(); ++i)
    if (fGroups[i].get() == g) return i;
  return -1;
}

int32_t K_Mesh::AppendGroup(std::unique_ptr<K_PointGroup> g) {
  g->fMesh = this;
  fGroups.push_back(std::move(g));
  return CountGroups() - 1;
}

void K_Mesh::AddGroup(const char* name) {
  const std::string clean = unquoted(name);
  auto group = std::make_unique<K_PointGroup>();
  for (int32_t i = 0; i < CountPoints(); ++i)
    if (PointAt(i)->fSelected) group->AddPointID(i);
  if (group->CountPoints() == 0) return;
  group->fMesh = this;
  group->fName = clean.c_str();
  for (auto& g : fGroups)
    if (clean == g->Name()) {
      g = std::move(group);
      return;
    }
  fGroups.push_back(std::move(group));
}

void K_Mesh::SelectGroup(const char* name) {
  for (const auto& g : fGroups) {
    if (!name || std::strcmp(g->Name(), name) != 0) continue;
    for (int32_t i = 0; i < g->CountPoints(); ++i)
      if (K_Point* p = PointAt(g->PointIDAt(i))) p->fSelected = true;
    return;
  }
}

void K_Mesh::DeleteGroup(const char* name) {
  const std::string clean = unquoted(name);
  for (int32_t i = 0; i < CountGroups(); ++i)
    if (clean == fGroups[i]->Name()) return DeleteGroup(i);
}

void K_Mesh::DeleteGroup(int32_t n) {
  if (n < 0 || n >= CountGroups()) return QK_ConsoleError("K_Mesh:DeleteGroup - out of range");
  fGroups.erase(fGroups.begin() + n);
}
