#include "base/CXML_Tree.h"

#include <expat.h>
#include <iconv.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/CPB_File.h"

namespace {

const CXPString& empty_fallback() {
  static const CXPString kEmpty;
  return kEmpty;
}

const CXPString& error_fallback() {
  static CXPString kError;
  if (!kError.text)
    kError.AttachConst("ErrorStr");
  return kError;
}

bool all_space(const char* s, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!CXPIsSpace(s[i]))
      return false;
  return true;
}

}  // namespace

// ==== CXML_Attribute ====

bool CXML_Attribute::SetValue(const char* t) {
  value.Clear();
  rawValue.Clear();
  if (!t)
    return true;
  // One pass into a new buffer: a '&' that starts none of the five entities becomes "&amp;".
  static const char* const kEntities[] = {"&quot;", "&apos;", "&amp;", "&lt;", "&gt;"};
  std::string copy;
  bool escaped = false;
  const char* run = t;  // the start of the bytes not yet copied
  for (const char* p = std::strchr(t, '&'); p; p = std::strchr(p + 1, '&')) {
    bool known = false;
    for (const char* e : kEntities)
      if (std::strncmp(p, e, std::strlen(e)) == 0)
        known = true;
    if (known)
      continue;
    if (!escaped)
      copy.reserve(std::strlen(t) + 16);
    copy.append(run, static_cast<size_t>(p + 1 - run));
    copy += "amp;";
    run = p + 1;
    escaped = true;
  }
  if (!escaped)
    return value.AssignText(t);
  copy.append(run);
  if (!rawValue.AssignText(t))
    return false;
  return value.AssignText(copy.c_str(), static_cast<int32_t>(copy.size()));
}

// ==== CXML_TreeNode - links ====

CXML_TreeNode::CXML_TreeNode(CXML_TreeNode* parent) {
  fValid = parent ? InsertInto(parent) != nullptr : true;
}

namespace {
CXML_TreeNode* as_node(IXML_TreeNode* node) {
  return dynamic_cast<CXML_TreeNode*>(node);
}
}  // namespace

CXML_TreeNode::~CXML_TreeNode() {
  fValid = false;
  RemoveAttributes();
  Detach();
  // Leaves first, without recursion, so that no depth of nesting can exhaust the stack: each
  // node deleted has no children left and unlinks itself from its parent.
  CXML_TreeNode* n = this;
  while (fFirstChild) {
    while (n->fFirstChild)
      n = n->fFirstChild;
    CXML_TreeNode* parent = n->fParent;
    delete n;
    n = parent;
  }
  fText.Clear();
}

CXML_TreeNode* CXML_TreeNode::GetNextInDocument(const IXML_TreeNode* stop, int32_t* depth) const {
  if (fFirstChild) {
    if (depth)
      ++*depth;
    return fFirstChild;
  }
  if (this == stop)
    return nullptr;
  if (fNext)
    return fNext;
  for (const CXML_TreeNode* a = fParent; a && a != stop; a = a->fParent) {
    if (depth)
      --*depth;
    if (a->fNext)
      return a->fNext;
  }
  return nullptr;
}

CXML_TreeNode* CXML_TreeNode::GetPrevInDocument() const {
  if (!fPrev)
    return fParent;
  CXML_TreeNode* n = fPrev;
  while (n->fFirstChild)
    n = n->GetLastChild();
  return n;
}

CXML_TreeNode* CXML_TreeNode::GetFirstSibling() const {
  const CXML_TreeNode* n = this;
  while (n->fPrev)
    n = n->fPrev;
  return const_cast<CXML_TreeNode*>(n);
}

CXML_TreeNode* CXML_TreeNode::GetLastSibling() const {
  const CXML_TreeNode* n = this;
  while (n->fNext)
    n = n->fNext;
  return const_cast<CXML_TreeNode*>(n);
}

void CXML_TreeNode::SetParent(IXML_TreeNode* node) {
  fParent = as_node(node);
}

void CXML_TreeNode::SetFirstChild(IXML_TreeNode* node) {
  fFirstChild = as_node(node);
  RecountChildren();
}

