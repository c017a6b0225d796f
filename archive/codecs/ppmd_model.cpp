// PPMd variant I, revision 1: the model, its sub-allocator and the symbol coding.
#include "archive/codecs/ppmd_model.h"

#include "archive/codecs/ppmd_streams.h"

#include <cstring>
#include <new>

namespace ppmdi {

namespace {

constexpr unsigned kMaxOrder = 16;
constexpr unsigned kMaxFreq = 124;
constexpr uint32_t kUnitSize = 12;
constexpr unsigned kIntBits = 7;
constexpr unsigned kPeriodBits = 7;
constexpr unsigned kBinScale = 1u << (kIntBits + kPeriodBits);
constexpr unsigned kNumIndexes = 4 + 4 + 4 + 26;
constexpr uint32_t kEmptyNode = 0xFFFFFFFFu;

const uint8_t kExpEscape[16] = {25, 14, 9, 7, 5, 5, 4, 4, 4, 3, 3, 3, 2, 2, 2, 2};
const uint16_t kInitBinEsc[8] = {0x3CDD, 0x1F3F, 0x59BF, 0x48F3, 0x64A1, 0x5ABC, 0x6632, 0x6051};

inline unsigned get_mean(unsigned prob) {
  return (prob + (1u << (kPeriodBits - 2))) >> kPeriodBits;
}

}  // namespace

// The records inside the memory area: byte-packed, addressed by 32-bit offsets from its base.
#pragma pack(push, 1)
struct model::state {
  uint8_t symbol;
  uint8_t freq;
  uint16_t successor_low;
  uint16_t successor_high;
  uint32_t successor() const { return uint32_t(successor_low) | (uint32_t(successor_high) << 16); }
  void set_successor(uint32_t v) {
    successor_low = uint16_t(v & 0xFFFF);
    successor_high = uint16_t(v >> 16);
  }
};
struct model::context {
  uint8_t num_stats;  // symbols - 1
  uint8_t flags;
  uint16_t summ_freq;
  uint32_t stats;
  uint32_t suffix;
  state* one_state() { return reinterpret_cast<state*>(&summ_freq); }
};
struct node {
  uint32_t stamp;
  uint32_t next;
  uint32_t nu;
};
#pragma pack(pop)

struct model::see {
  uint16_t summ;
  uint8_t shift;
  uint8_t count;
  void update() {
    if (shift < kPeriodBits && --count == 0) {
      summ = uint16_t(summ << 1);
      count = uint8_t(3 << shift++);
    }
  }
};

using state = model::state;
using context = model::context;

struct model::impl {
  context* minContext = nullptr;
  context* maxContext = nullptr;
  state* foundState = nullptr;
  unsigned orderFall = 0, initEsc = 0, prevSuccess = 0, maxOrder = 0;
  int32_t runLength = 0, initRL = 0;
  uint32_t size = 0;
  uint32_t glueCount = 0;
  uint8_t* base = nullptr;
  uint8_t *loUnit = nullptr, *hiUnit = nullptr, *text = nullptr, *unitsStart = nullptr;
  uint32_t alignOffset = 0;
  unsigned restoreMethod = 0;
  std::unique_ptr<uint8_t[]> memory;

  uint8_t indx2Units[kNumIndexes];
  uint8_t units2Indx[128];
  uint32_t freeList[kNumIndexes];
  uint32_t stamps[kNumIndexes];
  uint8_t ns2BSIndx[256], ns2Indx[260];
  see dummySee, seeTable[24][32];
  uint16_t binSumm[25][64];

  // ---- references -----------------------------------------------------------------------------
  uint32_t ref(const void* p) const { return uint32_t(static_cast<const uint8_t*>(p) - base); }
  uint8_t* ptr(uint32_t r) const { return base + r; }
  context* ctx(uint32_t r) const { return reinterpret_cast<context*>(base + r); }
  state* stats(const context* c) const { return reinterpret_cast<state*>(base + c->stats); }
  context* suffix(const context* c) const { return ctx(c->suffix); }
  node* nodeAt(uint32_t r) const { return reinterpret_cast<node*>(base + r); }
  static node* asNode(void* p) { return static_cast<node*>(p); }
  uint32_t u2b(unsigned nu) const { return uint32_t(nu) * kUnitSize; }
  unsigned u2i(unsigned nu) const { return units2Indx[nu - 1]; }
  unsigned i2u(unsigned indx) const { return indx2Units[indx]; }

  impl() {
    for (unsigned i = 0, k = 0; i < kNumIndexes; i++) {
      unsigned step = (i >= 12 ? 4 : (i >> 2) + 1);
      do {
        units2Indx[k++] = uint8_t(i);
      } while (--step);
      indx2Units[i] = uint8_t(k);
    }
    ns2BSIndx[0] = 0 << 1;
    ns2BSIndx[1] = 1 << 1;
    std::memset(ns2BSIndx + 2, 2 << 1, 9);
    std::memset(ns2BSIndx + 11, 3 << 1, 256 - 11);
    unsigned i = 0;
    for (; i < 5; i++)
      ns2Indx[i] = uint8_t(i);
    for (unsigned m = i, k = 1; i < 260; i++) {
      ns2Indx[i] = uint8_t(m);
      if (--k == 0)
        k = (++m) - 4;
    }
  }

