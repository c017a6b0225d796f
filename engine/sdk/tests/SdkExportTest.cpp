// The engine library loads on its own and exports its interface and nothing else.
#include <catch2/catch.hpp>

#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The demangled names of the library's defined dynamic symbols.
std::vector<std::string> exported_symbols(const std::string& path) {
  const std::string command = "nm -D --defined-only --demangle '" + path + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  REQUIRE(pipe);
  std::vector<std::string> names;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe.get())) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    // "<address> <kind> <name>"
    const size_t first = s.find(' ');
    const size_t second = first == std::string::npos ? first : s.find(' ', first + 1);
    if (second != std::string::npos) names.push_back(s.substr(second + 1));
  }
  return names;
}

bool is_interface_symbol(const std::string& name) {
  // The exported classes (their members, vtables and type information) and plug-in entry points.
  static const char* const kPrefixes[] = {"HvoAlert::", "vtable for Hvo", "typeinfo for Hvo",
                                          "typeinfo name for Hvo", "initLibModule"};
  for (const char* prefix : kPrefixes)
    if (name.rfind(prefix, 0) == 0) return true;
  return false;
}

}  // namespace

TEST_CASE("the engine library loads and exports only its interface", "[engine][sdk]") {
  void* library = dlopen(KIVO_ENGINE_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  INFO((library ? "" : dlerror()));
  REQUIRE(library != nullptr);
  CHECK(dlsym(library, "_ZN8HvoAlert14SetAlertObjectEPS_") != nullptr);
  // Helpers of base/ stay inside: the program's own copy can never bind to them.
  CHECK(dlsym(library, "_Z10BShowAlertiiil") == nullptr);
  dlclose(library);

  const std::vector<std::string> names = exported_symbols(KIVO_ENGINE_LIBRARY);
  REQUIRE_FALSE(names.empty());
  std::vector<std::string> foreign;
  for (const std::string& name : names)
    if (!is_interface_symbol(name)) foreign.push_back(name);
  INFO("first foreign symbol: " << (foreign.empty() ? std::string() : foreign.front()));
  CHECK(foreign.empty());
}