void CXML_TreeNode::SetPrevSibling(IXML_TreeNode* node) {
  fPrev = as_node(node);
  if (fParent)
    fParent->RecountChildren();
}

void CXML_TreeNode::SetNextSibling(IXML_TreeNode* node) {
  fNext = as_node(node);
  if (fParent)
    fParent->RecountChildren();
}

void CXML_TreeNode::RecountChildren() {
  fChildCount = 0;
  fLastChild = nullptr;
  for (CXML_TreeNode* c = fFirstChild; c && fChildCount < INT32_MAX; c = c->fNext) {
    fLastChild = c;
    ++fChildCount;
  }
}

bool CXML_TreeNode::SwapWith(IXML_TreeNode* otherNode) {
  CXML_TreeNode* other = as_node(otherNode);
  if (!other || other->fParent != fParent || !fParent)
    return false;
  if (other == this)
    return true;
  CXML_TreeNode* parent = fParent;
  const int32_t a = GetIndex(), b = other->GetIndex();
  CXML_TreeNode* first = a < b ? this : other;
  CXML_TreeNode* second = a < b ? other : this;
  const int32_t i1 = a < b ? a : b, i2 = a < b ? b : a;
  first->Detach();
  second->Detach();
  second->InsertInto(parent, nullptr, i1);
  first->InsertInto(parent, nullptr, i2);
  return true;
}

bool CXML_TreeNode::MoveTo(IXML_TreeNode* newParentNode) {
  CXML_TreeNode* newParent = as_node(newParentNode);
  if (!newParent)
    return false;
  for (const CXML_TreeNode* a = newParent; a; a = a->fParent)
    if (a == this)
      return false;
  Detach();
  return InsertInto(newParent) != nullptr;
}

bool CXML_TreeNode::MoveToEnd() {
  if (!fParent || !fNext)
    return false;
  CXML_TreeNode* parent = fParent;
  Detach();
  return InsertInto(parent) != nullptr;
}

bool CXML_TreeNode::MoveToStart() {
  if (!fParent || !fPrev)
    return false;
  CXML_TreeNode* parent = fParent;
  Detach();
  return InsertInto(parent, nullptr, 0) != nullptr;
}

bool CXML_TreeNode::Detach() {
  if (!fParent)
    return false;
  if (fParent->fFirstChild == this)
    fParent->fFirstChild = fNext;
  if (fParent->fLastChild == this)
    fParent->fLastChild = fPrev;
  --fParent->fChildCount;
  if (fPrev)
    fPrev->fNext = fNext;
  if (fNext)
    fNext->fPrev = fPrev;
  fParent = fPrev = fNext = nullptr;
  return true;
}

bool CXML_TreeNode::DetachAndDelete() {
  if (!Detach())
    return false;
  delete this;
  return true;
}

CXML_TreeNode* CXML_TreeNode::AddChild(IXML_TreeNode* parentNode, const char* t, int32_t length,
                                       int32_t type, int32_t* outIndex, int32_t position) {
  CXML_TreeNode* parent = as_node(parentNode);
  if (!parent)
    return nullptr;
  auto node = std::make_unique<CXML_TreeNode>();
  if (!node->Set(t, length, type))
    return nullptr;
  node->fIndent = true;
  node->fNewline = true;
  if (!node->InsertInto(parent, outIndex, position))
    return nullptr;
  return node.release();
}

