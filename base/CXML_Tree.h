// CXML_Tree - the engine's XML object model: a tree of nodes with a type, a text (element name
// or character data), attributes and layout flags, loaded through Expat and written back by the
// writer in six modes. All texts are UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/CXPPtrArray.h"
#include "base/CXPString.h"

struct CPB_FileLocation;

enum CXML_NodeType : int32_t {
  kCXML_Document = 0,  // the root and each parsed document
  kCXML_Text = 1,      // character data, comments, declarations: markup as written
  kCXML_Element = 2,
  kCXML_EndTag = 3,    // written as an end tag
};

// The node interface of the engine's XML trees (CXML_TreeNode implements it). Node arguments
// must be nodes of that class; others are refused.
class IXML_TreeNode {
 public:
  virtual ~IXML_TreeNode() = default;
  virtual bool IsValid() const = 0;
  virtual IXML_TreeNode* GetParent() const = 0;
  virtual IXML_TreeNode* GetFirstChild() const = 0;
  virtual IXML_TreeNode* GetPrevSibling() const = 0;
  virtual IXML_TreeNode* GetNextSibling() const = 0;
  virtual IXML_TreeNode* GetNextInDocument(const IXML_TreeNode* stop, int32_t* depth) const = 0;
  virtual IXML_TreeNode* GetPrevInDocument() const = 0;
  virtual IXML_TreeNode* GetFirstSibling() const = 0;
  virtual IXML_TreeNode* GetLastSibling() const = 0;
  virtual void SetParent(IXML_TreeNode* node) = 0;
  virtual void SetFirstChild(IXML_TreeNode* node) = 0;
  virtual void SetPrevSibling(IXML_TreeNode* node) = 0;
  virtual void SetNextSibling(IXML_TreeNode* node) = 0;
  virtual bool SwapWith(IXML_TreeNode* other) = 0;
  virtual bool MoveTo(IXML_TreeNode* newParent) = 0;
  virtual bool MoveToEnd() = 0;
  virtual bool MoveToStart() = 0;
  virtual bool Detach() = 0;
  virtual bool DetachAndDelete() = 0;
  virtual int32_t CountChildren() const = 0;
  virtual IXML_TreeNode* AddChild(IXML_TreeNode* parent, const char* text, int32_t length,
                                  int32_t type, int32_t* outIndex = nullptr,
                                  int32_t position = -1) = 0;
  virtual IXML_TreeNode* InsertInto(IXML_TreeNode* parent, int32_t* outIndex = nullptr,
                                    int32_t position = -1) = 0;
  virtual int32_t GetIndex() const = 0;
  virtual bool Set(const char* text, int32_t length, int32_t type,
                   const char* const* pairs = nullptr) = 0;
  virtual void SetIndent(bool flag) = 0;
  virtual void SetNewline(bool flag) = 0;
  virtual void SetLoaded(bool flag) = 0;
  virtual bool GetIndent() const = 0;
  virtual bool GetNewline() const = 0;
  virtual bool IsLoaded() const = 0;
  virtual int32_t GetType() const = 0;
  virtual bool SetAttributes(const char* const* pairs) = 0;
  virtual void RemoveAttributes() = 0;
  virtual uint32_t GetTextLength() const = 0;
  virtual const char* GetText() const = 0;
  virtual bool SetText(const char* text, int32_t length = -1) = 0;
  virtual int32_t GetAttributeCount() const = 0;
  virtual bool GetAttributeNameLength(int32_t index, uint32_t* out) const = 0;
  virtual const CXPString& GetAttributeName(int32_t index) const = 0;
  virtual bool GetAttributeValueLength(int32_t index, uint32_t* out) const = 0;
  virtual bool GetAttributeFloat(const char* name, float* out) const = 0;
  virtual bool GetAttributeInt(const char* name, int32_t* out) const = 0;
  virtual bool FindAttribute(const char* name, const char** out) const = 0;
  virtual bool GetAttributeIntAt(int32_t index, int32_t* out) const = 0;
  virtual bool GetAttributeFloatAt(int32_t index, float* out) const = 0;
  virtual const CXPString& GetAttributeValue(int32_t index) const = 0;
  virtual const CXPString& GetAttributeValueByName(const char* name) const = 0;
  virtual bool SetAttributeFloat(const char* name, float value) = 0;
  virtual bool SetAttributeInt(const char* name, int32_t value) = 0;
  virtual bool SetAttribute(const char* name, const char* text) = 0;
  virtual uint32_t GetLine() const = 0;
  virtual void SetLine(uint32_t line) = 0;
};

