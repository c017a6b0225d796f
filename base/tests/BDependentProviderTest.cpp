#include "base/BDependentProvider.h"

#include <catch2/catch.hpp>

#include <map>
#include <string>
#include <vector>

namespace {

// Names by address: a provider that is being destroyed is no longer a Node.
std::map<const void*, std::string> gNames;

// A node that logs what it hears, by name.
class Node : public BDependentProvider {
public:
  Node(std::string name, std::vector<std::string>& log) : fName(std::move(name)), fLog(log) {
    gNames[this] = fName;
  }
  void ProviderDeleted(BDependentProvider* provider) override {
    fLog.push_back(fName + " deleted-of " + gNames[provider]);
    if (fUnlinkOnDelete)
      provider->RemoveDependent(this);
    else
      BDependentProvider::ProviderDeleted(provider);
  }
  void ProviderChanged(BDependentProvider* provider, Message*) override {
    fLog.push_back(fName + " changed");
    if (fUnlinkOnChange)
      provider->RemoveDependent(this);
  }
  std::string fName;
  std::vector<std::string>& fLog;
  bool fUnlinkOnDelete = false;
  bool fUnlinkOnChange = false;
};

}  // namespace

TEST_CASE("links are symmetric and recorded once", "[base]") {
  std::vector<std::string> log;
  Node a("a", log), b("b", log);
  a.AddDependent(&b);
  a.AddDependent(&b);
  a.AddDependent(nullptr);
  CHECK(a.CountDependents() == 1);
  CHECK(b.CountProviders() == 1);
  CHECK(b.HasProvider(&a));
  a.RemoveDependent(&b);
  CHECK(a.CountDependents() == 0);
  CHECK(b.CountProviders() == 0);
  a.NotifyDependents(nullptr);  // empty list
  Node c("c", log);
  c.NotifyDependents(nullptr);  // no list at all
  CHECK(log.empty());
}

TEST_CASE("a destroyed provider tells its dependents last first", "[base]") {
  std::vector<std::string> log;
  Node d1("d1", log), d2("d2", log), d3("d3", log);
  d2.fUnlinkOnDelete = true;  // unlinks itself during the walk
  {
    Node p("p", log);
    p.AddDependent(&d1);
    p.AddDependent(&d2);
    p.AddDependent(&d3);
  }
  CHECK(log == std::vector<std::string>{"d3 deleted-of p", "d2 deleted-of p", "d1 deleted-of p"});
  CHECK(d1.CountProviders() == 0);
  CHECK(d2.CountProviders() == 0);
  CHECK(d3.CountProviders() == 0);
}

TEST_CASE("a destroyed dependent leaves all its providers", "[base]") {
  std::vector<std::string> log;
  Node p1("p1", log), p2("p2", log);
  {
    Node d("d", log);
    p1.AddDependent(&d);
    p2.AddDependent(&d);
  }
  CHECK(p1.CountDependents() == 0);
  CHECK(p2.CountDependents() == 0);
  CHECK(log.empty());
}

TEST_CASE("a dependent that unlinks itself while notified does not hide its neighbour", "[base]") {
  std::vector<std::string> log;
  Node p("p", log), a("a", log), b("b", log), c("c", log);
  a.fUnlinkOnChange = true;
  p.AddDependent(&a);
  p.AddDependent(&b);
  p.AddDependent(&c);
  p.NotifyDependents(nullptr);
  CHECK(log == std::vector<std::string>{"a changed", "b changed", "c changed"});
  CHECK(p.CountDependents() == 2);
}
