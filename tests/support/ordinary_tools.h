#pragma once
// The tools of an ordinary tools/list reply, for tests and benchmarks of large lists.
#include <cstddef>
#include <string>

namespace md::test {

// One tool as servers write it: a name, a description and a small input schema.
inline std::string ordinary_tool(std::size_t n) {
  const std::string name = "tool_" + std::to_string(n);
  return R"({"name":")" + name + R"(","description":"Looks up the records of )" + name +
         R"( that match a query","inputSchema":{"type":"object","properties":{"query":{"type":"string",)"
         R"("description":"What to look for"},"limit":{"type":"integer","minimum":1}},"required":["query"]}})";
}

}  // namespace md::test
