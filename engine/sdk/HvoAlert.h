// HvoAlert - the alert object a host hands to the engine: the engine's alerts (messages and
// questions by string table and index, or by text) reach the host through it.
#pragma once

#include <cstdint>

#ifndef HVO_API
#define HVO_API __attribute__((visibility("default")))
#endif

class HVO_API HvoAlert {
 public:
  virtual ~HvoAlert();
  // Types and responses are 1, 2, or 0 for anything else.
  virtual int32_t Show(int32_t type, int32_t table, int32_t index, int64_t extra);
  virtual int32_t Show(int32_t type, int32_t number, const char* text);
  virtual int32_t SimpleYesNo(int32_t table, int32_t index);
  virtual int32_t SimpleOkCancel(int32_t table, int32_t index);
  virtual void SimpleOk(int32_t table, int32_t index);

  // Installs the host's alert object (not owned; it must outlive the engine's use) and returns
  // the previous one. Null keeps the current object.
  static HvoAlert* SetAlertObject(HvoAlert* alert);
};
