// CXML_Tree writer: UTF-8 with CR LF line ends and tab indentation. Loaded texts are written
// as they were read; texts, names and values made by code are escaped or checked so that
// every file written is well-formed.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/CPB_File.h"
#include "base/BFileReplacement.h"
#include "base/CXML_Tree.h"

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const char kBeginComment[] = "<!-- BEGIN This Section added by Quorrindale -->";
const char kEndComment[] = "<!-- END This Section added by Quorrindale -->";

bool line(CXPByteBuffer* b, const char* text) { return b->Append(text) && b->Append("\r\n", 2); }

bool tabs(CXPByteBuffer* b, int32_t depth) {
  for (int32_t i = 0; i < depth; ++i)
    if (!CXML_WriteTab(b)) return false;
  return true;
}

// Characters XML 1.0 does not allow anywhere (control characters other than tab and line ends)
// are left out of texts made by code.
bool allowed(unsigned char c) { return c >= 0x20 || c == '\t' || c == '\n' || c == '\r'; }

// Character data made by code.
bool append_escaped_text(CXPByteBuffer* b, const char* s) {
  for (; *s; ++s) {
    const unsigned char c = static_cast<unsigned char>(*s);
    bool ok;
    switch (c) {
      case '&':
        ok = b->Append("&amp;");
        break;
      case '<':
        ok = b->Append("&lt;");
        break;
      case '>':
        ok = b->Append("&gt;");
        break;
      default:
        ok = allowed(c) ? b->Append(s, 1) : true;
    }
    if (!ok) return false;
  }
  return true;
}

// An attribute value as stored: '&' already stands only in entities, so it stays.
bool append_escaped_value(CXPByteBuffer* b, const char* s) {
  for (; *s; ++s) {
    const unsigned char c = static_cast<unsigned char>(*s);
    bool ok;
    switch (c) {
      case '<':
        ok = b->Append("&lt;");
        break;
      case '>':
        ok = b->Append("&gt;");
        break;
      case '"':
        ok = b->Append("&quot;");
        break;
      case '\'':
        ok = b->Append("&apos;");
        break;
      // A reader folds literal tabs and line ends in a value into blanks; references keep them.
      case '\t':
        ok = b->Append("&#9;");
        break;
      case '\n':
        ok = b->Append("&#10;");
        break;
      case '\r':
        ok = b->Append("&#13;");
        break;
      default:
        ok = allowed(c) ? b->Append(s, 1) : true;
    }
    if (!ok) return false;
  }
  return true;
}

// A name the XML grammar accepts (checked loosely: no markup, quote or blank characters).
bool valid_name(const char* s) {
  if (!s || !*s) return false;
  const unsigned char first = static_cast<unsigned char>(*s);
  if ((first >= '0' && first <= '9') || first == '-' || first == '.') return false;
  for (; *s; ++s) {
    const unsigned char c = static_cast<unsigned char>(*s);
    if (c <= 0x20 || std::strchr("<>&\"'/=!?;,()[]{}`^|\\@#$%*+~", c)) return false;
  }
  return true;
}

bool starts_with(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

bool ends_with(const char* s, size_t n, const char* suffix) {
  const size_t k = std::strlen(suffix);
  return n >= k && std::memcmp(s + n - k, suffix, k) == 0;
}

// A text made by code that begins with "<?" or "<!" is markup: a comment, a processing
// instruction (the XML declaration among them) or a CDATA section. It is written as it is when
// it has the shape of one, else the write fails.
bool is_markup_text(const char* t) {
  return t[0] == '<' && (t[1] == '?' || t[1] == '!');
}

bool markup_shape_ok(const char* t) {
  const size_t n = std::strlen(t);
  for (size_t i = 0; i < n; ++i)
    if (!allowed(static_cast<unsigned char>(t[i]))) return false;
  if (starts_with(t, "<!--")) {
    // No "--" inside, and the body does not end in '-'.
    if (n < 7 || !ends_with(t, n, "-->")) return false;
    const std::string body(t + 4, n - 7);
    return body.find("--") == std::string::npos && (body.empty() || body.back() != '-');
  }
  if (starts_with(t, "<![CDATA[")) {
    if (n < 12 || !ends_with(t, n, "]]>")) return false;
    return std::string(t + 9, n - 12).find("]]>") == std::string::npos;
  }
  if (starts_with(t, "<?")) {
    if (n < 4 || !ends_with(t, n, "?>")) return false;
    const std::string body(t + 2, n - 4);
    if (body.find("?>") != std::string::npos) return false;
    const size_t nameEnd = body.find_first_of(" \t\r\n");
    const std::string target = body.substr(0, nameEnd);
    if (!valid_name(target.c_str())) return false;
    std::string lower = target;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "xml") return starts_with(t, "<?xml ") && body.find("version=") != std::string::npos;
    return lower.compare(0, 3, "xml") != 0 || lower.size() > 3;
  }
  return false;  // a document type or any other declaration is not made by code
}