  // ---- sub-allocator ----------------------------------------------------------------------------
  void insert_node(void* p, unsigned indx) {
    node* n = asNode(p);
    n->stamp = kEmptyNode;
    n->next = freeList[indx];
    n->nu = i2u(indx);
    freeList[indx] = ref(p);
    stamps[indx]++;
  }

  void* remove_node(unsigned indx) {
    node* n = nodeAt(freeList[indx]);
    freeList[indx] = n->next;
    stamps[indx]--;
    return n;
  }

  void split_block(void* p, unsigned oldIndx, unsigned newIndx) {
    unsigned nu = i2u(oldIndx) - i2u(newIndx);
    uint8_t* rest = static_cast<uint8_t*>(p) + u2b(i2u(newIndx));
    unsigned i = u2i(nu);
    if (i2u(i) != nu) {
      unsigned k = i2u(--i);
      insert_node(rest + u2b(k), nu - k - 1);
    }
    insert_node(rest, i);
  }

  void glue_free_blocks() {
    uint32_t head = 0;
    uint32_t* prev = &head;
    glueCount = 1 << 13;
    std::memset(stamps, 0, sizeof stamps);
    // The order-0 context sits in the top unit, so no guard is needed at the end; blocks up to
    // loUnit can be free, so loUnit gets one.
    if (loUnit != hiUnit)
      asNode(loUnit)->stamp = 0;
    for (unsigned i = 0; i < kNumIndexes; i++) {
      uint32_t next = freeList[i];
      freeList[i] = 0;
      while (next != 0) {
        node* n = nodeAt(next);
        if (n->nu != 0) {
          *prev = next;
          prev = &n->next;
          node* n2;
          while ((n2 = n + n->nu)->stamp == kEmptyNode) {
            n->nu += n2->nu;
            n2->nu = 0;
          }
        }
        next = n->next;
      }
    }
    *prev = 0;
    while (head != 0) {
      node* n = nodeAt(head);
      head = n->next;
      unsigned nu = n->nu;
      if (nu == 0)
        continue;
      for (; nu > 128; nu -= 128, n += 128)
        insert_node(n, kNumIndexes - 1);
      unsigned i = u2i(nu);
      if (i2u(i) != nu) {
        unsigned k = i2u(--i);
        insert_node(n + k, nu - k - 1);
      }
      insert_node(n, i);
    }
  }

  void* alloc_units_rare(unsigned indx) {
    if (glueCount == 0) {
      glue_free_blocks();
      if (freeList[indx] != 0)
        return remove_node(indx);
    }
    unsigned i = indx;
    do {
      if (++i == kNumIndexes) {
        uint32_t numBytes = u2b(i2u(indx));
        glueCount--;
        return (uint32_t(unitsStart - text) > numBytes) ? (unitsStart -= numBytes) : nullptr;
      }
    } while (freeList[i] == 0);
    void* r = remove_node(i);
    split_block(r, i, indx);
    return r;
  }

  void* alloc_units(unsigned indx) {
    if (freeList[indx] != 0)
      return remove_node(indx);
    uint32_t numBytes = u2b(i2u(indx));
    if (numBytes <= uint32_t(hiUnit - loUnit)) {
      void* r = loUnit;
      loUnit += numBytes;
      return r;
    }
    return alloc_units_rare(indx);
  }

  static void copy_units(void* dest, const void* src, unsigned nu) {
    std::memmove(dest, src, size_t(nu) * kUnitSize);
  }

  void* shrink_units(void* oldPtr, unsigned oldNU, unsigned newNU) {
    unsigned i0 = u2i(oldNU);
    unsigned i1 = u2i(newNU);
    if (i0 == i1)
      return oldPtr;
    if (freeList[i1] != 0) {
      void* p = remove_node(i1);
      copy_units(p, oldPtr, newNU);
      insert_node(oldPtr, i0);
      return p;
    }
    split_block(oldPtr, i0, i1);
    return oldPtr;
  }

  void free_units(void* p, unsigned nu) { insert_node(p, u2i(nu)); }

  void special_free_unit(void* p) {
    if (static_cast<uint8_t*>(p) != unitsStart) {
      insert_node(p, 0);
    } else {
      // Marks the unit for the freeze method's check of removed contexts.
      asNode(p)->stamp = kEmptyNode;
      unitsStart += kUnitSize;
    }
  }

