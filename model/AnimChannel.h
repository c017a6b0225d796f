#pragma once
// AnimChannel - the base of every animated value: keys on strictly ascending integer frames with
// one InterpSetting each, the current frame, mute and ref flags, and named action sub-channels of
// the same kind that hold alternative key sets. The six kinds (AnimVal, AnimVec2, AnimColor,
// AnimBool, AnimString, AnimVec3) add one value per key and a cached current value.
//
// Channels take no lock: they are used by whichever thread works on their document. Bad key
// indexes are reported through QK_ConsoleError ("Class:Method - out of range") and answered with
// a neutral value; nothing throws except the JSON readers.

#include "foundation/QK_String.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

class KivoDocReader;
class KivoDocWriter;
class QK_IoStream;
class QK_Message;
class AnimChannel;

enum ChannelType : int32_t {
  CHANNEL_UNKNOWN = 0,
  CHANNEL_VAL = 1,
  CHANNEL_VEC2 = 2,
  CHANNEL_COLOR = 3,
  CHANNEL_BOOL = 4,
  CHANNEL_STRING = 5,
  CHANNEL_VEC3 = 6,
};

enum InterpMode : int32_t {
  INTERP_LINEAR = 0,
  INTERP_SMOOTH = 1,
  INTERP_EASE = 2,
  INTERP_STEP = 3,
  INTERP_NOISY = 4,
  INTERP_CYCLE = 5,
  INTERP_POSE = 6,
  INTERP_EASE_IN = 7,
  INTERP_EASE_OUT = 8,
  INTERP_BEZIER = 9,
  INTERP_BOUNCE = 10,
  INTERP_ELASTIC = 11,
};

constexpr uint8_t KEY_SELECTED = 1;

// Program-wide settings read by channels: the mode of every new key (negative: copy the
// preceding key's setting) and the interval of every setting made or reset. Both 1 at start.
int32_t DefaultInterp();
void SetDefaultInterp(int32_t mode);
int32_t DefaultInterval();
void SetDefaultInterval(int32_t interval);