bool is_blank_text(const CXML_TreeNode* n) {
  if (n->GetType() != kCXML_Text) return false;
  for (const char* p = n->GetText(); *p; ++p)
    if (!CXPIsSpace(*p)) return false;
  return true;
}

bool is_declaration(const CXML_TreeNode* n) {
  const char* t = n->GetText();
  return n->GetType() == kCXML_Text && std::strncmp(t, "<?xml", 5) == 0 && CXPIsSpace(t[5]);
}

}  // namespace

// ==== Pieces ====

bool CXML_WriteDeclaration(CXPByteBuffer* b) { return b && line(b, kDeclaration); }
bool CXML_WriteBeginComment(CXPByteBuffer* b) { return b && line(b, kBeginComment); }
bool CXML_WriteEndComment(CXPByteBuffer* b) { return b && line(b, kEndComment); }
bool CXML_WriteNewline(CXPByteBuffer* b) { return b && b->Append("\r\n", 2); }
bool CXML_WriteTab(CXPByteBuffer* b) { return b && b->Append("\t", 1); }

bool CXML_WriteEndTag(CXML_TreeNode* node, int32_t depth, CXPByteBuffer* b) {
  if (node->GetType() != kCXML_Element) return true;
  if (node->GetIndent() && !tabs(b, depth)) return false;
  if (!b->Append("</") || !b->Append(node->GetText()) || !b->Append(">")) return false;
  return !node->GetNewline() || CXML_WriteNewline(b);
}

bool CXML_WriteNode(CXML_TreeNode* node, int32_t depth, bool attributesAsElements,
                    CXPByteBuffer* b) {
  const int32_t type = node->GetType();
  if (type == kCXML_Document) return true;  // a document node stands only for its children
  if (node->GetIndent() && !tabs(b, depth)) return false;
  const bool markup = type == kCXML_Element || type == kCXML_EndTag;
  if (markup && !valid_name(node->GetText())) return false;
  if (type == kCXML_EndTag && !b->Append("</")) return false;
  if (type == kCXML_Element && !b->Append("<")) return false;
  if (type == kCXML_Text && !node->IsLoaded() && is_markup_text(node->GetText())) {
    if (!markup_shape_ok(node->GetText()) || !b->Append(node->GetText())) return false;
  } else if (type == kCXML_Text && !node->IsLoaded()) {
    if (!append_escaped_text(b, node->GetText())) return false;
  } else if (!b->Append(node->GetText())) {
    return false;
  }
  const bool hasChildren = node->GetFirstChild() != nullptr;
  const int32_t count = node->GetAttributeCount();
  for (int32_t i = 0; i < count; ++i)
    if (type == kCXML_Element && !valid_name(node->GetAttributeName(i).CStr())) return false;
  if (type == kCXML_Element && attributesAsElements && count > 0) {
    if (!b->Append(">")) return false;
    for (int32_t i = 0; i < count; ++i) {
      const char* name = node->GetAttributeName(i).CStr();
      if (!b->Append("<") || !b->Append(name) || !b->Append(">") ||
          !append_escaped_value(b, node->GetAttributeValue(i).CStr()) || !b->Append("</") ||
          !b->Append(name) || !b->Append(">"))
        return false;
    }
    if (!hasChildren) return b->Append("</") && b->Append(node->GetText()) && b->Append(">");
  } else if (type == kCXML_Element) {
    for (int32_t i = 0; i < count; ++i) {
      if (!b->Append(" ") || !b->Append(node->GetAttributeName(i).CStr()) || !b->Append("=\"") ||
          !append_escaped_value(b, node->GetAttributeValue(i).CStr()) || !b->Append("\" "))
        return false;
    }
    if (!b->Append(hasChildren ? ">" : "/>")) return false;
  }
  if (type == kCXML_EndTag && !b->Append(">")) return false;
  return !node->GetNewline() || CXML_WriteNewline(b);
}

// The next node to write after node, closing the elements it leaves; null at the end (or on a
// failure, which *failed tells).
CXML_TreeNode* CXML_NextForWrite(CXML_TreeNode* node, CXML_TreeNode* stop, bool pretty,
                                 int32_t* depth, bool* failed, CXPByteBuffer* b) {
  *failed = false;
  if (node->GetFirstChild()) {
    ++*depth;
    return node->GetFirstChild();
  }
  if (node->GetNextSibling()) return node->GetNextSibling();
  for (CXML_TreeNode* a = node->GetParent(); a && a != stop; a = a->GetParent()) {
    --*depth;
    const bool element = a->GetType() == kCXML_Element;
    if ((element && pretty && !a->GetIndent() && !tabs(b, *depth)) ||
        !CXML_WriteEndTag(a, *depth, b) ||
        (element && pretty && !a->GetNewline() && !CXML_WriteNewline(b))) {
      *failed = true;
      return nullptr;
    }
    if (CXML_TreeNode* next = a->GetNextSibling()) {
      if (!a->IsLoaded() && next->IsLoaded() && !CXML_WriteEndComment(b)) {
        *failed = true;
        return nullptr;
      }
      return next;
    }
    if (!a->IsLoaded() && a->GetParent() && a->GetParent()->IsLoaded() &&
        !CXML_WriteEndComment(b)) {
      *failed = true;
      return nullptr;
    }
  }
  return nullptr;
}