CXML_TreeNode* CXML_TreeNode::InsertInto(IXML_TreeNode* parentNode, int32_t* outIndex,
                                         int32_t position) {
  CXML_TreeNode* parent = as_node(parentNode);
  if (!parent || fParent || parent == this)
    return nullptr;
  // Only a node with children can hold the new parent in its subtree (a subtree move); a
  // node being built, as every parsed node is, skips the walk over the ancestors.
  if (fFirstChild)
    for (const CXML_TreeNode* a = parent; a; a = a->fParent)
      if (a == this)
        return nullptr;
  CXML_TreeNode* before = nullptr;  // the child this node goes in front of
  int32_t index = parent->fChildCount;
  if (position >= 0 && position < parent->fChildCount) {
    before = parent->fFirstChild;
    for (index = 0; index < position; ++index)
      before = before->fNext;
  }
  if (!before) {
    CXML_TreeNode* last = parent->fLastChild;
    fPrev = last;
    if (last)
      last->fNext = this;
    else
      parent->fFirstChild = this;
    parent->fLastChild = this;
  } else {
    fPrev = before->fPrev;
    fNext = before;
    before->fPrev = this;
    if (fPrev)
      fPrev->fNext = this;
    else
      parent->fFirstChild = this;
  }
  ++parent->fChildCount;
  fParent = parent;
  if (outIndex)
    *outIndex = index;
  return this;
}

int32_t CXML_TreeNode::GetIndex() const {
  int32_t n = 0;
  for (const CXML_TreeNode* p = fPrev; p; p = p->fPrev)
    ++n;
  return n;
}

// ==== CXML_TreeNode - text and attributes ====

bool CXML_TreeNode::Set(const char* t, int32_t length, int32_t type, const char* const* pairs) {
  if (!SetText(t, length))
    return false;
  if (pairs && !SetAttributes(pairs))
    return false;
  fType = type;
  return true;
}

bool CXML_TreeNode::SetText(const char* t, int32_t length) {
  fText.Clear();
  return fText.AssignText(t ? t : "", length);
}

bool CXML_TreeNode::SetAttributes(const char* const* pairs) {
  RemoveAttributes();
  fAttributes.SetGrowStep(100);
  if (!pairs)
    return true;
  for (size_t i = 0; pairs[i]; i += 2) {
    auto attribute = std::make_unique<CXML_Attribute>();
    if (!attribute->SetName(pairs[i]) || !attribute->SetValue(pairs[i + 1] ? pairs[i + 1] : ""))
      return false;
    if (!AppendAttribute(std::move(attribute)))
      return false;
    if (!pairs[i + 1])
      break;
  }
  return true;
}

bool CXML_TreeNode::AppendAttribute(std::unique_ptr<CXML_Attribute> attribute) {
  if (!fAttributes.Append(attribute.get()))
    return false;
  attribute.release();  // the list owns it now
  return true;
}

void CXML_TreeNode::RemoveAttributes() {
  for (int32_t i = fAttributes.Count() - 1; i >= 0; --i)
    delete AttributeAt(i);
  (void)fAttributes.SetCount(0);
}

bool CXML_TreeNode::GetAttributeNameLength(int32_t index, uint32_t* out) const {
  if (index < 0 || index >= GetAttributeCount() || !out)
    return false;
  *out = AttributeAt(index)->name.Length();
  return true;
}

bool CXML_TreeNode::GetAttributeValueLength(int32_t index, uint32_t* out) const {
  if (index < 0 || index >= GetAttributeCount() || !out)
    return false;
  *out = AttributeAt(index)->value.Length();
  return true;
}

const CXPString& CXML_TreeNode::GetAttributeName(int32_t index) const {
  if (index < 0 || index >= GetAttributeCount())
    return empty_fallback();
  return AttributeAt(index)->name;
}

const CXPString& CXML_TreeNode::GetAttributeValue(int32_t index) const {
  if (index < 0 || index >= GetAttributeCount())
    return error_fallback();
  return AttributeAt(index)->value;
}

const CXML_Attribute* CXML_TreeNode::FindAttributeRecord(const char* name) const {
  const char* wanted = name ? name : "";
  for (int32_t i = 0; i < fAttributes.Count(); ++i)
    if (std::strcmp(AttributeAt(i)->name.CStr(), wanted) == 0)
      return AttributeAt(i);
  return nullptr;
}

namespace {
// atol into 32 bits: out-of-range values are clamped instead of truncated.
int32_t to_int32(const char* s) {
  const long long v = std::strtoll(s, nullptr, 10);
  if (v > INT32_MAX)
    return INT32_MAX;
  if (v < INT32_MIN)
    return INT32_MIN;
  return static_cast<int32_t>(v);
}
}  // namespace

