/*
 * Maps a DOS name to a host path by walking it one component at a time from the root or the
 * current directory. While directories are found, a step tries the exact spelling, then a
 * directory scan that ignores ASCII case, and the spelling found becomes the base for the next
 * step. After a missing directory the rest is appended as typed, without asking the file system.
 */
#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

namespace {

constexpr std::size_t kDosNameLimit = 79;

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; }

// lstat does not follow a final symbolic link, so a dangling one counts as existing.
bool EntryExists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::string Join(const std::string& directory, std::string_view component) {
  std::string result = directory;
  if (!result.empty() && result.back() != '/') result += '/';
  result += component;
  return result;
}

// The entry of `directory` whose name equals `component` but for ASCII
// letter case, or the empty string when there is none.
std::string FindCaseVariant(const std::string& directory, std::string_view component) {
  // The directory is empty for the first component of a relative path. One that cannot be opened
  // gives the same answer as one without a match.
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return std::string();
  std::string best;
  while (const dirent* entry = readdir(dir)) {
    std::string_view name(entry->d_name);
    if (!SameDosName(name, component)) continue;
    // readdir promises no order; keeping the lowest name in byte order makes the choice
    // repeatable: between Data and DATA, DATA wins.
    if (best.empty() || name < std::string_view(best)) best.assign(name);
  }
  closedir(dir);
  return best;
}

}  // namespace

std::string_view CutDosName(std::string_view name) {
  std::size_t nul = name.find('\0');
  if (nul != std::string_view::npos) name = name.substr(0, nul);
  if (name.size() > kDosNameLimit) name = name.substr(0, kDosNameLimit);
  return name;
}

bool SameDosName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

HostPath ResolveDosName(std::string_view name) {
  HostPath result;
  name = CutDosName(name);
  if (name.empty()) return result;

  std::string unix_name(name);
  for (char& c : unix_name) {
    if (c == '\\') c = '/';
  }
  std::vector<std::string_view> components;
  std::string_view rest(unix_name);
  while (!rest.empty()) {
    std::size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    if (!part.empty()) components.push_back(part);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }

  std::string path = unix_name.front() == '/' ? "/" : "";
  for (std::size_t i = 0; i < components.size(); ++i) {
    std::string_view component = components[i];
    bool last = i + 1 == components.size();
    std::string exact = Join(path, component);
    // An exact match wins even where another spelling sorts lower.
    bool found = !result.directory_missing && EntryExists(exact);
    if (!found && !result.directory_missing && component != "." && component != "..") {
      std::string variant = FindCaseVariant(path, component);
      if (!variant.empty()) {
        exact = Join(path, variant);
        found = true;
      }
    }
    if (!found && !last) result.directory_missing = true;
    if (last) result.last_found = found;
    // With data/X.TXT on disk, DATA\x.txt becomes data here, then data/X.TXT.
    path = exact;
  }
  // A name of slashes only names the root.
  result.path = path.empty() ? unix_name.substr(0, 1) : path;
  if (components.empty()) result.last_found = true;
  return result;
}
