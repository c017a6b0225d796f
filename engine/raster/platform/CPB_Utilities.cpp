#include "engine/raster/platform/CPB_Utilities.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

// ==== Rectangles ====

namespace {

// a + d × num / den with the product formed first, rounding toward zero.
int32_t scaled(int32_t a, int32_t d, int32_t num, int32_t den) {
  return static_cast<int32_t>(a + static_cast<int64_t>(d) * num / den);
}

}  // namespace

bool CPB_ClipRectPair(const CPB_Rect* clipA, const CPB_Rect* clipB, CPB_Rect* rectA,
                      CPB_Rect* rectB) {
  if (!clipA || !clipB || !rectA || !rectB)
    return false;
  const int32_t wA = rectA->Width(), hA = rectA->Height();
  const int32_t wB = rectB->Width(), hB = rectB->Height();
  const bool sameSize = wA == wB && hA == hB;
  const CPB_Rect inB = *rectB;
  CPB_Rect outA;
  if (!clipA->Intersect(*rectA, &outA))
    return false;
  if (!CPB_RectEqual(&outA, rectA)) {
    const int32_t dl = outA.left - rectA->left, dt = outA.top - rectA->top;
    const int32_t dr = outA.right - rectA->right, db = outA.bottom - rectA->bottom;
    if (sameSize) {
      *rectB = CPB_Rect{inB.left + dl, inB.top + dt, inB.right + dr, inB.bottom + db};
    } else {
      // outA is not empty, so wA and hA are positive.
      *rectB = CPB_Rect{scaled(inB.left, dl, wB, wA), scaled(inB.top, dt, hB, hA),
                        scaled(inB.right, dr, wB, wA), scaled(inB.bottom, db, hB, hA)};
    }
    *rectA = outA;
  }
  CPB_Rect outB;
  if (!clipB->Intersect(*rectB, &outB))
    return false;
  if (CPB_RectEqual(&outB, rectB))
    return true;
  const int32_t dl = outB.left - rectB->left, dt = outB.top - rectB->top;
  const int32_t dr = outB.right - rectB->right, db = outB.bottom - rectB->bottom;
  if (sameSize) {
    *rectA = CPB_Rect{rectA->left + dl, rectA->top + dt, rectA->right + dr, rectA->bottom + db};
  } else {
    if (wB == 0 || hB == 0)
      return false;  // a zero-sized rectB cannot have met its clip
    *rectA = CPB_Rect{scaled(rectA->left, dl, wA, wB), scaled(rectA->top, dt, hA, hB),
                      scaled(rectA->right, dr, wA, wB), scaled(rectA->bottom, db, hA, hB)};
  }
  CPB_Rect test;
  if (!clipA->Intersect(*rectA, &test))
    return false;
  *rectB = outB;
  return true;
}

int32_t CPB_SubtractRect(const CPB_Rect* a, const CPB_Rect* b, CPB_Rect out[4]) {
  if (!a || !out)
    return 0;
  if (!b || a->left >= b->right || b->left >= a->right || a->top >= b->bottom ||
      b->top >= a->bottom) {
    out[0] = *a;
    return 1;
  }
  const int32_t L = a->left > b->left ? a->left : b->left;
  const int32_t R = a->right < b->right ? a->right : b->right;
  const int32_t T = a->top > b->top ? a->top : b->top;
  const int32_t B = a->bottom < b->bottom ? a->bottom : b->bottom;
  const CPB_Rect candidates[4] = {{a->left, a->top, L, a->bottom},
                                  {R, a->top, a->right, a->bottom},
                                  {L, a->top, R, T},
                                  {L, B, R, a->bottom}};
  int32_t count = 0;
  for (const CPB_Rect& c : candidates) {
    out[count] = c;
    if (!c.IsEmpty())
      ++count;
  }
  return count;
}

bool CPB_RectContainsRect(const CPB_Rect* outer, const CPB_Rect* inner) {
  if (!outer || !inner)
    return false;
  auto within = [](int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; };
  return within(inner->left, outer->left, outer->right) &&
         within(inner->right, outer->left, outer->right) &&
         within(inner->top, outer->top, outer->bottom) &&
         within(inner->bottom, outer->top, outer->bottom);
}

void CPB_ConstrainRect(CPB_Rect* rect, const CPB_Rect* bounds) {
  if (!rect || !bounds)
    return;
  if (rect->left < bounds->left)
    rect->Offset(bounds->left - rect->left, 0);
  else if (CPB_RectContainsRect(bounds, rect))
    return;
  if (rect->top < bounds->top)
    rect->Offset(0, bounds->top - rect->top);
  if (rect->right > bounds->right)
    rect->Offset(bounds->right - rect->right, 0);
  if (rect->bottom > bounds->bottom)
    rect->Offset(0, bounds->bottom - rect->bottom);
}

void CPB_UnionRect(CPB_Rect* rect, const CPB_Rect* other) {
  if (!rect || !other)
    return;
  rect->left = rect->left < other->left ? rect->left : other->left;
  rect->top = rect->top < other->top ? rect->top : other->top;
  rect->right = rect->right > other->right ? rect->right : other->right;
  rect->bottom = rect->bottom > other->bottom ? rect->bottom : other->bottom;
}

