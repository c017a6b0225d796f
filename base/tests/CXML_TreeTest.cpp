#include "base/CXML_Tree.h"

#include <catch2/catch.hpp>

#include <pthread.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/CPB_File.h"

namespace {

std::string write_temp(const std::string& name, const std::string& bytes) {
  const std::string path = std::string(KIVO_TEST_BINARY_DIR) + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool xmllint_accepts(const std::string& path) {
  return std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()) == 0;
}

std::string to_buffer(CXML_TreeNode* node, int mode) {
  CXPByteBuffer b;
  REQUIRE(CXML_WriteToBuffer(node, mode, &b));
  return std::string(b.Data() ? b.Data() : "", static_cast<size_t>(b.Length()));
}

}  // namespace

TEST_CASE("a new tree has its named root", "[base]") {
  CXML_Tree tree;
  REQUIRE(tree.IsValid());
  CHECK(tree.GetRoot()->GetType() == 0);
  CHECK(std::string(tree.GetRoot()->GetText()) == "rootOfAllTrees");
  CHECK(tree.GetRoot()->CountChildren() == 0);
}

TEST_CASE("nodes link, move and swap among siblings", "[base]") {
  CXML_TreeNode parent;
  auto* a = parent.AddChild(&parent, "a", -1, kCXML_Element);
  auto* b = parent.AddChild(&parent, "b", -1, kCXML_Element);
  int32_t index = -1;
  auto* c = parent.AddChild(&parent, "c", -1, kCXML_Element, &index, 0);
  CHECK(index == 0);
  CHECK(parent.GetFirstChild() == c);
  CHECK(c->SwapWith(a));
  CHECK(parent.GetFirstChild() == a);
  CHECK(a->GetNextSibling() == c);
  CHECK(c->GetNextSibling() == b);
  CHECK(b->MoveToStart());
  CHECK_FALSE(b->MoveToStart());
  CHECK(parent.GetFirstChild() == b);
  CHECK(b->MoveToEnd());
  CHECK(b->GetIndex() == 2);
  CHECK_FALSE(a->MoveTo(a));
  auto* inner = a->AddChild(a, "inner", -1, kCXML_Element);
  CHECK_FALSE(a->MoveTo(inner));  // into its own subtree
  CHECK(c->DetachAndDelete());
  CHECK(parent.CountChildren() == 2);
  CHECK(inner->GetPrevInDocument() == a);
  CHECK(b->GetPrevInDocument() == inner);
  CHECK(CXML_FindNode(&parent, "inner") == inner);
  CXML_NodeFinder finder;
  finder.root = &parent;
  finder.SetName("b");
  CHECK(finder.FindFirst(kCXML_Element) == b);
}

TEST_CASE("trees work through their interfaces, and stored links keep the counts", "[base]") {
  std::unique_ptr<IXML_Tree> tree(new CXML_Tree);
  const char text[] = "<a x=\"1\"><b/><c/></a>";
  REQUIRE(tree->ParseBuffer(text, sizeof text - 1, "doc", 1));
  IXML_TreeNode* a = tree->GetRoot()->GetFirstChild()->GetFirstChild();
  REQUIRE(std::string(a->GetText()) == "a");
  int32_t x = 0;
  CHECK((a->GetAttributeInt("x", &x) && x == 1));
  IXML_TreeNode* b = a->GetFirstChild();
  IXML_TreeNode* c = b->GetNextSibling();
  IXML_TreeNode* d = a->AddChild(a, "d", -1, kCXML_Element);
  REQUIRE(d);
  CHECK(a->CountChildren() == 3);

  // Unlink c by storing links directly: the list is now b, d.
  b->SetNextSibling(d);
  d->SetPrevSibling(b);
  c->SetParent(nullptr);
  c->SetPrevSibling(nullptr);
  c->SetNextSibling(nullptr);
  delete c;
  CHECK(a->CountChildren() == 2);
  CHECK(a->GetFirstChild()->GetLastSibling() == d);
  IXML_TreeNode* e = a->AddChild(a, "e", -1, kCXML_Element);
  CHECK(d->GetNextSibling() == e);
}