  void* move_units_up(void* oldPtr, unsigned nu) {
    unsigned indx = u2i(nu);
    if (static_cast<uint8_t*>(oldPtr) > unitsStart + 16 * 1024 || ref(oldPtr) > freeList[indx])
      return oldPtr;
    void* p = remove_node(indx);
    copy_units(p, oldPtr, nu);
    if (static_cast<uint8_t*>(oldPtr) != unitsStart)
      insert_node(oldPtr, indx);
    else
      unitsStart += u2b(i2u(indx));
    return p;
  }

  void expand_text_area() {
    uint32_t count[kNumIndexes] = {};
    if (loUnit != hiUnit)
      asNode(loUnit)->stamp = 0;
    {
      node* n = asNode(unitsStart);
      for (; n->stamp == kEmptyNode; n += n->nu) {
        n->stamp = 0;
        count[u2i(n->nu)]++;
      }
      unitsStart = reinterpret_cast<uint8_t*>(n);
    }
    for (unsigned i = 0; i < kNumIndexes; i++) {
      uint32_t* next = &freeList[i];
      while (count[i] != 0) {
        node* n = nodeAt(*next);
        while (n->stamp == 0) {
          *next = n->next;
          n = nodeAt(*next);
          stamps[i]--;
          if (--count[i] == 0)
            break;
        }
        next = &n->next;
      }
    }
  }

  uint32_t used_memory() const {
    uint32_t v = 0;
    for (unsigned i = 0; i < kNumIndexes; i++)
      v += stamps[i] * i2u(i);
    return size - uint32_t(hiUnit - loUnit) - uint32_t(unitsStart - text) - u2b(v);
  }

  void reset_text(uint32_t offs) { text = base + alignOffset + offs; }

  // ---- model ------------------------------------------------------------------------------------
  void restart_model() {
    std::memset(freeList, 0, sizeof freeList);
    std::memset(stamps, 0, sizeof stamps);
    reset_text(0);
    hiUnit = text + size;
    loUnit = unitsStart = hiUnit - size / 8 / kUnitSize * 7 * kUnitSize;
    glueCount = 0;

    orderFall = maxOrder;
    runLength = initRL = -int32_t((maxOrder < 12) ? maxOrder : 12) - 1;
    prevSuccess = 0;

    hiUnit -= kUnitSize;
    minContext = maxContext = reinterpret_cast<context*>(hiUnit);
    minContext->suffix = 0;
    minContext->num_stats = 255;
    minContext->flags = 0;
    minContext->summ_freq = 256 + 1;
    foundState = reinterpret_cast<state*>(loUnit);
    loUnit += u2b(256 / 2);
    minContext->stats = ref(foundState);
    for (unsigned i = 0; i < 256; i++) {
      state* s = &foundState[i];
      s->symbol = uint8_t(i);
      s->freq = 1;
      s->set_successor(0);
    }
    for (unsigned i = 0, m = 0; m < 25; m++) {
      while (ns2Indx[i] == m)
        i++;
      for (unsigned k = 0; k < 8; k++) {
        uint16_t val = uint16_t(kBinScale - kInitBinEsc[k] / (i + 1));
        for (unsigned r = 0; r < 64; r += 8)
          binSumm[m][k + r] = val;
      }
    }
    for (unsigned i = 0, m = 0; m < 24; m++) {
      while (ns2Indx[i + 3] == m + 3)
        i++;
      for (unsigned k = 0; k < 32; k++) {
        see& s = seeTable[m][k];
        s.shift = kPeriodBits - 4;
        s.summ = uint16_t((2 * i + 5) << s.shift);
        s.count = 7;
      }
    }
  }

  void refresh(context* c, unsigned oldNU, unsigned scale) {
    unsigned i = c->num_stats;
    state* s = static_cast<state*>(shrink_units(stats(c), oldNU, (i + 2) >> 1));
    c->stats = ref(s);
    unsigned flags = (c->flags & (0x10 + 0x04 * scale)) + 0x08 * (s->symbol >= 0x40);
    unsigned escFreq = c->summ_freq - s->freq;
    unsigned sumFreq = (s->freq = uint8_t((s->freq + scale) >> scale));
    do {
      escFreq -= (++s)->freq;
      sumFreq += (s->freq = uint8_t((s->freq + scale) >> scale));
      flags |= 0x08 * (s->symbol >= 0x40);
    } while (--i);
    c->summ_freq = uint16_t(sumFreq + ((escFreq + scale) >> scale));
    c->flags = uint8_t(flags);
  }

  static void swap_states(state* a, state* b) {
    state t = *a;
    *a = *b;
    *b = t;
  }