// The tree interface (CXML_Tree implements it).
class IXML_Tree {
 public:
  virtual ~IXML_Tree() = default;
  virtual bool IsValid() const = 0;
  virtual IXML_TreeNode* GetRoot() const = 0;
  virtual bool ParseBuffer(const char* text, uint32_t length, const char* name, int32_t mode) = 0;
  virtual bool WriteFile(const CPB_FileLocation* spec, IXML_TreeNode* node, int32_t mode) = 0;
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

class CXML_TreeNode : public IXML_TreeNode {
public:
  // With a parent the node is appended to its children; IsValid tells whether that worked.
  explicit CXML_TreeNode(CXML_TreeNode* parent = nullptr);
  // Deletes the attributes and the children, and unlinks the node from its parent.
  ~CXML_TreeNode() override;
  CXML_TreeNode(const CXML_TreeNode&) = delete;
  CXML_TreeNode& operator=(const CXML_TreeNode&) = delete;

  bool IsValid() const override { return fValid; }
  CXML_TreeNode* GetParent() const override { return fParent; }
  CXML_TreeNode* GetFirstChild() const override { return fFirstChild; }
  CXML_TreeNode* GetPrevSibling() const override { return fPrev; }
  CXML_TreeNode* GetNextSibling() const override { return fNext; }
  CXML_TreeNode* GetLastChild() const { return fLastChild; }
  // The next node in document order below stop; *depth follows the levels (may be null).
  CXML_TreeNode* GetNextInDocument(const IXML_TreeNode* stop, int32_t* depth) const override;
  CXML_TreeNode* GetPrevInDocument() const override;
  CXML_TreeNode* GetFirstSibling() const override;
  CXML_TreeNode* GetLastSibling() const override;
  // Store one link field and nothing else; the caller keeps the links consistent. The parent's
  // child count and last child follow the list that starts at its first child.
  void SetParent(IXML_TreeNode* node) override;
  void SetFirstChild(IXML_TreeNode* node) override;
  void SetPrevSibling(IXML_TreeNode* node) override;
  void SetNextSibling(IXML_TreeNode* node) override;

  // Exchange the places of two children of the same parent; false when the parents differ.
  bool SwapWith(IXML_TreeNode* other) override;
  bool MoveTo(IXML_TreeNode* newParent) override;
  bool MoveToEnd() override;
  bool MoveToStart() override;
  // Unlinks the node from its parent; false when it has none.
  bool Detach() override;
  bool DetachAndDelete() override;
  int32_t CountChildren() const override { return fChildCount; }

  // A new node (owned by parent) with the text, type and indent and newline flags set, placed
  // at position (-1 = at the end); null on failure.
  CXML_TreeNode* AddChild(IXML_TreeNode* parent, const char* text, int32_t length, int32_t type,
                          int32_t* outIndex = nullptr, int32_t position = -1) override;
  // Links a parentless node into parent's children: position 0 in front, k before child k,
  // -1 or past the end at the end. Null when the node has a parent or parent is null, or
  // parent lies inside this node's subtree.
  CXML_TreeNode* InsertInto(IXML_TreeNode* parent, int32_t* outIndex = nullptr,
                            int32_t position = -1) override;
  int32_t GetIndex() const override;

  // pairs: null-terminated array of name, value texts (may be null).
  bool Set(const char* text, int32_t length, int32_t type,
           const char* const* pairs = nullptr) override;
  void SetIndent(bool flag) override { fIndent = flag; }
  void SetNewline(bool flag) override { fNewline = flag; }
  void SetLoaded(bool flag) override { fLoaded = flag; }
  bool GetIndent() const override { return fIndent; }
  bool GetNewline() const override { return fNewline; }
  bool IsLoaded() const override { return fLoaded; }
  int32_t GetType() const override { return fType; }
  void SetType(int32_t type) { fType = type; }

  bool SetAttributes(const char* const* pairs) override;
  void RemoveAttributes() override;
  uint32_t GetTextLength() const override { return fText.Length(); }
  // The text, never null.
  const char* GetText() const override { return fText.CStr(); }
  const CXPString& TextString() const { return fText; }
  // Copies length bytes (-1 = all).
  bool SetText(const char* text, int32_t length = -1) override;