TEST_CASE("attributes escape stray ampersands and format numbers", "[base]") {
  CXML_TreeNode node;
  CHECK(node.SetAttribute("v", "a & b & &amp;"));
  CHECK(std::string(node.GetAttributeValueByName("v").CStr()) == "a &amp; b &amp; &amp;");
  const char* raw = nullptr;
  CHECK(node.FindAttribute("v", &raw));
  CHECK(std::string(raw) == "a & b & &amp;");
  struct Amp {
    const char* given;
    const char* value;
  };
  for (const Amp& c : {Amp{"&", "&amp;"}, Amp{"x&&y&", "x&amp;&amp;y&amp;"},
                       Amp{"&lt;&gt;&quot;&apos;", "&lt;&gt;&quot;&apos;"}, Amp{"&amp", "&amp;amp"},
                       Amp{"no entity", "no entity"}}) {
    CHECK(node.SetAttribute("w", c.given));
    CHECK(std::string(node.GetAttributeValueByName("w").CStr()) == c.value);
  }
  CHECK(node.SetAttribute("w", ""));
  struct Case {
    float value;
    const char* text;
  };
  for (const Case& c :
       {Case{3.0f, "3"}, Case{1.5f, "1.5"}, Case{0.123456f, "0.12346"}, Case{-2.0f, "-2"},
        // Past int32, infinite or NaN: never cast to an integer (UBSan's float-cast check).
        Case{3e9f, "3000000000"}, Case{-2147483648.0f, "-2147483648"},
        Case{INFINITY, "inf"}, Case{-INFINITY, "-inf"}, Case{NAN, "nan"}}) {
    CAPTURE(c.text);
    CHECK(node.SetAttributeFloat("f", c.value));
    CHECK(std::string(node.GetAttributeValueByName("f").CStr()) == c.text);
  }
  int32_t i = 0;
  CHECK(node.SetAttributeInt("n", -7));
  CHECK(node.GetAttributeInt("n", &i));
  CHECK(i == -7);
  CHECK_FALSE(node.GetAttributeInt("missing", &i));
  CHECK(std::string(node.GetAttributeValue(99).CStr()) == "ErrorStr");
  CHECK(std::string(node.GetAttributeName(-1).CStr()).empty());
  CHECK(node.GetAttributeIntAt(99, &i));
  CHECK(i == 0);
  CHECK(node.GetAttributeCount() == 4);
}

