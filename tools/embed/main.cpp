// pixlore-embed <page folder> <output.cpp>
// Compresses every file of the page's build output into a generated C++ table, with the
// policy hashes of each page's scripts beside it.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

#include "embed/script_hashes.hpp"
#include "embed/table_source.hpp"

namespace fs = std::filesystem;
using pixlore::embed::TableEntry;

namespace {

// Reads the whole file in binary. The stream is checked again after copying because a failure
// partway through the read sets badbit.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw std::runtime_error("cannot read " + path.string());
  return std::move(bytes).str();
}

// Written beside the target and renamed over it, so a failed run leaves no half table.
void writeFile(const fs::path& path, const std::string& text) {
  const fs::path temp = path.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // The check comes after close so that errors while flushing the buffered text are caught too.
    if (!out) {
      std::error_code ignored;
      fs::remove(temp, ignored);
      throw std::runtime_error("cannot write " + temp.string());
    }
  }
  fs::rename(temp, path);
}

// Gathers every regular file under root and sorts the paths so the table has the same order on
// every run. Fails unless index.html sits at the top level.
std::vector<TableEntry> collect(const fs::path& root) {
  if (!fs::is_directory(root)) throw std::runtime_error(root.string() + " is not a folder");
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::ranges::sort(files);
  std::vector<TableEntry> entries;
  for (const fs::path& file : files) {
    TableEntry entry;
    // Each path is stored relative to root with "/" separators, so root/js/app.js becomes
    // "js/app.js".
    entry.path = file.lexically_relative(root).generic_string();
    const std::string bytes = readFile(file);
    // Only entries ending in .html get script hashes; all others keep an empty list.
    if (entry.path.ends_with(".html")) entry.scriptHashes = pixlore::embed::scriptHashes(bytes);
    entry.compressed = pixlore::embed::brotliCompress(bytes);
    entries.push_back(std::move(entry));
  }
  // Only a top-level index.html matches; a nested one such as "sub/index.html" does not count.
  if (std::ranges::find(entries, std::string("index.html"), &TableEntry::path) == entries.end()) {
    throw std::runtime_error(root.string() + " has no index.html: was the page built?");
  }
  return entries;
}

}  // namespace

int main(int argc, char** argv) {
  // Exits with 2 for wrong arguments, 1 for any failure reported by an exception, and 0 on
  // success.
  if (argc != 3) {
    std::cerr << "usage: pixlore-embed <page folder> <output.cpp>\n";
    return 2;
  }
  try {
    const std::vector<TableEntry> entries = collect(argv[1]);
    writeFile(argv[2], pixlore::embed::tableSource(entries));
  } catch (const std::exception& error) {
    std::cerr << "pixlore-embed: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
