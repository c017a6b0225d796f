// CXML_Tree - the engine's XML object model: a tree of nodes with a type, a text (element name
// or character data), attributes and layout flags, loaded through Expat and written back by the
// writer in six modes. All texts are UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/CXPString.h"

struct CPB_FileSpec;

enum CXML_NodeType : int32_t {
  kCXML_Document = 0,  // the root and each parsed document
  kCXML_Text = 1,      // character data, comments, declarations: markup as written
  kCXML_Element = 2,
  kCXML_EndTag = 3,    // written as an end tag
};

class CXML_Attribute {
public:
  virtual ~CXML_Attribute() = default;
  bool SetName(const char* text) { return name.AssignText(text ? text : ""); }
  // Stores the value with every stray '&' written as "&amp;"; when that was needed the given
  // text is kept as the raw value.
  bool SetValue(const char* text);
  // The raw value when asked for and present, else the value.
  const CXPString& Text(bool raw) const { return raw && rawValue.Length() ? rawValue : value; }

  CXPString name;
  CXPString value;
  CXPString rawValue;
};

class CXML_TreeNode {
public:
  // With a parent the node is appended to its children; IsValid tells whether that worked.
  explicit CXML_TreeNode(CXML_TreeNode* parent = nullptr);
  // Deletes the attributes and the children, and unlinks the node from its parent.
  virtual ~CXML_TreeNode();
  CXML_TreeNode(const CXML_TreeNode&) = delete;
  CXML_TreeNode& operator=(const CXML_TreeNode&) = delete;

  bool IsValid() const { return fValid; }
  CXML_TreeNode* GetParent() const { return fParent; }
  CXML_TreeNode* GetFirstChild() const { return fFirstChild; }
  CXML_TreeNode* GetPrevSibling() const { return fPrev; }
  CXML_TreeNode* GetNextSibling() const { return fNext; }
  CXML_TreeNode* GetLastChild() const { return fLastChild; }
  // The next node in document order below stop; *depth follows the levels (may be null).
  CXML_TreeNode* GetNextInDocument(const CXML_TreeNode* stop, int32_t* depth) const;
  CXML_TreeNode* GetPrevInDocument() const;
  CXML_TreeNode* GetFirstSibling() const;
  CXML_TreeNode* GetLastSibling() const;

  // Exchange the places of two children of the same parent; false when the parents differ.
  bool SwapWith(CXML_TreeNode* other);
  bool MoveTo(CXML_TreeNode* newParent);
  bool MoveToEnd();
  bool MoveToStart();
  // Unlinks the node from its parent; false when it has none.
  bool Detach();
  bool DetachAndDelete();
  int32_t CountChildren() const { return fChildCount; }

  // A new node (owned by parent) with the text, type and indent and newline flags set, placed
  // at position (-1 = at the end); null on failure.
  CXML_TreeNode* AddChild(CXML_TreeNode* parent, const char* text, int32_t length, int32_t type,
                          int32_t* outIndex = nullptr, int32_t position = -1);
  // Links a parentless node into parent's children: position 0 in front, k before child k,
  // -1 or past the end at the end. Null when the node has a parent or parent is null, or
  // parent lies inside this node's subtree.
  CXML_TreeNode* InsertInto(CXML_TreeNode* parent, int32_t* outIndex = nullptr,
                            int32_t position = -1);
  int32_t GetIndex() const;

  // pairs: null-terminated array of name, value texts (may be null).
  bool Set(const char* text, int32_t length, int32_t type, const char* const* pairs = nullptr);
  void SetIndent(bool flag) { fIndent = flag; }
  void SetNewline(bool flag) { fNewline = flag; }
  void SetLoaded(bool flag) { fLoaded = flag; }
  bool GetIndent() const { return fIndent; }
  bool GetNewline() const { return fNewline; }
  bool IsLoaded() const { return fLoaded; }
  int32_t GetType() const { return fType; }
  void SetType(int32_t type) { fType = type; }

  bool SetAttributes(const char* const* pairs);
  void RemoveAttributes();
  uint32_t GetTextLength() const { return fText.Length(); }
  // The text, never null.
  const char* GetText() const { return fText.CStr(); }
  const CXPString& TextString() const { return fText; }
  // Copies length bytes (-1 = all).
  bool SetText(const char* text, int32_t length = -1);

  int32_t GetAttributeCount() const { return static_cast<int32_t>(fAttributes.size()); }
  bool GetAttributeNameLength(int32_t index, uint32_t* out) const;
  bool GetAttributeValueLength(int32_t index, uint32_t* out) const;
  // Out of range: the empty text for a name, "ErrorStr" for a value.
  const CXPString& GetAttributeName(int32_t index) const;
  const CXPString& GetAttributeValue(int32_t index) const;
  bool GetAttributeFloat(const char* name, float* out) const;
  bool GetAttributeInt(const char* name, int32_t* out) const;
  // The raw value of the first attribute of that name when it has one, else its value.
  bool FindAttribute(const char* name, const char** out) const;
  bool GetAttributeIntAt(int32_t index, int32_t* out) const;
  bool GetAttributeFloatAt(int32_t index, float* out) const;
  // The empty text when there is none.
  const CXPString& GetAttributeValueByName(const char* name) const;
  // Whole values as integers, others with five decimals without trailing zeros.
  bool SetAttributeFloat(const char* name, float value);
  bool SetAttributeInt(const char* name, int32_t value);
  // Replaces the value of the first attribute of that name, or appends one.
  bool SetAttribute(const char* name, const char* text);