TEST_CASE("parsing keeps text pieces and honours the declared encoding", "[base]") {
  CXML_Tree tree;
  const std::string doc =
      "<?xml version=\"1.0\"?>\n<people>\n  <p name=\"Ann &amp; Bo\"> Smith\n second line</p>\n"
      "  <!-- a comment -->\n  <q>caf\xC3\xA9 &lt;x&gt;</q>\n</people>\n";
  REQUIRE(tree.ParseBuffer(doc.c_str(), static_cast<uint32_t>(doc.size()), "doc", 1));
  CXML_TreeNode* p = CXML_FindNode(tree.GetRoot(), "p");
  REQUIRE(p);
  CHECK(p->IsLoaded());
  CHECK(p->GetLine() == 3);
  // Text that starts with a blank is real text; only white space between elements goes.
  REQUIRE(p->GetFirstChild());
  CHECK(std::string(p->GetFirstChild()->GetText()) == " Smith\n second line");
  CHECK(std::string(p->GetAttributeValueByName("name").CStr()) == "Ann &amp; Bo");
  CXML_TreeNode* q = CXML_FindNode(tree.GetRoot(), "q");
  REQUIRE(q);
  CHECK(std::string(q->GetFirstChild()->GetText()) == "caf\xC3\xA9 &lt;x&gt;");
  CHECK(CXML_FindNode(tree.GetRoot(), "<!-- a comment -->"));

  CXML_Tree keep;
  REQUIRE(keep.ParseBuffer(doc.c_str(), static_cast<uint32_t>(doc.size()), "doc", 0));
  CHECK(CXML_FindNode(keep.GetRoot(), "\n  "));  // mode 0 keeps the white space

  // No declaration: UTF-8; single quotes and lower case name UTF-8 too.
  for (const std::string& text :
       {std::string("<a>\xC3\xA9</a>"),
        std::string("<?xml version='1.0' encoding='utf-8'?><a>\xC3\xA9</a>")}) {
    CXML_Tree t;
    REQUIRE(t.ParseBuffer(text.c_str(), static_cast<uint32_t>(text.size()), "d", 1));
    CHECK(std::string(CXML_FindNode(t.GetRoot(), "a")->GetFirstChild()->GetText()) == "\xC3\xA9");
  }
  // No declaration and a byte that is not UTF-8: that byte alone becomes U+FFFD.
  {
    const std::string text = "<a n=\"\xC3\xA9\x80\">caf\xC3\xA9 \xFF \xE2\x82\xAC\xC3</a>";
    CXML_Tree u;
    REQUIRE(u.ParseBuffer(text.c_str(), static_cast<uint32_t>(text.size()), "d", 1));
    CXML_TreeNode* a = CXML_FindNode(u.GetRoot(), "a");
    REQUIRE(a);
    CHECK(std::string(a->GetFirstChild()->GetText()) ==
          "caf\xC3\xA9 \xEF\xBF\xBD \xE2\x82\xAC\xEF\xBF\xBD");
    CHECK(std::string(a->GetAttributeValueByName("n").CStr()) == "\xC3\xA9\xEF\xBF\xBD");
  }
  // A declared 8-bit encoding is converted once.
  const std::string latin = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>caf\xE9</a>";
  CXML_Tree t;
  REQUIRE(t.ParseBuffer(latin.c_str(), static_cast<uint32_t>(latin.size()), "d", 1));
  CHECK(std::string(CXML_FindNode(t.GetRoot(), "a")->GetFirstChild()->GetText()) == "caf\xC3\xA9");

  CXML_Tree bad;
  CHECK_FALSE(bad.ParseBuffer("<a><b></a>", 10, "bad", 1));
  CHECK(bad.ErrorLine() == 1);
  CHECK(bad.GetRoot()->GetFirstChild());  // the partial document stays
}

TEST_CASE("files load by name or by their declaration", "[base]") {
  const std::string named = write_temp("named.xml", "<a x=\"1\"/>");
  const std::string declared = write_temp("declared.cfg", "\n\n  <?xml version=\"1.0\"?><a/>");
  const std::string plain = write_temp("plain.cfg", "<root/>");
  const std::string empty = write_temp("empty.xml", "");
  std::unique_ptr<CXML_Tree> t1(CXML_LoadTree(named.c_str()));
  REQUIRE(t1);
  CHECK(CXML_FindNode(t1->GetRoot(), "a"));
  CHECK(std::string(t1->GetRoot()->GetFirstChild()->GetText()) == named);
  CPB_FileLocation spec;
  CPB_MakeFileSpec(&spec, declared.c_str(), 0);
  REQUIRE(spec.valid);
  CHECK(CXML_LooksLikeXml(&spec));
  CHECK(std::unique_ptr<CXML_Tree>(CXML_LoadTree(plain.c_str())) == nullptr);
  CHECK(std::unique_ptr<CXML_Tree>(CXML_LoadTree(empty.c_str())) == nullptr);
  CHECK(std::unique_ptr<CXML_Tree>(CXML_LoadTree("/no/such/file.xml")) == nullptr);
}