  uint32_t cut_off(context* c, unsigned order) {
    if (!c->num_stats) {
      state* s = c->one_state();
      if (ptr(s->successor()) >= unitsStart) {
        if (order < maxOrder)
          s->set_successor(cut_off(ctx(s->successor()), order + 1));
        else
          s->set_successor(0);
        if (s->successor() || order <= 9)
          return ref(c);
      }
      special_free_unit(c);
      return 0;
    }
    unsigned tmp = (unsigned(c->num_stats) + 2) >> 1;
    c->stats = ref(move_units_up(stats(c), tmp));
    int i = c->num_stats;
    for (state* s = stats(c) + i; s >= stats(c); s--) {
      if (ptr(s->successor()) < unitsStart) {
        state* s2 = stats(c) + (i--);
        s->set_successor(0);
        swap_states(s, s2);
      } else if (order < maxOrder) {
        s->set_successor(cut_off(ctx(s->successor()), order + 1));
      } else {
        s->set_successor(0);
      }
    }
    if (i != c->num_stats && order) {
      c->num_stats = uint8_t(i);
      state* s = stats(c);
      if (i < 0) {
        free_units(s, tmp);
        special_free_unit(c);
        return 0;
      }
      if (i == 0) {
        c->flags = uint8_t((c->flags & 0x10) + 0x08 * (s->symbol >= 0x40));
        *c->one_state() = *s;
        free_units(s, tmp);
        c->one_state()->freq = uint8_t((unsigned(c->one_state()->freq) + 11) >> 3);
      } else {
        refresh(c, tmp, c->summ_freq > 16 * i);
      }
    }
    return ref(c);
  }

  uint32_t remove_bin_contexts(context* c, unsigned order) {
    if (!c->num_stats) {
      state* s = c->one_state();
      if (ptr(s->successor()) >= unitsStart && order < maxOrder)
        s->set_successor(remove_bin_contexts(ctx(s->successor()), order + 1));
      else
        s->set_successor(0);
      // The suffix may be gone already (several successors can share it): its flags then read
      // 0xFF, the stamp of a freed unit.
      if (!s->successor() && (!suffix(c)->num_stats || suffix(c)->flags == 0xFF)) {
        free_units(c, 1);
        return 0;
      }
      return ref(c);
    }
    for (state* s = stats(c) + c->num_stats; s >= stats(c); s--) {
      if (ptr(s->successor()) >= unitsStart && order < maxOrder)
        s->set_successor(remove_bin_contexts(ctx(s->successor()), order + 1));
      else
        s->set_successor(0);
    }
    return ref(c);
  }

  void restore_model(context* c1, context* fSuccessor) {
    context* c;
    reset_text(0);
    for (c = maxContext; c != c1; c = suffix(c)) {
      if (--(c->num_stats) == 0) {
        state* s = stats(c);
        c->flags = uint8_t((c->flags & 0x10) + 0x08 * (s->symbol >= 0x40));
        *c->one_state() = *s;
        special_free_unit(s);
        c->one_state()->freq = uint8_t((unsigned(c->one_state()->freq) + 11) >> 3);
      } else {
        refresh(c, (c->num_stats + 3) >> 1, 0);
      }
    }
    for (; c != minContext; c = suffix(c)) {
      if (!c->num_stats)
        c->one_state()->freq = uint8_t(c->one_state()->freq - (c->one_state()->freq >> 1));
      else if ((c->summ_freq += 4) > 128 + 4 * c->num_stats)
        refresh(c, (c->num_stats + 2) >> 1, 1);
    }
    if (restoreMethod > kFreeze) {
      maxContext = fSuccessor;
      glueCount += !(stamps[1] & 1);
    } else if (restoreMethod == kFreeze) {
      while (maxContext->suffix)
        maxContext = suffix(maxContext);
      remove_bin_contexts(maxContext, 0);
      restoreMethod++;
      glueCount = 0;
      orderFall = maxOrder;
    } else if (restoreMethod == kRestart || used_memory() < (size >> 1)) {
      restart_model();
    } else {
      while (maxContext->suffix)
        maxContext = suffix(maxContext);
      do {
        cut_off(maxContext, 0);
        expand_text_area();
      } while (used_memory() > 3 * (size >> 2));
      glueCount = 0;
      orderFall = maxOrder;
    }
  }