bool CXML_TreeNode::GetAttributeFloat(const char* name, float* out) const {
  const CXML_Attribute* a = FindAttributeRecord(name);
  if (!a || a->value.Length() == 0 || !out)
    return false;
  *out = static_cast<float>(std::atof(a->value.CStr()));
  return true;
}

bool CXML_TreeNode::GetAttributeInt(const char* name, int32_t* out) const {
  const CXML_Attribute* a = FindAttributeRecord(name);
  if (!a || a->value.Length() == 0 || !out)
    return false;
  *out = to_int32(a->value.CStr());
  return true;
}

bool CXML_TreeNode::FindAttribute(const char* name, const char** out) const {
  const CXML_Attribute* a = FindAttributeRecord(name);
  if (!a)
    return false;
  if (out)
    *out = a->Text(true).CStr();
  return true;
}

bool CXML_TreeNode::GetAttributeIntAt(int32_t index, int32_t* out) const {
  if (!out)
    return false;
  *out = to_int32(GetAttributeValue(index).CStr());
  return true;
}

bool CXML_TreeNode::GetAttributeFloatAt(int32_t index, float* out) const {
  if (!out)
    return false;
  *out = static_cast<float>(std::atof(GetAttributeValue(index).CStr()));
  return true;
}

const CXPString& CXML_TreeNode::GetAttributeValueByName(const char* name) const {
  const CXML_Attribute* a = FindAttributeRecord(name);
  return a ? a->value : empty_fallback();
}

bool CXML_TreeNode::SetAttributeFloat(const char* name, float value) {
  // Finite and in range before any cast: NaN and the infinities go through the text form.
  if (std::isfinite(value) && value >= -2147483648.0f && value < 2147483648.0f &&
      std::trunc(value) == value)
    return SetAttributeInt(name, static_cast<int32_t>(value));
  CXPString s;
  if (!s.Format("%.5f", static_cast<double>(value)) || !s.TrimTrailingZeros())
    return false;
  return SetAttribute(name, s.CStr());
}

bool CXML_TreeNode::SetAttributeInt(const char* name, int32_t value) {
  CXPString s;
  return s.Format("%d", value) && SetAttribute(name, s.CStr());
}

bool CXML_TreeNode::SetAttribute(const char* name, const char* t) {
  const char* wanted = name ? name : "";
  for (int32_t i = 0; i < fAttributes.Count(); ++i)
    if (std::strcmp(AttributeAt(i)->name.CStr(), wanted) == 0)
      return AttributeAt(i)->SetValue(t);
  auto attribute = std::make_unique<CXML_Attribute>();
  if (!attribute->SetName(wanted) || !attribute->SetValue(t))
    return false;
  return AppendAttribute(std::move(attribute));
}

// ==== CXML_Tree - parsing ====