namespace {

bool write_outline(CXML_TreeNode* node, CXPByteBuffer* b, bool skipBlanks) {
  if (!node || !CXML_WriteNodeFlat(node, b) || !CXML_WriteNewline(b)) return false;
  int32_t depth = 0;
  for (CXML_TreeNode* n = node->GetNextInDocument(node, &depth); n;
       n = n->GetNextInDocument(node, &depth)) {
    if (skipBlanks && is_blank_text(n)) continue;
    if (!tabs(b, depth - 1) || !CXML_WriteNodeFlat(n, b) || !CXML_WriteNewline(b)) return false;
  }
  return true;
}

// The top level of a file (the children of the node written, those of document nodes
// included): exactly one element, with only white space, comments, processing instructions and
// the declaration around it.
bool document_shape_ok(const CXML_TreeNode* node) {
  int32_t elements = 0;
  std::vector<const CXML_TreeNode*> chains{node->GetFirstChild()};
  while (!chains.empty()) {
    const CXML_TreeNode* n = chains.back();
    chains.pop_back();
    for (; n; n = n->GetNextSibling()) {
      switch (n->GetType()) {
        case kCXML_Document:
          chains.push_back(n->GetFirstChild());
          break;
        case kCXML_Element:
          if (++elements > 1) return false;
          break;
        case kCXML_Text: {
          const char* t = n->GetText();
          if (!is_blank_text(n) && !starts_with(t, "<?") && !starts_with(t, "<!--")) return false;
          break;
        }
        default:
          return false;
      }
    }
  }
  return elements == 1;
}

bool write_mode(CXML_TreeNode* node, int32_t mode, CXPByteBuffer* b, bool forBuffer) {
  // A file must be one document; a buffer may hold a fragment.
  if (!forBuffer && mode != 1 && mode != 2 && !document_shape_ok(node)) return false;
  switch (mode) {
    case 1:
      return CXML_WriteOutline(node, b);
    case 2:
      return CXML_WriteOutlineNoBlanks(node, b);
    case 3:
      return CXML_WriteChildren(node, b, true, false, false);
    case 4:
      return forBuffer ? CXML_WriteChildren(node, b, false, true, false)
                       : CXML_WriteChildren(node, b, true, true, false);
    case 5:
      return CXML_WriteChildren(node, b, false, true, true);
    default:
      return CXML_WriteChildren(node, b, false, false, false);
  }
}

bool valid_utf8(const char* s, size_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  const auto* end = p + n;
  while (p < end) {
    const unsigned c = *p;
    const int extra = c < 0x80                ? 0
                      : c >= 0xC2 && c < 0xE0 ? 1
                      : c >= 0xE0 && c < 0xF0 ? 2
                      : c >= 0xF0 && c < 0xF5 ? 3
                                              : -1;
    if (extra < 0 || end - p <= extra) return false;
    for (int i = 1; i <= extra; ++i)
      if ((p[i] & 0xC0) != 0x80) return false;
    if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F) || (c == 0xF0 && p[1] < 0x90) ||
        (c == 0xF4 && p[1] > 0x8F))
      return false;
    p += extra + 1;
  }
  return true;
}

}  // namespace

// ==== CXPByteBuffer ====

CXPByteBuffer::~CXPByteBuffer() { Reset(); }

void CXPByteBuffer::Reset() {
  if (fCapacity > 0) std::free(fData);
  fData = nullptr;
  fLength = fCapacity = 0;
}

bool CXPByteBuffer::Append(const char* bytes, size_t count) {
  if (count == 0) return true;
  if (count > static_cast<size_t>(INT32_MAX - 1 - fLength)) return false;
  const int32_t needed = fLength + static_cast<int32_t>(count) + 1;
  if (needed > fCapacity) {
    const int64_t grown = std::max<int64_t>(2 * static_cast<int64_t>(fCapacity), needed);
    const int32_t capacity = static_cast<int32_t>(std::min<int64_t>(grown, INT32_MAX));
    char* data;
    if (fCapacity == 0 && fData) {  // borrowed: copy into our own block
      data = static_cast<char*>(std::malloc(static_cast<size_t>(capacity)));
      if (data) std::memcpy(data, fData, static_cast<size_t>(fLength));
    } else {
      data = static_cast<char*>(std::realloc(fData, static_cast<size_t>(capacity)));
    }
    if (!data) return false;
    fData = data;
    fCapacity = capacity;
  }
  std::memcpy(fData + fLength, bytes, count);
  fLength += static_cast<int32_t>(count);
  fData[fLength] = 0;
  return true;
}