  int32_t GetAttributeCount() const override { return fAttributes.Count(); }
  bool GetAttributeNameLength(int32_t index, uint32_t* out) const override;
  bool GetAttributeValueLength(int32_t index, uint32_t* out) const override;
  // Out of range: the empty text for a name, "ErrorStr" for a value.
  const CXPString& GetAttributeName(int32_t index) const override;
  const CXPString& GetAttributeValue(int32_t index) const override;
  bool GetAttributeFloat(const char* name, float* out) const override;
  bool GetAttributeInt(const char* name, int32_t* out) const override;
  // The raw value of the first attribute of that name when it has one, else its value.
  bool FindAttribute(const char* name, const char** out) const override;
  bool GetAttributeIntAt(int32_t index, int32_t* out) const override;
  bool GetAttributeFloatAt(int32_t index, float* out) const override;
  // The empty text when there is none.
  const CXPString& GetAttributeValueByName(const char* name) const override;
  // Whole values as integers, others with five decimals without trailing zeros.
  bool SetAttributeFloat(const char* name, float value) override;
  bool SetAttributeInt(const char* name, int32_t value) override;
  // Replaces the value of the first attribute of that name, or appends one.
  bool SetAttribute(const char* name, const char* text) override;

  uint32_t GetLine() const override { return fLine; }
  void SetLine(uint32_t line) override { fLine = line; }

private:
  const CXML_Attribute* FindAttributeRecord(const char* name) const;
  CXML_Attribute* AttributeAt(int32_t index) const {
    return static_cast<CXML_Attribute*>(fAttributes.At(index));
  }
  bool AppendAttribute(std::unique_ptr<CXML_Attribute> attribute);
  // Counts the children again from the first child after a link was stored directly.
  void RecountChildren();

  CXML_TreeNode* fParent = nullptr;
  CXML_TreeNode* fFirstChild = nullptr;
  CXML_TreeNode* fPrev = nullptr;
  CXML_TreeNode* fNext = nullptr;
  // Kept with the links so that appending to long child lists takes constant time.
  CXML_TreeNode* fLastChild = nullptr;
  int32_t fChildCount = 0;
  int32_t fType = kCXML_Document;
  CXPString fText;
  CXPPtrArray fAttributes{CXPPtrArray::kZeroNewSlots};  // owned CXML_Attribute pointers
  bool fNewline = false;
  bool fIndent = false;
  bool fLoaded = false;
  uint32_t fLine = 0;
  bool fValid = false;
};

class CXML_Tree : public IXML_Tree {
public:
  CXML_Tree();
  ~CXML_Tree() override;
  CXML_Tree(const CXML_Tree&) = delete;
  CXML_Tree& operator=(const CXML_Tree&) = delete;

  bool IsValid() const override { return fValid; }
  // The root, type 0 with the text "rootOfAllTrees"; each parse adds a document node under it.
  CXML_TreeNode* GetRoot() const override { return fRoot.get(); }
  // Parses text into a new document node named name. Mode 1 drops character data that is
  // entirely white space. The declared encoding holds (UTF-8 by default, where each byte that is
  // not UTF-8 reads as U+FFFD). False on a parse error, and on a text or value too long to
  // store (512 MiB or more); the nodes made so far stay.
  bool ParseBuffer(const char* text, uint32_t length, const char* name, int32_t mode) override;
  // Writes node's descendants in a writer mode (0 plain, 1 outline, 2 outline without blanks,
  // 3 pretty, 4 pretty without declaration, 5 attributes as elements). The file is replaced
  // only when the whole output was made: a failure leaves an existing file untouched. The XML
  // modes fail for anything but one document element (with white space, comments and
  // processing instructions beside it), and for text made by code that begins with "<?" or
  // "<!" without the shape of a comment, processing instruction or CDATA section.
  bool WriteFile(const CPB_FileLocation* spec, IXML_TreeNode* node, int32_t mode) override;
  bool WriteFile(const char* path, IXML_TreeNode* node, int32_t mode);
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
bool CXML_LooksLikeXml(const CPB_FileLocation* spec);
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
// The pieces of CXML_WriteChildren: one node (its start tag and attributes, or its text), the
// end tag of an element, and the step to the next node, which closes the elements it leaves
// (null at the end, or on a failure, which *failed tells).
bool CXML_WriteNode(CXML_TreeNode* node, int32_t depth, bool attributesAsElements,
                    CXPByteBuffer* buffer);
bool CXML_WriteEndTag(CXML_TreeNode* node, int32_t depth, CXPByteBuffer* buffer);
CXML_TreeNode* CXML_NextForWrite(CXML_TreeNode* node, CXML_TreeNode* stop, bool pretty,
                                 int32_t* depth, bool* failed, CXPByteBuffer* buffer);
// The fixed texts (declaration and section comments with CR LF, CR LF, one tab); false when
// the buffer cannot grow.
bool CXML_WriteDeclaration(CXPByteBuffer* buffer);
bool CXML_WriteBeginComment(CXPByteBuffer* buffer);
bool CXML_WriteEndComment(CXPByteBuffer* buffer);
bool CXML_WriteNewline(CXPByteBuffer* buffer);
bool CXML_WriteTab(CXPByteBuffer* buffer);