TEST_CASE("trees made by code are written with the declaration, CR LF and tabs", "[base]") {
  CXML_Tree tree;
  CXML_TreeNode* root = tree.GetRoot();
  CXML_TreeNode* a = root->AddChild(root, "a", -1, kCXML_Element);
  a->SetAttribute("x", "1");
  a->AddChild(a, "b", -1, kCXML_Element);
  CHECK(to_buffer(root, 0) ==
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<a x=\"1\" >\r\n\t<b/>\r\n</a>\r\n");

  CXML_TreeNode e;
  CXML_TreeNode* el = e.AddChild(&e, "e", -1, kCXML_Element);
  el->SetAttribute("x", "1");
  el->SetAttribute("y", "2");
  el->SetNewline(false);
  el->SetIndent(false);
  CHECK(to_buffer(&e, 5) == "<e><x>1</x><y>2</y></e>");

  // Texts, values and names made by code cannot break the document.
  CXML_TreeNode v;
  CXML_TreeNode* item = v.AddChild(&v, "item", -1, kCXML_Element);
  item->SetAttribute("q", "say \"<hi>\" & 'bye'");
  item->AddChild(item, "1 < 2 & 3 > 2", -1, kCXML_Text);
  const std::string out = to_buffer(&v, 0);
  CHECK(out.find("q=\"say &quot;&lt;hi&gt;&quot; &amp; &apos;bye&apos;\"") != std::string::npos);
  CHECK(out.find("1 &lt; 2 &amp; 3 &gt; 2") != std::string::npos);
  const std::string path = write_temp("escaped.xml", out);
  CHECK(xmllint_accepts(path));

  CXML_TreeNode badName;
  badName.AddChild(&badName, "not a name", -1, kCXML_Element);
  CXPByteBuffer b;
  CHECK_FALSE(CXML_WriteToBuffer(&badName, 0, &b));
}

TEST_CASE("loaded documents write back unchanged and mark added sections", "[base]") {
  const std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list><a>1</a><b k=\"v\"/><c/></list>";
  CXML_Tree tree;
  REQUIRE(tree.ParseBuffer(doc.c_str(), static_cast<uint32_t>(doc.size()), "d", 1));
  CXML_TreeNode* document = tree.GetRoot()->GetFirstChild();
  CHECK(to_buffer(document, 0) ==
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list><a>1</a><b k=\"v\" /><c/></list>");

  CXML_TreeNode* list = CXML_FindNode(document, "list");
  CXML_TreeNode* b = CXML_FindNode(document, "b");
  auto* added = new CXML_TreeNode();
  added->Set("added", -1, kCXML_Element);
  REQUIRE(added->InsertInto(list, nullptr, b->GetIndex() + 1));
  const std::string out = to_buffer(document, 0);
  CHECK(out.find("<b k=\"v\" /><!-- BEGIN This Section added by Quorrindale -->\r\n<added/>"
                 "<!-- END This Section added by Quorrindale -->\r\n<c/>") != std::string::npos);

  // Pretty printing: each node on its own line, indented by depth.
  const std::string pretty = to_buffer(document, 3);
  CHECK(pretty.find("\r\n\t<a>\r\n\t\t1\r\n\t</a>\r\n") != std::string::npos);
  const std::string path = write_temp("pretty.xml", pretty);
  CHECK(xmllint_accepts(path));
}

TEST_CASE("written from the root, loaded documents keep one declaration", "[base]") {
  CXML_Tree tree;
  const std::string a = "<?xml version=\"1.0\"?><a/>", b = "<?xml version=\"1.0\"?><b/>";
  REQUIRE(tree.ParseBuffer(a.c_str(), static_cast<uint32_t>(a.size()), "first", 1));
  REQUIRE(tree.ParseBuffer(b.c_str(), static_cast<uint32_t>(b.size()), "second", 1));
  const std::string out = to_buffer(tree.GetRoot(), 0);
  CHECK(out.find("<?xml") == 0);
  CHECK(out.find("<?xml", 1) == std::string::npos);
  CHECK(out.find("first") == std::string::npos);  // document names are not markup
}