  context* create_successors(bool skip, state* s1, context* c) {
    uint32_t upBranch = foundState->successor();
    state* ps[kMaxOrder + 1];
    unsigned numPs = 0;
    if (!skip)
      ps[numPs++] = foundState;
    while (c->suffix) {
      state* s;
      c = suffix(c);
      if (s1) {
        s = s1;
        s1 = nullptr;
      } else if (c->num_stats != 0) {
        for (s = stats(c); s->symbol != foundState->symbol; s++) {
        }
        if (s->freq < kMaxFreq - 9) {
          s->freq++;
          c->summ_freq++;
        }
      } else {
        s = c->one_state();
        s->freq = uint8_t(s->freq + ((!suffix(c)->num_stats) & (s->freq < 24)));
      }
      uint32_t successor = s->successor();
      if (successor != upBranch) {
        c = ctx(successor);
        if (numPs == 0)
          return c;
        break;
      }
      ps[numPs++] = s;
    }
    state upState;
    upState.symbol = *ptr(upBranch);
    upState.set_successor(upBranch + 1);
    uint8_t flags = uint8_t(0x10 * (foundState->symbol >= 0x40) + 0x08 * (upState.symbol >= 0x40));
    if (c->num_stats == 0) {
      upState.freq = c->one_state()->freq;
    } else {
      state* s;
      for (s = stats(c); s->symbol != upState.symbol; s++) {
      }
      uint32_t cf = s->freq - 1u;
      uint32_t s0 = c->summ_freq - c->num_stats - cf;
      upState.freq = uint8_t(1 + ((2 * cf <= s0) ? (5 * cf > s0) : ((cf + 2 * s0 - 3) / s0)));
    }
    do {
      context* c1;
      if (hiUnit != loUnit) {
        hiUnit -= kUnitSize;
        c1 = reinterpret_cast<context*>(hiUnit);
      } else if (freeList[0] != 0) {
        c1 = static_cast<context*>(remove_node(0));
      } else {
        c1 = static_cast<context*>(alloc_units_rare(0));
        if (!c1)
          return nullptr;
      }
      c1->num_stats = 0;
      c1->flags = flags;
      *c1->one_state() = upState;
      c1->suffix = ref(c);
      ps[--numPs]->set_successor(ref(c1));
      c = c1;
    } while (numPs != 0);
    return c;
  }

  context* reduce_order(state* s1, context* c) {
    state* s = nullptr;
    context* c1 = c;
    uint32_t upBranch = ref(text);
    state* ps[kMaxOrder + 1];
    unsigned numPs = 0;
    ps[numPs++] = foundState;
    foundState->set_successor(upBranch);
    orderFall++;
    for (;;) {
      if (s1) {
        c = suffix(c);
        s = s1;
        s1 = nullptr;
      } else {
        if (!c->suffix) {
          if (restoreMethod > kFreeze) {
            do {
              ps[--numPs]->set_successor(ref(c));
            } while (numPs);
            reset_text(1);
            orderFall = 1;
          }
          return c;
        }
        c = suffix(c);
        if (c->num_stats) {
          if ((s = stats(c))->symbol != foundState->symbol)
            do {
              s++;
            } while (s->symbol != foundState->symbol);
          if (s->freq < kMaxFreq - 9) {
            s->freq += 2;
            c->summ_freq += 2;
          }
        } else {
          s = c->one_state();
          s->freq = uint8_t(s->freq + (s->freq < 32));
        }
      }
      if (s->successor())
        break;
      // Only the freeze method reads ps; it cannot overflow, since a path has maxOrder states.
      if (numPs <= kMaxOrder)
        ps[numPs++] = s;
      s->set_successor(upBranch);
      orderFall++;
    }
    if (restoreMethod > kFreeze) {
      c = ctx(s->successor());
      do {
        ps[--numPs]->set_successor(ref(c));
      } while (numPs);
      reset_text(1);
      orderFall = 1;
      return c;
    }
    if (s->successor() <= upBranch) {
      state* s2 = foundState;
      foundState = s;
      context* successor = create_successors(false, nullptr, c);
      s->set_successor(successor ? ref(successor) : 0);
      foundState = s2;
    }
    if (orderFall == 1 && c1 == maxContext) {
      foundState->set_successor(s->successor());
      text--;
    }
    if (s->successor() == 0)
      return nullptr;
    return ctx(s->successor());
  }

