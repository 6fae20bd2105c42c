#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pixlore::embed {

struct TableEntry {
  std::string path;  // relative, "/"-separated, no leading slash
  std::string compressed;
  std::vector<std::string> scriptHashes;
};

std::string brotliCompress(std::string_view bytes);

// C++ source defining pixlore::embeddedFiles() over the entries.
std::string tableSource(std::span<const TableEntry> entries);

}  // namespace pixlore::embed