TEST_CASE("WriteFile replaces a file only when the whole output was made", "[base]") {
  const std::string doc =
      "<?xml version='1.0' encoding='ISO-8859-1' standalone='yes'?>\n<cfg>\n\t<v n=\"caf\xE9\">"
      " text &amp; more</v>\n\t<!-- note -->\n\t<e/>\n</cfg>\n";
  const std::string source = write_temp("source.xml", doc);
  std::unique_ptr<CXML_Tree> tree(CXML_LoadTree(source.c_str()));
  REQUIRE(tree);
  CXML_TreeNode* document = tree->GetRoot()->GetFirstChild();
  CXML_TreeNode* cfg = CXML_FindNode(document, "cfg");
  CXML_TreeNode* extra = cfg->AddChild(cfg, "extra", -1, kCXML_Element);
  extra->SetAttributeFloat("scale", 0.25f);
  extra->AddChild(extra, "a < b", -1, kCXML_Text);

  const std::string target = std::string(KIVO_TEST_BINARY_DIR) + "/written.xml";
  for (int mode : {0, 3, 4, 5}) {
    CAPTURE(mode);
    REQUIRE(tree->WriteFile(target.c_str(), document, mode));
    CHECK(xmllint_accepts(target));
    std::unique_ptr<CXML_Tree> again(CXML_LoadTree(target.c_str()));
    REQUIRE(again);
    CXML_TreeNode* v = CXML_FindNode(again->GetRoot(), "v");
    REQUIRE(v);
    if (mode != 5) CHECK(std::string(v->GetAttributeValueByName("n").CStr()) == "caf\xC3\xA9");
  }
  const std::string good = read_all(target);
  CHECK(good.find("\r\n") != std::string::npos);

  // A failing writer (a node without children) leaves the file as it was.
  CXML_TreeNode lonely;
  CHECK_FALSE(tree->WriteFile(target.c_str(), &lonely, 0));
  CHECK(read_all(target) == good);
  CHECK_FALSE(tree->WriteFile("/no/such/folder/out.xml", document, 0));
}

TEST_CASE("outline modes write one node per line", "[base]") {
  const std::string doc = "<a x=\"1\">\n<b>t</b></a>";
  CXML_Tree tree;
  REQUIRE(tree.ParseBuffer(doc.c_str(), static_cast<uint32_t>(doc.size()), "d", 0));
  CXML_TreeNode* a = CXML_FindNode(tree.GetRoot(), "a");
  CHECK(to_buffer(a, 2) == "a x=\"1\" \r\nb\r\n\tt\r\n");
  CHECK(to_buffer(a, 1) == "a x=\"1\" \r\n\n\r\nb\r\n\tt\r\n");
}

namespace {

// Runs f on a thread with a small stack, as a worker of the render pool has.
void on_small_stack(void (*f)()) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  REQUIRE(pthread_create(&thread, &attr, [](void* p) -> void* {
    reinterpret_cast<void (*)()>(p)();
    return nullptr;
  }, reinterpret_cast<void*>(f)) == 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

bool deep_parse_ok = false;
size_t deep_levels = 0;

}  // namespace

TEST_CASE("deeply nested documents build and tear down in linear time and flat stack",
          "[base]") {
  // 100,000 levels: each insertion walking its ancestors, or a recursive teardown, would take
  // minutes or overflow the small stack.
  on_small_stack([] {
    constexpr int kDepth = 100000;
    std::string doc;
    for (int i = 0; i < kDepth; ++i)
      doc += "<a>";
    for (int i = 0; i < kDepth; ++i)
      doc += "</a>";
    auto tree = std::make_unique<CXML_Tree>();
    deep_parse_ok = tree->ParseBuffer(doc.c_str(), static_cast<uint32_t>(doc.size()), "d", 1);
    deep_levels = 0;
    for (CXML_TreeNode* n = tree->GetRoot()->GetFirstChild(); n; n = n->GetFirstChild())
      ++deep_levels;
    tree.reset();

    CXML_TreeNode top;  // built by code, then a subtree move
    CXML_TreeNode* n = &top;
    for (int i = 0; i < kDepth; ++i)
      n = n->AddChild(n, "b", -1, kCXML_Element);
    CXML_TreeNode* middle = top.GetFirstChild()->GetFirstChild();
    CXML_TreeNode* other = top.AddChild(&top, "c", -1, kCXML_Element);
    if (!middle->MoveTo(other) || n->MoveTo(top.GetFirstChild()) == false)
      deep_levels = 0;
    if (other->MoveTo(middle->GetFirstChild()->GetFirstChild()))  // into its own subtree
      deep_levels = 0;
  });
  CHECK(deep_parse_ok);
  CHECK(deep_levels == 100001);  // the document node and its elements
}

TEST_CASE("markup made by code is written as markup, and a file holds one document",
          "[base]") {
  struct Case {
    const char* text;
    bool atTop;  // a sibling of the document element, else inside it
    bool ok;
  };
  const Case cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", true, true},
      {"<!-- made by code -->", true, true},
      {"<?kivo-note keep this?>", true, true},
      {"<![CDATA[x < y && z]]>", false, true},
      {"<!-- a -- b -->", true, false},
      {"<!-- ends in --->", true, false},
      {"<?pi one ?> two?>", true, false},
      {"<?xml-stylesheet href=\"a.xsl\"?>", true, true},
      {"<!DOCTYPE a>", true, false},
      {"<![CDATA[a]]>b]]>", false, false},
  };
  const std::string target = std::string(KIVO_TEST_BINARY_DIR) + "/markup.xml";
  for (const Case& c : cases) {
    CAPTURE(c.text);
    CXML_TreeNode top;
    CXML_TreeNode* element = top.AddChild(&top, "e", -1, kCXML_Element);
    element->AddChild(element, "text", -1, kCXML_Text);
    CXML_TreeNode* parent = c.atTop ? &top : element;
    parent->AddChild(parent, c.text, -1, kCXML_Text, nullptr, 0);
    CXML_Tree tree;
    const bool written = tree.WriteFile(target.c_str(), &top, 0);
    CHECK(written == c.ok);
    if (written) {
      CHECK(xmllint_accepts(target));
      CHECK(read_all(target).find(c.text) != std::string::npos);
    }
  }