  uint32_t GetLine() const { return fLine; }
  void SetLine(uint32_t line) { fLine = line; }

private:
  const CXML_Attribute* FindAttributeRecord(const char* name) const;

  CXML_TreeNode* fParent = nullptr;
  CXML_TreeNode* fFirstChild = nullptr;
  CXML_TreeNode* fPrev = nullptr;
  CXML_TreeNode* fNext = nullptr;
  // Kept with the links so that appending to long child lists takes constant time.
  CXML_TreeNode* fLastChild = nullptr;
  int32_t fChildCount = 0;
  int32_t fType = kCXML_Document;
  CXPString fText;
  std::vector<std::unique_ptr<CXML_Attribute>> fAttributes;
  bool fNewline = false;
  bool fIndent = false;
  bool fLoaded = false;
  uint32_t fLine = 0;
  bool fValid = false;
};

class CXML_Tree {
public:
  CXML_Tree();
  virtual ~CXML_Tree();
  CXML_Tree(const CXML_Tree&) = delete;
  CXML_Tree& operator=(const CXML_Tree&) = delete;

  bool IsValid() const { return fValid; }
  // The root, type 0 with the text "rootOfAllTrees"; each parse adds a document node under it.
  CXML_TreeNode* GetRoot() const { return fRoot.get(); }
  // Parses text into a new document node named name. Mode 1 drops character data that is
  // entirely white space. The declared encoding holds (UTF-8 by default). False on a parse
  // error; the nodes made so far stay.
  bool ParseBuffer(const char* text, uint32_t length, const char* name, int32_t mode);
  // Writes node's descendants in a writer mode (0 plain, 1 outline, 2 outline without blanks,
  // 3 pretty, 4 pretty without declaration, 5 attributes as elements). The file is replaced
  // only when the whole output was made: a failure leaves an existing file untouched.
  bool WriteFile(const CPB_FileSpec* spec, CXML_TreeNode* node, int32_t mode);
  bool WriteFile(const char* path, CXML_TreeNode* node, int32_t mode);
  // Line and message of the last parse error; 0 and empty after success.
  uint32_t ErrorLine() const { return fErrorLine; }
  const char* ErrorText() const { return fErrorText.CStr(); }

private:
  std::unique_ptr<CXML_TreeNode> fRoot;
  bool fValid = false;
  uint32_t fErrorLine = 0;
  CXPString fErrorText;
};

// Loads a file (named *.xml, or starting with an XML declaration) into a new tree; caller owns
// the result; null on failure.
CXML_Tree* CXML_LoadTree(const char* path);
bool CXML_LooksLikeXml(const CPB_FileSpec* spec);
// The first node whose text equals name: the node, its following siblings, then the children.
CXML_TreeNode* CXML_FindNode(CXML_TreeNode* node, const char* name);
// Converts WINDOWS-1252 text to UTF-8.
bool CXML_AnsiToUtf8(const char* text, CXPString* out);
CXML_TreeNode* CXML_AddChildGetLast(CXML_TreeNode* node, const char* text, int32_t type);

struct CXML_NodeFinder {
  CXML_TreeNode* root = nullptr;
  CXML_TreeNode* found = nullptr;
  CXPString name;
  void SetName(const char* text) { name.AssignText(text ? text : ""); }
  // The first descendant of root, in document order, of that type whose text equals the name.
  CXML_TreeNode* FindFirst(int32_t type);
};

// ==== Writer ====

// The writer's output: owned bytes unless capacity is 0 with data present (borrowed).
class CXPByteBuffer {
public:
  CXPByteBuffer() = default;
  ~CXPByteBuffer();
  CXPByteBuffer(const CXPByteBuffer&) = delete;
  CXPByteBuffer& operator=(const CXPByteBuffer&) = delete;
  bool Append(const char* bytes, size_t count);
  bool Append(const char* text);
  const char* Data() const { return fData; }
  int32_t Length() const { return fLength; }
  void Reset();

private:
  char* fData = nullptr;
  int32_t fLength = 0;
  int32_t fCapacity = 0;
};

// Writes node's descendants in a mode into buffer (mode 4: no declaration, not pretty).
bool CXML_WriteToBuffer(CXML_TreeNode* node, int32_t mode, CXPByteBuffer* buffer);
bool CXML_WriteChildren(CXML_TreeNode* node, CXPByteBuffer* buffer, bool pretty,
                        bool noDeclaration, bool attributesAsElements);
bool CXML_WriteOutline(CXML_TreeNode* node, CXPByteBuffer* buffer);
bool CXML_WriteOutlineNoBlanks(CXML_TreeNode* node, CXPByteBuffer* buffer);
bool CXML_WriteNodeFlat(CXML_TreeNode* node, CXPByteBuffer* buffer);