// Nearest integer with halves away from zero; the one rounding rule of the channels. Values
// beyond the int32 range give its ends, NaN gives 0.
inline int32_t RoundHalfAway(float x) {
  const float r = x > 0.0f ? x + 0.5f : x - 0.5f;
  if (!(r == r)) return 0;
  if (r >= 2147483647.0f) return INT32_MAX;
  if (r <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(r);
}

// Frame sums and differences are taken in 64 bits and brought back into the frame range here,
// so keys near the ends of the range never overflow.
inline int32_t ClampFrame(int64_t f) {
  return f > INT32_MAX ? INT32_MAX : f < INT32_MIN ? INT32_MIN : static_cast<int32_t>(f);
}

// The interpolation of one key: a plain record copied by value.
struct InterpSetting {
  int32_t interpMode = INTERP_SMOOTH;
  float val1 = 0.1f;
  float val2 = 0.5f;
  int32_t interval = DefaultInterval();
  int32_t hold = 0;
  bool stagger = false;
  int32_t tags = 0;
  uint8_t flags = 0;
  float bezierOutAngle[3] = {0, 0, 0};
  float bezierInAngle[3] = {0, 0, 0};
  float bezierOutPercentage[3] = {0.25f, 0.25f, 0.25f};
  float bezierInPercentage[3] = {0.25f, 0.25f, 0.25f};

  void Reset() { *this = InterpSetting(); }
  bool IsAdditiveCycle() const;
  void SetAdditiveCycle();
  // Handle angles (radians) and lengths of dimension i; only Bezier keys answer their own.
  float BezierOutAngle(int i) const;
  float BezierInAngle(int i) const;
  float BezierOutPercentage(int i) const;
  float BezierInPercentage(int i) const;
  // i = -1 sets all three dimensions.
  void SetBezierOutAngle(int i, float a);
  void SetBezierInAngle(int i, float a);
  void SetBezierOutPercentage(int i, float p);
  void SetBezierInPercentage(int i, float p);

  // The key-settings object of the JSON formats; reading fills what is present.
  void ReadJSON(KivoDocReader& reader, int dims);
  void WriteJSON(KivoDocWriter& writer, int dims, AnimChannel& owner, bool fileMode);
  // Fields 2 to 10 of a legacy key line; false (and the stream's error text) on failure.
  bool ReadLegacy(QK_IoStream& stream, int dims);
  void WriteLegacy(QK_IoStream& stream, int dims, AnimChannel& owner, bool toFile);
};

class AnimChannel {
 public:
  AnimChannel();
  virtual ~AnimChannel();

  // ---- virtual operations ----------------------------------------------------------------
  // A full copy of the same kind; the caller owns it.
  virtual AnimChannel* Duplicate() const = 0;
  virtual int32_t ChannelType() const { return CHANNEL_UNKNOWN; }
  // Reads the channel object the reader stands on; failures throw the reader's exceptions.
  virtual bool ReadJSON(KivoDocReader& reader, bool withActions, bool actionsOnly);
  // Reads a channel block; false with the stream's error text set on failure.
  virtual bool ReadLegacy(QK_IoStream& stream, bool withActions, bool actionsOnly);
  virtual void WriteJSON(KivoDocWriter& writer, bool withActions, bool actionsOnly);
  virtual void WriteLegacy(QK_IoStream& stream, bool withActions, bool actionsOnly);
  virtual void WriteRuntimeJSON(QK_IoStream& stream, QK_Message* message);
  // The last frame the channel animates.
  virtual int32_t Duration();
  virtual void SetCurFrame(int32_t frame);
  virtual void StoreValue();
  virtual void AddKey(int32_t frame);
  virtual void Reset(int32_t frame);
  virtual void DeleteKey(int32_t frame);
  virtual void DeleteKeyByID(int32_t id);
  virtual void SwapKeys(int32_t id1, int32_t id2);
  virtual void InsertActionByReference(const char* name, int32_t frame);
  virtual void InsertAction(const char* name, int32_t frame);
  // Returns the weight applied, or 0.
  virtual float BlendAction(const char* name, int32_t frame, float weight);
  virtual void GrowKeyStorage();
  // A split vector channel mutes its dimension channels instead.
  virtual void Mute(bool on);

  // ---- keys (on the innermost active channel) --------------------------------------------
  int32_t CountKeys() const;
  int32_t GetKeyWhen(int32_t id) const;
  void SetKeyWhen(int32_t id, int32_t frame);
  void SetKeyWhenNoRestriction(int32_t id, int32_t frame);
  void MakeKeyframesConsistent(bool dropDuplicates = false);
  bool HasKey(int32_t frame) const;
  // The last key at or before the frame; 0 before the first key; -1 without keys.
  int32_t GetClosestKeyID(int32_t frame) const;
  int32_t NextKeyID(int32_t frame) const;
  int32_t PrevKeyID(int32_t frame) const;
  int32_t CurFrame() const;
  void Clear(int32_t frame);
  void ClearAfter(int32_t frame);
  void ClearBefore(int32_t frame);
  bool IsMuted() const { return fMuted; }

  // ---- key interpolation and selection ---------------------------------------------------
  void SetKeyInterp(int32_t frame, int32_t mode, float val1, float val2);
  void SetKeyInterp(int32_t frame, const InterpSetting& setting);
  void SetKeyInterpByID(int32_t id, int32_t mode, float val1, float val2);
  void SetKeyInterpByID(int32_t id, const InterpSetting& setting);
  void GetKeyInterp(int32_t frame, InterpSetting& out) const;
  void GetKeyInterpByID(int32_t id, int32_t* mode, float* val1, float* val2) const;
  void GetKeyInterpByID(int32_t id, InterpSetting& out) const;
  int32_t GetKeyInterpMode(int32_t frame) const;
  int32_t GetKeyInterpModeByID(int32_t id) const;
  void SetKeySelected(int32_t frame, bool on);
  bool IsKeySelected(int32_t frame) const;
  void SetKeySelectedByID(int32_t id, bool on);
  bool IsKeySelectedByID(int32_t id) const;
  // The setting a key inserted at frame receives (on this channel's own keys).
  void NewKeyInterp(int32_t frame, InterpSetting& out) const;

  // ---- actions ---------------------------------------------------------------------------
  // Null or empty: the main timeline. An unknown name creates the action.
  void ActivateAction(const char* name);
  AnimChannel* ActionByName(const char* name) const;
  void DeleteAction(const char* name);
  void DeleteAllActions();
  int32_t CountActions() const { return static_cast<int32_t>(fActions.size()); }
  // Null out of range.
  const char* ActionName(int32_t n) const;
  AnimChannel* Action(int32_t n) const;
  // Null on the main timeline.
  const char* CurrentAction() const;
  AnimChannel* ActiveAction() const { return fActiveAction; }

  // ---- frame mappings shared by every kind's evaluation ----------------------------------
  int32_t CycleFrame(int32_t frame, int32_t keyFrame, int32_t target) const;
  int32_t EffectiveFrame(int32_t frame, int32_t keyFrame, const InterpSetting& setting) const;

  // A new channel of the kind the type code names, or null; the caller owns it.
  static AnimChannel* NewChannel(int32_t type);

  const char* Name() const { return fName.Buffer(); }
  void SetName(const char* name) { fName.Set(name); }
  bool IsRef() const { return fRef; }
  void SetRef(bool ref) { fRef = ref; }
  int32_t KeyCapacity() const { return fKeyCapacity; }

  // The innermost active channel: follows the active actions down to the end.
  AnimChannel* Innermost();
  const AnimChannel* Innermost() const;

  // Split dimension channels of the vector kinds (null otherwise or while not split), on the
  // innermost active channel.
  virtual AnimChannel* SplitDimension(int32_t) const { return nullptr; }
  virtual int32_t SplitDimensionCount() const { return 0; }
  virtual void SyncSplitBack() {}

  int32_t fCurFrame = 0;
  QK_String fName;
  bool fMuted = false;
  bool fRef = false;
  int32_t fKeyCount = 0;
  int32_t fKeyCapacity = 2;
  std::vector<int32_t> fWhen;
  std::vector<InterpSetting> fInterp;
  AnimChannel* fActiveAction = nullptr;
  std::vector<std::unique_ptr<AnimChannel>> fActions;

 protected:
  AnimChannel(const AnimChannel& other);
  AnimChannel& operator=(const AnimChannel& other);
  // The base half of copying: frames, settings, name, flags, capacity and duplicated actions.
  void CopyKeys(const AnimChannel& source);
  // Replaces the key arrays by arrays of exactly n slots (the values follow in the kinds).
  virtual void ResizeKeyStorage(int32_t capacity);
  // The kind's value per key: moved with the keys by the base operations.
  virtual void MoveValue(int32_t from, int32_t to) = 0;
  virtual void SwapValues(int32_t a, int32_t b) = 0;
  // Key i becomes the key that was order[i], for every i; the keys past order.size() go.
  void ApplyKeyOrder(const std::vector<int32_t>& order);
  virtual void GatherValues(const std::vector<int32_t>& order) = 0;
  // Makes every action's first key value the channel's own.
  virtual void SyncActionFirstValues() = 0;
  // Slopes (radians) for a new Bezier key at frame, per dimension; the base gives zeros.
  virtual void MeasureBezierSlopes(int32_t frame, int32_t nextFrame, bool hasNext,
                                   float outAngle[3], float inAngle[3]);
  // For the JSON and legacy readers: a fresh channel of the same kind for an action.
  virtual AnimChannel* NewAction() const;
  // Gives an action the owner's interpolation switch (number channels only).
  virtual void ShareInterpolation(AnimChannel*) const {}
  // Key frame of the channel's own key id, unchecked.
  int32_t W(int32_t id) const { return fWhen[id]; }
  void RemoveKeyAt(int32_t id);
  void ReportOutOfRange(const char* method) const;
  virtual const char* KindName() const { return "AnimChannel"; }

  friend struct InterpSetting;
};

// Shape functions of the bounce and elastic modes: 0 at progress 0, 1 at progress 1.
float BounceFactor(float progress, int32_t bounces, float rebound);
float ElasticFactor(float progress, int32_t halfWaves, float stiffness);

// The id of the last key at or before frame among n ascending frames given by when(i); 0 before
// the first key; -1 for n = 0. A bisection: O(log n) reads of when. Keys out of frame order
// (between SetKeyWhenNoRestriction and MakeKeyframesConsistent) still give an id in range.
template <class When>
int32_t ClosestKeyID(int32_t n, int32_t frame, const When& when) {
  if (n <= 0) return -1;
  if (frame <= when(0) || n == 1) return 0;
  if (frame >= when(n - 1)) return n - 1;
  // when(lo) <= frame < when(hi)
  int32_t lo = 0, hi = n - 1;
  while (hi - lo > 1) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (when(mid) <= frame)
      lo = mid;
    else
      hi = mid;
  }
  return lo;
}