  // The top level of a file: one element, and besides it only markup and white space.
  struct Shape {
    const char* what;
    int elements;
    const char* text;
    bool ok;
  };
  for (const Shape& c : {Shape{"one element", 1, "\r\n", true},
                         Shape{"two elements", 2, nullptr, false},
                         Shape{"no element", 0, "<!-- only -->", false},
                         Shape{"text at the top", 1, "loose words", false}}) {
    CAPTURE(c.what);
    CXML_TreeNode top;
    CXML_TreeNode* document = top.AddChild(&top, "doc", -1, kCXML_Document);
    for (int i = 0; i < c.elements; ++i)
      document->AddChild(document, "e", -1, kCXML_Element);
    if (c.text)
      document->AddChild(document, c.text, -1, kCXML_Text);
    CXML_Tree tree;
    CHECK(tree.WriteFile(target.c_str(), &top, 0) == c.ok);
    if (c.ok)
      CHECK(xmllint_accepts(target));
  }
}

TEST_CASE("attribute values keep tabs and line ends through a write and a reload", "[base]") {
  const char* value = "line 1\nline 2\tcol\r\nend";
  CXML_TreeNode top;
  CXML_TreeNode* e = top.AddChild(&top, "e", -1, kCXML_Element);
  e->SetAttribute("v", value);
  const std::string target = std::string(KIVO_TEST_BINARY_DIR) + "/values.xml";
  for (int mode : {0, 3, 5}) {
    CAPTURE(mode);
    CXML_Tree tree;
    REQUIRE(tree.WriteFile(target.c_str(), &top, mode));
    CHECK(xmllint_accepts(target));
    std::unique_ptr<CXML_Tree> again(CXML_LoadTree(target.c_str()));
    REQUIRE(again);
    CXML_TreeNode* read = CXML_FindNode(again->GetRoot(), "e");
    REQUIRE(read);
    if (mode == 5) {
      CXML_TreeNode* v = CXML_FindNode(read->GetFirstChild(), "v");
      REQUIRE(v);
      CHECK(std::string(v->GetFirstChild()->GetText()) == "line 1&#10;line 2&#9;col&#13;&#10;end");
    } else {
      CHECK(std::string(read->GetAttributeValueByName("v").CStr()) == value);
    }
  }
}

TEST_CASE("a text too long to store fails the parse", "[.][base][large]") {
  // 512 MiB of character data: past what a string can hold.
  std::string doc = "<a>";
  doc.append(size_t{1} << 29, 'x');
  doc += "</a>";
  CXML_Tree tree;
  CHECK_FALSE(tree.ParseBuffer(doc.c_str(), static_cast<uint32_t>(doc.size()), "d", 1));
  CHECK(std::string(tree.ErrorText()) == "a text is too long to be stored");
}