bool CXPByteBuffer::Append(const char* text) { return Append(text, text ? std::strlen(text) : 0); }

// ==== Writers ====

bool CXML_WriteChildren(CXML_TreeNode* node, CXPByteBuffer* b, bool pretty, bool noDeclaration,
                        bool attributesAsElements) {
  if (!node || !b || !node->GetFirstChild()) return false;
  // The first node written may be a document node's loaded declaration.
  const CXML_TreeNode* first = node->GetFirstChild();
  while (first->GetType() == kCXML_Document && first->GetFirstChild())
    first = first->GetFirstChild();
  const bool declared = is_declaration(first);
  if (!noDeclaration && !declared && !CXML_WriteDeclaration(b)) return false;
  int32_t depth = 0;
  for (CXML_TreeNode* n = node->GetFirstChild(); n;) {
    // A declaration is only allowed at the very start: any further one (a second document
    // under the same root) is left out.
    const bool misplacedDeclaration = is_declaration(n) && (n != first || !declared);
    const bool skip =
        (pretty && is_blank_text(n)) || n->GetType() == kCXML_Document || misplacedDeclaration;
    if (!skip) {
      CXML_TreeNode* prev = n->GetPrevSibling();
      CXML_TreeNode* next = n->GetNextSibling();
      if (!n->IsLoaded() && prev && prev->IsLoaded() && !CXML_WriteBeginComment(b)) return false;
      if (pretty && !n->GetIndent() && !tabs(b, depth)) return false;
      if (!CXML_WriteNode(n, depth, attributesAsElements, b)) return false;
      if (pretty && !n->GetNewline() && !CXML_WriteNewline(b)) return false;
      if (n->GetType() == kCXML_Element && !n->GetFirstChild()) {
        const CXML_TreeNode* after = next ? next : n->GetParent();
        if (!n->IsLoaded() && after && after->IsLoaded() && !CXML_WriteEndComment(b)) return false;
        if (pretty && !n->GetNewline() && !CXML_WriteNewline(b)) return false;
      } else if (n->GetType() != kCXML_Element) {
        if (!n->IsLoaded() && next && next->IsLoaded() && !CXML_WriteEndComment(b)) return false;
      }
    }
    bool failed = false;
    n = CXML_NextForWrite(n, node, pretty, &depth, &failed, b);
    if (failed) return false;
  }
  return true;
}

bool CXML_WriteNodeFlat(CXML_TreeNode* node, CXPByteBuffer* b) {
  if (!node || !b || !b->Append(node->GetText())) return false;
  if (node->GetType() == kCXML_Element)
    for (int32_t i = 0; i < node->GetAttributeCount(); ++i)
      if (!b->Append(" ") || !b->Append(node->GetAttributeName(i).CStr()) || !b->Append("=\"") ||
          !b->Append(node->GetAttributeValue(i).CStr()) || !b->Append("\" "))
        return false;
  return true;
}

bool CXML_WriteOutline(CXML_TreeNode* node, CXPByteBuffer* b) {
  return write_outline(node, b, false);
}

bool CXML_WriteOutlineNoBlanks(CXML_TreeNode* node, CXPByteBuffer* b) {
  return write_outline(node, b, true);
}

bool CXML_WriteToBuffer(CXML_TreeNode* node, int32_t mode, CXPByteBuffer* buffer) {
  return node && buffer && write_mode(node, mode, buffer, true);
}

bool CXML_Tree::WriteFile(const CPB_FileLocation* spec, IXML_TreeNode* treeNode, int32_t mode) {
  if (!spec || !spec->valid || !spec->path[0]) return false;
  return WriteFile(spec->path, treeNode, mode);
}

bool CXML_Tree::WriteFile(const char* path, IXML_TreeNode* treeNode, int32_t mode) {
  // A path is written as given: file specifications hold at most 259 characters, names on this
  // system may be longer.
  CXML_TreeNode* node = dynamic_cast<CXML_TreeNode*>(treeNode);
  if (!path || !*path || !node) return false;
  CXPByteBuffer output;
  if (!write_mode(node, mode, &output, false)) return false;
  const char* data = output.Data() ? output.Data() : "";
  const size_t length = static_cast<size_t>(output.Length());
  if (!valid_utf8(data, length)) return false;
  std::string native(path);
  for (char& ch : native)
    if (ch == '\\') ch = '/';
  BFileReplacement file;
  return file.Open(native.c_str()) && file.Write(data, length) && file.Commit();
}