  void update_model() {
    uint32_t fSuccessor = foundState->successor();
    unsigned fFreq = foundState->freq;
    uint8_t fSymbol = foundState->symbol;
    state* s = nullptr;

    if (foundState->freq < kMaxFreq / 4 && minContext->suffix != 0) {
      context* c = suffix(minContext);
      if (c->num_stats == 0) {
        s = c->one_state();
        if (s->freq < 32)
          s->freq++;
      } else {
        s = stats(c);
        if (s->symbol != foundState->symbol) {
          do {
            s++;
          } while (s->symbol != foundState->symbol);
          if (s[0].freq >= s[-1].freq) {
            swap_states(&s[0], &s[-1]);
            s--;
          }
        }
        if (s->freq < kMaxFreq - 9) {
          s->freq += 2;
          c->summ_freq += 2;
        }
      }
    }

    context* c = maxContext;
    if (orderFall == 0 && fSuccessor) {
      context* cs = create_successors(true, s, minContext);
      if (!cs) {
        foundState->set_successor(0);
        restore_model(c, ctx(fSuccessor));
      } else {
        foundState->set_successor(ref(cs));
        maxContext = cs;
      }
      return;
    }

    *text++ = foundState->symbol;
    uint32_t successor = ref(text);
    if (text >= unitsStart) {
      restore_model(c, ctx(fSuccessor));
      return;
    }

    if (!fSuccessor) {
      context* cs = reduce_order(s, minContext);
      if (!cs) {
        restore_model(c, nullptr);
        return;
      }
      fSuccessor = ref(cs);
    } else if (ptr(fSuccessor) < unitsStart) {
      context* cs = create_successors(false, s, minContext);
      if (!cs) {
        restore_model(c, nullptr);
        return;
      }
      fSuccessor = ref(cs);
    }

    if (--orderFall == 0) {
      successor = fSuccessor;
      text -= (maxContext != minContext);
    } else if (restoreMethod > kFreeze) {
      successor = fSuccessor;
      reset_text(0);
      orderFall = 0;
    }

    unsigned ns = minContext->num_stats;
    unsigned s0 = minContext->summ_freq - ns - fFreq;
    uint8_t flag = uint8_t(0x08 * (fSymbol >= 0x40));

    for (; c != minContext; c = suffix(c)) {
      unsigned ns1 = c->num_stats;
      if (ns1 != 0) {
        if ((ns1 & 1) != 0) {
          // The statistics grow by one unit.
          unsigned oldNU = (ns1 + 1) >> 1;
          unsigned i = u2i(oldNU);
          if (i != u2i(oldNU + 1)) {
            void* p = alloc_units(i + 1);
            if (!p) {
              restore_model(c, ctx(fSuccessor));
              return;
            }
            void* oldPtr = stats(c);
            copy_units(p, oldPtr, oldNU);
            insert_node(oldPtr, i);
            c->stats = ref(p);
          }
        }
        c->summ_freq = uint16_t(c->summ_freq + (3 * ns1 + 1 < ns));
      } else {
        state* s2 = static_cast<state*>(alloc_units(0));
        if (!s2) {
          restore_model(c, ctx(fSuccessor));
          return;
        }
        *s2 = *c->one_state();
        c->stats = ref(s2);
        if (s2->freq < kMaxFreq / 4 - 1)
          s2->freq <<= 1;
        else
          s2->freq = kMaxFreq - 4;
        c->summ_freq = uint16_t(s2->freq + initEsc + (ns > 2));
      }
      uint32_t cf = 2 * fFreq * (c->summ_freq + 6u);
      uint32_t sf = uint32_t(s0) + c->summ_freq;
      if (cf < 6 * sf) {
        cf = 1 + (cf > sf) + (cf >= 4 * sf);
        c->summ_freq += 4;
      } else {
        cf = 4 + (cf > 9 * sf) + (cf > 12 * sf) + (cf > 15 * sf);
        c->summ_freq = uint16_t(c->summ_freq + cf);
      }
      state* s2 = stats(c) + ns1 + 1;
      s2->set_successor(successor);
      s2->symbol = fSymbol;
      s2->freq = uint8_t(cf);
      c->flags |= flag;
      c->num_stats = uint8_t(ns1 + 1);
    }
    maxContext = minContext = ctx(fSuccessor);
  }

  void rescale() {
    state* st = stats(minContext);
    state* s = foundState;
    {
      state tmp = *s;
      for (; s != st; s--)
        s[0] = s[-1];
      *s = tmp;
    }
    unsigned escFreq = minContext->summ_freq - s->freq;
    s->freq += 4;
    unsigned adder = (orderFall != 0 || restoreMethod > kFreeze);
    s->freq = uint8_t((s->freq + adder) >> 1);
    unsigned sumFreq = s->freq;
    unsigned i = minContext->num_stats;
    do {
      escFreq -= (++s)->freq;
      s->freq = uint8_t((s->freq + adder) >> 1);
      sumFreq += s->freq;
      if (s[0].freq > s[-1].freq) {
        state* s1 = s;
        state tmp = *s1;
        do
          s1[0] = s1[-1];
        while (--s1 != st && tmp.freq > s1[-1].freq);
        *s1 = tmp;
      }
    } while (--i);
    if (s->freq == 0) {
      unsigned numStats = minContext->num_stats;
      do {
        i++;
      } while ((--s)->freq == 0);
      escFreq += i;
      minContext->num_stats = uint8_t(minContext->num_stats - i);
      if (minContext->num_stats == 0) {
        state tmp = *st;
        tmp.freq = uint8_t((2 * tmp.freq + escFreq - 1) / escFreq);
        if (tmp.freq > kMaxFreq / 3)
          tmp.freq = kMaxFreq / 3;
        insert_node(st, u2i((numStats + 2) >> 1));
        minContext->flags = uint8_t((minContext->flags & 0x10) + 0x08 * (tmp.symbol >= 0x40));
        *(foundState = minContext->one_state()) = tmp;
        return;
      }
      unsigned n0 = (numStats + 2) >> 1;
      unsigned n1 = (minContext->num_stats + 2) >> 1;
      if (n0 != n1)
        minContext->stats = ref(shrink_units(st, n0, n1));
      minContext->flags &= ~0x08;
      s = stats(minContext);
      minContext->flags |= 0x08 * (s->symbol >= 0x40);
      i = minContext->num_stats;
      do {
        minContext->flags |= 0x08 * ((++s)->symbol >= 0x40);
      } while (--i);
    }
    minContext->summ_freq = uint16_t(sumFreq + escFreq - (escFreq >> 1));
    minContext->flags |= 0x4;
    foundState = stats(minContext);
  }

