/*
 * Finds which board entry a DOS name reaches, working only on a map of host paths. Resolve splits
 * a cut name at its backslashes and walks down from the board's top, keeping the host path reached
 * so far and looking up each component first as written, then through CaseVariant in another
 * letter case. The path helpers work on text alone and do not ask whether an entry exists.
 */
#include "board_names.h"

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace run_fuzz {
namespace {

// The entry of `directory` that `component` names but for ASCII letter case,
// the first in byte order; "" when there is none.
std::string CaseVariant(const Entries& entries, const std::string& directory,
                        const std::string& component) {
  for (const auto& [path, is_directory] : entries) {
    if (Parent(path) == directory && SameIgnoringCase(BaseName(path), component)) return path;
  }
  return "";
}

// The components of a cut DOS name and where each starts; empty ones
// (doubled or trailing backslashes) count for nothing.
std::vector<std::pair<std::size_t, std::string>> Components(const std::string& cut) {
  std::vector<std::pair<std::size_t, std::string>> components;
  for (std::size_t from = 0; from <= cut.size();) {
    // Without a further backslash the end is the text's size, so from becomes size + 1 and the
    // loop stops: "A\B" gives (0, "A") and (2, "B").
    std::size_t end = std::min(cut.find('\\', from), cut.size());
    if (end > from) components.emplace_back(from, cut.substr(from, end - from));
    from = end + 1;
  }
  return components;
}

}  // namespace

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 0x20) : a[i];
    char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 0x20) : b[i];
    if (x != y) return false;
  }
  return true;
}

std::string OtherCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 0x20);
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c + 0x20);
    }
  }
  return text;
}

std::string DiskCut(std::string_view name) {
  name = name.substr(0, name.find('\0'));
  return std::string(name.substr(0, 79));
}

std::string Join(const std::string& directory, const std::string& name) {
  return directory.empty() ? name : directory + "/" + name;
}

std::string Parent(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path is returned.
std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string Respelled(const std::string& path, bool other) {
  return other ? Join(Parent(path), OtherCase(BaseName(path))) : path;
}

Resolved Resolve(const Entries& entries, const std::string& cut) {
  Resolved r;
  r.spelled = cut;
  if (cut.empty()) {
    r.directory = true;  // the empty host path is the board's top
    return r;
  }
  std::vector<std::pair<std::size_t, std::string>> components = Components(cut);
  std::string at;
  bool found = true, directory = true;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const auto& [offset, component] = components[i];
    // Past a missing directory the rest is joined as written, "." and ".." included, and nothing
    // is looked up; way_exists never turns true again.
    if (!r.way_exists) {
      at = Join(at, component);
      found = directory = false;
    } else if (component == "." || component == "..") {
      if (component == "..") at = Parent(at);
      found = directory = true;
    } else {
      std::string next = Join(at, component);
      if (entries.count(next) == 0) {
        std::string variant = CaseVariant(entries, at, component);
        if (!variant.empty()) {
          // The variant has the component's length, so the offsets of later components still hold
          // in spelled.
          r.spelled.replace(offset, component.size(), BaseName(variant));
          next = variant;
        }
      }
      found = entries.count(next) != 0;
      directory = found && entries.at(next);
      at = next;
    }
    // A missing last component leaves way_exists true: with only the directory "sub",
    // "SUB\new.txt" gives the path "sub/new.txt", not found.
    if (i + 1 < components.size() && !(found && directory)) r.way_exists = false;
  }
  r.path = at;
  r.found = found && r.way_exists;
  r.directory = r.found && directory;
  return r;
}

std::string BackupName(const std::string& path) {
  // Without the size test, 1 - 3 would wrap for "B" and the result would be "BBAK".
  return path.substr(0, path.size() >= 3 ? path.size() - 3 : 0) + "BAK";
}

}  // namespace run_fuzz