bool CPB_RectEqual(const CPB_Rect* rect, const CPB_Rect* other) {
  return rect && other && rect->left == other->left && rect->top == other->top &&
         rect->right == other->right && rect->bottom == other->bottom;
}

void CPB_RectToPoints(const CPB_Rect* rect, CPB_Point* topLeft, CPB_Point* bottomRight) {
  if (!rect)
    return;
  if (topLeft)
    *topLeft = CPB_Point{rect->left, rect->top};
  if (bottomRight)
    *bottomRight = CPB_Point{rect->right, rect->bottom};
}

CPB_Rect* CPB_CopyRect(CPB_Rect* target, const CPB_Rect* source) {
  if (target && source)
    *target = *source;
  return target;
}

CPB_Point* CPB_CopyPoint(CPB_Point* target, const CPB_Point* source) {
  if (target && source)
    *target = *source;
  return target;
}

void CPB_SetPoint(CPB_Point* point, int32_t x, int32_t y) {
  if (point)
    *point = CPB_Point{x, y};
}

uint64_t CPB_PointAsWord(const CPB_Point* point) {
  return point ? static_cast<uint64_t>(static_cast<uint32_t>(point->x)) |
                     static_cast<uint64_t>(static_cast<uint32_t>(point->y)) << 32
               : 0;
}

// ==== Time ====

uint32_t CPB_Milliseconds() {
  using namespace std::chrono;
  return static_cast<uint32_t>(
      duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint32_t CPB_Microseconds() {
  return CPB_Milliseconds() * 1000u;
}

uint32_t CPB_Ticks() {
  return CPB_Milliseconds() * 60u / 1000u;
}

int CPB_Sleep(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  return 0;
}

// ==== Text ====

size_t CPB_StrLen(const char* text) {
  return text ? std::strlen(text) : 0;
}

char* CPB_StrCopy(char* target, const char* source) {
  return target && source ? std::strcpy(target, source) : nullptr;
}

char* CPB_StrCat(char* target, const char* source) {
  return target && source ? std::strcat(target, source) : nullptr;
}

int CPB_StrCompare(const char* a, const char* b) {
  if (!a || !b)
    return 0;
  const int c = std::strcmp(a, b);  // unsigned bytes
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool CPB_StrLower(char* text) {
  if (!text)
    return false;
  for (char* c = text; *c; ++c)
    if (*c >= 'A' && *c <= 'Z')
      *c = static_cast<char>(*c - 'A' + 'a');
  return true;
}

bool CPB_StrUpper(char* text) {
  if (!text)
    return false;
  for (char* c = text; *c; ++c)
    if (*c >= 'a' && *c <= 'z')
      *c = static_cast<char>(*c - 'a' + 'A');
  return true;
}

bool CPB_CToPascal(const char* source, uint8_t* target, size_t size) {
  if (!source || !target || size == 0)
    return false;
  size_t n = std::strlen(source);
  const size_t room = (size > 256 ? 256 : size) - 1;
  n = n < room ? n : room;
  target[0] = static_cast<uint8_t>(n);
  std::memcpy(target + 1, source, n);
  return true;
}

bool CPB_PascalToC(const uint8_t* source, char* target, size_t size) {
  if (!source || !target || size == 0)
    return false;
  size_t n = source[0];
  n = n < size - 1 ? n : size - 1;
  std::memcpy(target, source + 1, n);
  target[n] = 0;
  return true;
}

uint32_t CPB_Checksum(const void* data, uint32_t length) {
  if (!data)
    return 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  const uint32_t n = length / 4, r = length % 4;
  uint32_t sum = 0;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t word;
    std::memcpy(&word, bytes + 4 * i, 4);  // little-endian on this platform
    sum += word + (n - 1 - i);
  }
  for (uint32_t j = 0; j < r; ++j)
    sum += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(bytes[4 * n + j]))) +
           (r - 1 - j);
  return sum;
}

int CPB_MessageBox(const char* message, int kind) {
  std::fprintf(stderr, "Message: %s\n", message ? message : "");
  return kind == 1 || kind == 2 ? kCPB_ButtonYes : kCPB_ButtonOk;
}

// ==== Factor hooks ====

namespace {
CPB_FactorHook gHookX = nullptr, gHookY = nullptr, gHookZ = nullptr;
}

void CPB_SetFactorHookX(CPB_FactorHook hook) {
  gHookX = hook;
}
void CPB_SetFactorHookY(CPB_FactorHook hook) {
  gHookY = hook;
}
void CPB_SetFactorHookZ(CPB_FactorHook hook) {
  gHookZ = hook;
}
CPB_FactorHook CPB_GetFactorHookX() {
  return gHookX;
}
CPB_FactorHook CPB_GetFactorHookY() {
  return gHookY;
}
CPB_FactorHook CPB_GetFactorHookZ() {
  return gHookZ;
}

float CPB_FactorX(void* object) {
  return gHookX ? gHookX(object) : 1.0f;
}

float CPB_FactorY(void* object) {
  return gHookY ? gHookY(object) : 1.0f;
}

float CPB_FactorProduct(void* object) {
  float f = CPB_FactorX(object);
  if (gHookZ)
    f *= gHookZ(object);
  if (gHookY)
    f *= gHookY(object);
  return f;
}

float CPB_FactorZY(void* object) {
  float f = gHookZ ? gHookZ(object) : 1.0f;
  if (gHookY)
    f *= gHookY(object);
  return f;
}