  see* make_esc_freq(unsigned numMasked1, uint32_t* escFreq) {
    see* s;
    if (minContext->num_stats != 0xFF) {
      s = seeTable[unsigned(ns2Indx[unsigned(minContext->num_stats) + 2]) - 3] +
          (minContext->summ_freq > 11 * (unsigned(minContext->num_stats) + 1)) +
          2 * unsigned(2 * unsigned(minContext->num_stats) <
                       (unsigned(suffix(minContext)->num_stats) + numMasked1)) +
          minContext->flags;
      unsigned r = (s->summ >> s->shift);
      s->summ = uint16_t(s->summ - r);
      *escFreq = r + (r == 0);
    } else {
      s = &dummySee;
      *escFreq = 1;
    }
    return s;
  }

  void next_context() {
    context* c = ctx(foundState->successor());
    if (orderFall == 0 && reinterpret_cast<uint8_t*>(c) >= unitsStart) {
      minContext = maxContext = c;
    } else {
      update_model();
      minContext = maxContext;
    }
  }

  void update1() {
    state* s = foundState;
    s->freq += 4;
    minContext->summ_freq += 4;
    if (s[0].freq > s[-1].freq) {
      swap_states(&s[0], &s[-1]);
      foundState = --s;
      if (s->freq > kMaxFreq)
        rescale();
    }
    next_context();
  }

  void update1_0() {
    prevSuccess = (2 * foundState->freq >= minContext->summ_freq);
    runLength += prevSuccess;
    minContext->summ_freq += 4;
    if ((foundState->freq += 4) > kMaxFreq)
      rescale();
    next_context();
  }

  void update_bin() {
    foundState->freq = uint8_t(foundState->freq + (foundState->freq < 196));
    prevSuccess = 1;
    runLength++;
    next_context();
  }

  void update2() {
    minContext->summ_freq += 4;
    if ((foundState->freq += 4) > kMaxFreq)
      rescale();
    runLength = initRL;
    update_model();
    minContext = maxContext;
  }