namespace {

struct ParseState {
  XML_Parser parser;
  CXML_TreeNode* current;
  int32_t mode;
  std::string pending;  // character data that arrived in pieces
  uint32_t pendingLine = 0;
  bool failed = false;  // a text or attribute could not be stored: the parse stops and fails
};

void stop_parse(ParseState* st) {
  if (st->failed)
    return;
  st->failed = true;
  XML_StopParser(st->parser, XML_FALSE);
}

CXML_TreeNode* add_loaded(ParseState* st, const char* t, size_t length, int32_t type,
                          const char* const* pairs, uint32_t line) {
  auto* node = new CXML_TreeNode(st->current);
  // A text or value too long for a string stops the parse rather than vanish; the node stays,
  // empty, as the nodes made so far do.
  if (length > static_cast<size_t>(INT32_MAX) ||
      !node->Set(t, static_cast<int32_t>(length), type, pairs))
    stop_parse(st);
  node->SetLoaded(true);
  node->SetLine(line);
  return node;
}

// Character data reaches the tree as one node per run; in mode 1 a run of white space only
// is dropped (a run that merely starts with a blank is real text).
void flush_text(ParseState* st) {
  if (st->pending.empty())
    return;
  if (!(st->mode == 1 && all_space(st->pending.data(), st->pending.size())))
    add_loaded(st, st->pending.data(), st->pending.size(), kCXML_Text, nullptr, st->pendingLine);
  st->pending.clear();
}

uint32_t line_of(ParseState* st) {
  return static_cast<uint32_t>(XML_GetCurrentLineNumber(st->parser));
}

void XMLCALL on_start(void* data, const XML_Char* name, const XML_Char** atts) {
  auto* st = static_cast<ParseState*>(data);
  flush_text(st);
  st->current = add_loaded(st, name, std::strlen(name), kCXML_Element, atts, line_of(st));
}

void XMLCALL on_end(void* data, const XML_Char*) {
  auto* st = static_cast<ParseState*>(data);
  flush_text(st);
  if (st->current->GetParent())
    st->current = st->current->GetParent();
}

void XMLCALL CXML_OnText(void* data, const XML_Char* s, int len) {
  auto* st = static_cast<ParseState*>(data);
  if (len <= 0)
    return;
  if (s[0] == '<') {
    // Markup: a comment, processing instruction or declaration, kept as written.
    flush_text(st);
    add_loaded(st, s, static_cast<size_t>(len), kCXML_Text, nullptr, line_of(st));
    return;
  }
  if (st->pending.empty())
    st->pendingLine = line_of(st);
  st->pending.append(s, static_cast<size_t>(len));
}

// Mode 1's handler: it gathers like CXML_OnText; flush_text then drops the runs that are
// entirely white space.
void XMLCALL CXML_OnTextSkipBlank(void* data, const XML_Char* s, int len) {
  CXML_OnText(data, s, len);
}

// The text is UTF-8 in the tree whatever the file declared, so the declaration says so.
void XMLCALL on_declaration(void* data, const XML_Char* version, const XML_Char*, int standalone) {
  auto* st = static_cast<ParseState*>(data);
  flush_text(st);
  std::string decl = std::string("<?xml version=\"") + (version ? version : "1.0") +
                     "\" encoding=\"UTF-8\"";
  if (standalone == 1)
    decl += " standalone=\"yes\"";
  else if (standalone == 0)
    decl += " standalone=\"no\"";
  decl += "?>";
  add_loaded(st, decl.c_str(), decl.size(), kCXML_Text, nullptr, line_of(st));
}

bool iconv_to_utf8(const char* from, const char* bytes, size_t length, std::string* out) {
  iconv_t cd = iconv_open("UTF-8", from);
  if (cd == reinterpret_cast<iconv_t>(-1))
    return false;
  out->clear();
  std::string buffer(length * 4 + 16, '\0');
  char* in = const_cast<char*>(bytes);
  size_t inLeft = length;
  char* dst = &buffer[0];
  size_t outLeft = buffer.size();
  const size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1))
    return false;
  out->assign(buffer.data(), buffer.size() - outLeft);
  return true;
}

// The length of the valid UTF-8 sequence at p, 0 when none starts there.
int utf8_sequence(const unsigned char* p, const unsigned char* end) {
  const unsigned c = *p;
  const int extra = c < 0x80 ? 0 : c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2
                  : c >= 0xF0 && c < 0xF5 ? 3 : -1;
  if (extra < 0 || end - p <= extra)
    return 0;
  for (int i = 1; i <= extra; ++i)
    if ((p[i] & 0xC0) != 0x80)
      return 0;
  if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F) || (c == 0xF0 && p[1] < 0x90) ||
      (c == 0xF4 && p[1] > 0x8F))
    return 0;
  return extra + 1;
}

bool valid_utf8(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    const int n = utf8_sequence(p, end);
    if (n == 0)
      return false;
    p += n;
  }
  return true;
}

// Each byte that starts no valid UTF-8 sequence becomes U+FFFD; the rest stays as it is.
std::string repair_utf8(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 16);
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    const int n = utf8_sequence(p, end);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++p;
    } else {
      out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
      p += n;
    }
  }
  return out;
}