// The frame a key's interval and stagger make of frame, counted from b, over n keys whose frames
// when(i) gives (the stagger looks at the key after the frame as asked).
template <class When>
int32_t EffectiveFrameOf(int32_t n, const When& when, int32_t frame, int32_t b,
                         const InterpSetting& s) {
  int64_t interval = s.interval;
  if (interval < 2 && !s.stagger) return frame;
  if (interval == 0) interval = 1;  // a staggered key never divides by zero
  int64_t f = frame;
  if (interval >= 2) f = b + interval * ((f - b) / interval);
  if (!s.stagger || s.interpMode == INTERP_CYCLE) return ClampFrame(f);
  int64_t r;
  if (((f - b) / interval) % 2 != 0) {
    r = f + interval;
    const int32_t id = ClosestKeyID(n, frame, when);
    if (id >= 0 && id + 1 < n && r >= when(id + 1)) r = static_cast<int64_t>(when(id + 1)) - interval;
  } else {
    r = f - interval;
  }
  return ClampFrame(r < b ? b : r);
}

// The frame a cycle key at b with target c shows at frame; hold(b) is the hold of the key at b.
template <class Hold>
int32_t CycleFrameOf(const Hold& hold, int32_t frame, int32_t b, int32_t c) {
  if (c >= b) return b;
  const int64_t h = hold(b);
  int64_t f = frame;
  if (h > 0) f = f - b - h < 0 ? b : f - h;
  return ClampFrame(c + (f - b - 1) % (static_cast<int64_t>(b) - c + 1));
}