  uint16_t* bin_summ() {
    return &binSumm[ns2Indx[minContext->one_state()->freq - 1]]
                   [ns2BSIndx[suffix(minContext)->num_stats] + prevSuccess + minContext->flags +
                    ((runLength >> 26) & 0x20)];
  }
};

// ============================================================================================
// model
// ============================================================================================

model::model() : fImpl(std::make_unique<impl>()) {}
model::~model() = default;

void model::allocate(uint32_t size) {
  impl& p = *fImpl;
  if (!p.memory || p.size != size) {
    release();
    p.alignOffset = 4 - (size & 3);
    p.memory.reset(new uint8_t[size_t(p.alignOffset) + size]());
    p.base = p.memory.get();
    p.size = size;
  }
}

void model::release() {
  fImpl->memory.reset();
  fImpl->base = nullptr;
  fImpl->size = 0;
}

void model::init(unsigned maxOrder, unsigned restoreMethod) {
  impl& p = *fImpl;
  p.maxOrder = maxOrder;
  p.restoreMethod = restoreMethod;
  p.restart_model();
  p.dummySee.shift = kPeriodBits;
  p.dummySee.summ = 0;
  p.dummySee.count = 64;
}

void model::encode_symbol(range::encoder& rc, int symbol) {
  impl& p = *fImpl;
  int8_t charMask[256];
  if (p.minContext->num_stats != 0) {
    state* s = p.stats(p.minContext);
    if (s->symbol == symbol) {
      rc.encode(0, s->freq, p.minContext->summ_freq);
      p.foundState = s;
      p.update1_0();
      return;
    }
    p.prevSuccess = 0;
    uint32_t sum = s->freq;
    unsigned i = p.minContext->num_stats;
    do {
      if ((++s)->symbol == symbol) {
        rc.encode(sum, s->freq, p.minContext->summ_freq);
        p.foundState = s;
        p.update1();
        return;
      }
      sum += s->freq;
    } while (--i);
    std::memset(charMask, -1, sizeof charMask);
    charMask[s->symbol] = 0;
    i = p.minContext->num_stats;
    do {
      charMask[(--s)->symbol] = 0;
    } while (--i);
    rc.encode(sum, p.minContext->summ_freq - sum, p.minContext->summ_freq);
  } else {
    uint16_t* prob = p.bin_summ();
    state* s = p.minContext->one_state();
    if (s->symbol == symbol) {
      rc.encode_bit_0(*prob);
      *prob = uint16_t(*prob + (1 << kIntBits) - get_mean(*prob));
      p.foundState = s;
      p.update_bin();
      return;
    }
    rc.encode_bit_1(*prob);
    *prob = uint16_t(*prob - get_mean(*prob));
    p.initEsc = kExpEscape[*prob >> 10];
    std::memset(charMask, -1, sizeof charMask);
    charMask[s->symbol] = 0;
    p.prevSuccess = 0;
  }
  for (;;) {
    unsigned numMasked = p.minContext->num_stats;
    do {
      p.orderFall++;
      if (!p.minContext->suffix)
        return;  // the end marker
      p.minContext = p.suffix(p.minContext);
    } while (p.minContext->num_stats == numMasked);
    uint32_t escFreq;
    see* sp = p.make_esc_freq(numMasked, &escFreq);
    state* s = p.stats(p.minContext);
    uint32_t sum = 0;
    unsigned i = p.minContext->num_stats + 1u;
    do {
      int cur = s->symbol;
      if (cur == symbol) {
        uint32_t low = sum;
        state* s1 = s;
        do {
          sum += (s->freq & uint32_t(int(charMask[s->symbol])));
          s++;
        } while (--i);
        rc.encode(low, s1->freq, sum + escFreq);
        sp->update();
        p.foundState = s1;
        p.update2();
        return;
      }
      sum += (s->freq & uint32_t(int(charMask[cur])));
      charMask[cur] = 0;
      s++;
    } while (--i);
    rc.encode(sum, escFreq, sum + escFreq);
    sp->summ = uint16_t(sp->summ + sum + escFreq);
  }
}

int model::decode_symbol(range::decoder& rc) {
  impl& p = *fImpl;
  int8_t charMask[256];
  if (p.minContext->num_stats != 0) {
    state* s = p.stats(p.minContext);
    uint32_t count = rc.threshold(p.minContext->summ_freq);
    uint32_t hiCnt = s->freq;
    if (count < hiCnt) {
      rc.decode(0, s->freq);
      p.foundState = s;
      uint8_t symbol = s->symbol;
      p.update1_0();
      return symbol;
    }
    p.prevSuccess = 0;
    unsigned i = p.minContext->num_stats;
    do {
      if ((hiCnt += (++s)->freq) > count) {
        rc.decode(hiCnt - s->freq, s->freq);
        p.foundState = s;
        uint8_t symbol = s->symbol;
        p.update1();
        return symbol;
      }
    } while (--i);
    if (count >= p.minContext->summ_freq)
      return -2;
    rc.decode(hiCnt, p.minContext->summ_freq - hiCnt);
    std::memset(charMask, -1, sizeof charMask);
    charMask[s->symbol] = 0;
    i = p.minContext->num_stats;
    do {
      charMask[(--s)->symbol] = 0;
    } while (--i);
  } else {
    uint16_t* prob = p.bin_summ();
    if (rc.bit_threshold() < *prob) {
      rc.decode(0, *prob);
      *prob = uint16_t(*prob + (1 << kIntBits) - get_mean(*prob));
      uint8_t symbol = (p.foundState = p.minContext->one_state())->symbol;
      p.update_bin();
      return symbol;
    }
    rc.decode(*prob, kBinScale - *prob);
    *prob = uint16_t(*prob - get_mean(*prob));
    p.initEsc = kExpEscape[*prob >> 10];
    std::memset(charMask, -1, sizeof charMask);
    charMask[p.minContext->one_state()->symbol] = 0;
    p.prevSuccess = 0;
  }
  for (;;) {
    state* ps[256];
    unsigned numMasked = p.minContext->num_stats;
    do {
      p.orderFall++;
      if (!p.minContext->suffix)
        return -1;
      p.minContext = p.suffix(p.minContext);
    } while (p.minContext->num_stats == numMasked);
    uint32_t hiCnt = 0;
    state* s = p.stats(p.minContext);
    unsigned i = 0;
    unsigned num = p.minContext->num_stats - numMasked;
    do {
      int k = charMask[s->symbol];
      hiCnt += (s->freq & uint32_t(k));
      ps[i] = s++;
      i -= unsigned(k);
    } while (i != num);
    uint32_t freqSum;
    see* sp = p.make_esc_freq(numMasked, &freqSum);
    freqSum += hiCnt;
    uint32_t count = rc.threshold(freqSum);
    if (count < hiCnt) {
      state** pps = ps;
      for (hiCnt = 0; (hiCnt += (*pps)->freq) <= count; pps++) {
      }
      s = *pps;
      rc.decode(hiCnt - s->freq, s->freq);
      sp->update();
      p.foundState = s;
      uint8_t symbol = s->symbol;
      p.update2();
      return symbol;
    }
    if (count >= freqSum)
      return -2;
    rc.decode(hiCnt, freqSum - hiCnt);
    sp->summ = uint16_t(sp->summ + freqSum);
    do {
      charMask[ps[--i]->symbol] = 0;
    } while (i != 0);
  }
}

}  // namespace ppmdi