// The encoding named by the XML declaration at the start of text; empty when none is named.
std::string declared_encoding(const std::string& text) {
  if (text.compare(0, 5, "<?xml") != 0)
    return std::string();
  const size_t close = text.find("?>");
  if (close == std::string::npos)
    return std::string();
  const std::string decl = text.substr(0, close);
  const size_t at = decl.find("encoding");
  if (at == std::string::npos)
    return std::string();
  const size_t quote = decl.find_first_of("\"'", at);
  if (quote == std::string::npos)
    return std::string();
  const size_t end = decl.find(decl[quote], quote + 1);
  if (end == std::string::npos)
    return std::string();
  return decl.substr(quote + 1, end - quote - 1);
}

bool is_utf8_name(std::string name) {
  for (char& c : name)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name == "UTF-8" || name == "UTF8";
}

// The document as UTF-8: the declared encoding holds, UTF-8 by default; in a file without a
// declaration each byte that is not UTF-8 reads as U+FFFD, and only that byte.
bool document_as_utf8(const char* text, uint32_t length, std::string* out) {
  const auto* u = reinterpret_cast<const unsigned char*>(text);
  if (length >= 2 && ((u[0] == 0xFF && u[1] == 0xFE) || (u[0] == 0xFE && u[1] == 0xFF))) {
    if (!iconv_to_utf8(u[0] == 0xFF ? "UTF-16LE" : "UTF-16BE", text + 2, length - 2, out))
      return false;
  } else {
    std::string bytes(text, strnlen(text, length));
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
      bytes.erase(0, 3);
    const std::string encoding = declared_encoding(bytes);
    if (encoding.empty()) {
      if (valid_utf8(bytes))
        out->swap(bytes);
      else
        *out = repair_utf8(bytes);
    } else if (is_utf8_name(encoding)) {
      out->swap(bytes);
    } else if (!iconv_to_utf8(encoding.c_str(), bytes.data(), bytes.size(), out) &&
               !iconv_to_utf8("WINDOWS-1252", bytes.data(), bytes.size(), out)) {
      return false;
    }
  }
  if (out->compare(0, 3, "\xEF\xBB\xBF") == 0)
    out->erase(0, 3);
  return true;
}

}  // namespace

CXML_Tree::CXML_Tree() : fRoot(std::make_unique<CXML_TreeNode>()) {
  fValid = fRoot->Set("rootOfAllTrees", -1, kCXML_Document);
}

CXML_Tree::~CXML_Tree() = default;

bool CXML_Tree::ParseBuffer(const char* text, uint32_t length, const char* name, int32_t mode) {
  fErrorLine = 0;
  fErrorText.Clear();
  if (!text || !fRoot)
    return false;
  std::string utf8;
  if (!document_as_utf8(text, length, &utf8)) {
    fErrorText.AssignText("cannot convert the document's encoding");
    return false;
  }
  // The bytes handed to Expat are UTF-8 now, whatever the declaration says.
  XML_Parser parser = XML_ParserCreate("UTF-8");
  if (!parser)
    return false;
  auto* document = new CXML_TreeNode(fRoot.get());
  if (!document->Set(name ? name : "", -1, kCXML_Document)) {
    XML_ParserFree(parser);
    return false;
  }
  ParseState state{parser, document, mode, std::string(), 0};
  XML_SetUserData(parser, &state);
  XML_SetElementHandler(parser, &on_start, &on_end);
  XML_SetDefaultHandler(parser, mode == 1 ? &CXML_OnTextSkipBlank : &CXML_OnText);
  XML_SetXmlDeclHandler(parser, &on_declaration);
  bool ok = utf8.size() <= static_cast<size_t>(INT32_MAX) &&
            XML_Parse(parser, utf8.data(), static_cast<int>(utf8.size()), 1) != XML_STATUS_ERROR;
  flush_text(&state);
  if (state.failed) {
    ok = false;
    fErrorLine = static_cast<uint32_t>(XML_GetCurrentLineNumber(parser));
    fErrorText.AssignText("a text is too long to be stored");
  } else if (!ok) {
    fErrorLine = static_cast<uint32_t>(XML_GetCurrentLineNumber(parser));
    fErrorText.AssignText(utf8.size() > static_cast<size_t>(INT32_MAX)
                              ? "the document is too large"
                              : XML_ErrorString(XML_GetErrorCode(parser)));
  }
  XML_ParserFree(parser);
  return ok;
}

