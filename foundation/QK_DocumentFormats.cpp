#include "foundation/QK_DocumentFormats.h"

#include <cstring>
#include <initializer_list>

const QK_DocumentFormat QK_DocumentFormatTable[] = {
    {1, "kivo", {1, 1, 0}, "*.kivo"},
    {2, "kivox", {1, 1, 0}, "*.kivox"},
    {3, "kivoproj", {0, 1, 0}, "*.kivoproj"},
    {4, "kivostyle", {1, 1, 0}, "*.kivostyle"},
    {5, "kivoexport", {0, 1, 0}, "*.kivoexport"},
    {6, "kivoaction", {0, 1, 0}, "*.kivoaction"},
    {7, "kivobrush", {1, 1, 0}, "*.kivobrush"},
    {10, "brelle", {1, 1, 0}, "*.brelle"},
    {11, "brellex", {1, 1, 0}, "*.brellex"},
    {12, "vuvevevovi", {0, 1, 0}, "*.vuvevevovi"},
    {20, "brle", {0, 0, 1}, "*.brle"},
    {21, "brle", {0, 0, 1}, "*.brle"},
    {22, "brle", {0, 0, 1}, "*.brle"},
    {23, "brle", {0, 0, 1}, "*.brle"},
    {13, "brellestyle", {1, 1, 0}, "*.brellestyle"},
    {14, "brelleexport", {0, 1, 0}, "*.brelleexport"},
    {1000, "json", {0, 1, 0}, "*.json"},
    {1001, "json", {0, 1, 0}, "*.json"},
    {1002, "json", {0, 1, 0}, "*.json"},
};

const int32_t QK_DocumentFormatCount =
    static_cast<int32_t>(sizeof QK_DocumentFormatTable / sizeof QK_DocumentFormatTable[0]);

bool QK_IsDocumentExtension(const char* extension) {
  if (!extension) return false;
  for (const char* own : {"kivo", "kivox", "kivoproj", "brelle", "brellex", "vuvevevovi", "brle"})
    if (std::strcmp(extension, own) == 0) return true;
  return false;
}