// ==== Loading ====

bool CXML_LooksLikeXml(const CPB_FileLocation* spec) {
  if (!spec || !spec->valid || !spec->path[0])
    return false;
  CPB_File file(spec);
  if (!file.Open(CPB_File::kReadExisting))
    return false;
  char bytes[256];
  uint32_t got = 0;
  if (!file.Read(bytes, sizeof bytes, &got))
    return false;
  char collected[5];
  int n = 0;
  for (uint32_t i = 0; i < got && bytes[i] && n < 5; ++i)
    if (std::strchr("<?xmlXML", bytes[i]))
      collected[n++] = bytes[i];
  return n == 5 && (std::memcmp(collected, "<?xml", 5) == 0 || std::memcmp(collected, "<?XML", 5) == 0);
}

CXML_Tree* CXML_LoadTree(const char* path) {
  CPB_FileLocation spec;
  if (!path || !(CPB_MakeFileSpec(&spec, path, 0), spec.valid))
    return nullptr;
  CPB_File file(&spec);
  if (!file.Exists())
    return nullptr;
  if (!std::strstr(path, ".xml") && !std::strstr(path, ".XML") && !CXML_LooksLikeXml(&spec))
    return nullptr;
  if (!file.Open(CPB_File::kReadExisting))
    return nullptr;
  auto tree = std::make_unique<CXML_Tree>();
  uint64_t size = 0;
  if (!tree->IsValid() || !file.GetSize64(&size) || size == 0 || size >= 0x7FFFFFFF)
    return nullptr;
  char* bytes = static_cast<char*>(CPB_MemAlloc(static_cast<size_t>(size) + 1, true));
  if (!bytes)
    return nullptr;
  uint32_t got = 0;
  const bool read = file.Read(bytes, static_cast<uint32_t>(size), &got);
  file.Close();
  bytes[got] = 0;
  const bool ok = read && tree->ParseBuffer(bytes, got, path, 1);
  CPB_MemFree(bytes);
  return ok ? tree.release() : nullptr;
}

// ==== Finding ====

CXML_TreeNode* CXML_FindNode(CXML_TreeNode* node, const char* name) {
  const char* wanted = name ? name : "";
  // Each chain of siblings is checked first; then the children of its members, the last
  // member's first.
  std::vector<CXML_TreeNode*> chains;
  if (node)
    chains.push_back(node);
  while (!chains.empty()) {
    CXML_TreeNode* start = chains.back();
    chains.pop_back();
    for (CXML_TreeNode* n = start; n; n = n->GetNextSibling()) {
      if (std::strcmp(n->GetText(), wanted) == 0)
        return n;
      if (n->GetFirstChild())
        chains.push_back(n->GetFirstChild());
    }
  }
  return nullptr;
}

bool CXML_AnsiToUtf8(const char* t, CXPString* out) {
  if (!out)
    return false;
  out->Clear();
  if (!t)
    return false;
  std::string utf8;
  if (!iconv_to_utf8("WINDOWS-1252", t, std::strlen(t), &utf8))
    return false;
  return out->AssignText(utf8.c_str(), static_cast<int32_t>(utf8.size()));
}

CXML_TreeNode* CXML_AddChildGetLast(CXML_TreeNode* node, const char* t, int32_t type) {
  if (!node || !t || !*t)
    return nullptr;
  node->AddChild(node, t, -1, type);
  return node->GetLastChild();
}

CXML_TreeNode* CXML_NodeFinder::FindFirst(int32_t type) {
  found = nullptr;
  if (!root)
    return nullptr;
  int32_t depth = 0;
  for (CXML_TreeNode* n = root->GetNextInDocument(root, &depth); n;
       n = n->GetNextInDocument(root, &depth)) {
    if (n->GetType() == type && std::strcmp(n->GetText(), name.CStr()) == 0) {
      found = n;
      break;
    }
  }
  return found;
}
