#include "dos/dos_path.h"

#include <vector>

#include "dos/failure_reason.h"
#include "dos/session_part.h"
#include "host/host.h"

namespace {

constexpr std::size_t kDosNameLimit = 79;

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 0x20) : c; }

HostEntry Inspect(const std::string& path, bool& failed) {
  HostEntry entry;
  if (HostResult result = SessionHost().Inspect(path, &entry); result.code != 0) {
    entry = HostEntry();
    failed = true;
    NoteFailure(path, result);
  }
  return entry;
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
  std::vector<std::string> names;
  if (SessionHost().ListDirectory(directory, &names).code != 0) return std::string();
  std::string best;
  for (const std::string& name : names) {
    if (!SameDosName(name, component)) continue;
    if (best.empty() || name < best) best = name;
  }
  return best;
}

// The name of the entry of `directory` that `component` names as the
// listing spells it: `component` itself when an entry has exactly that
// name, else the first that differs in ASCII letter case only; "" when the
// listing fails.
std::string SpellingInListing(const std::string& directory, std::string_view component) {
  std::vector<std::string> names;
  if (SessionHost().ListDirectory(directory, &names).code != 0) return std::string();
  std::string best;
  for (const std::string& name : names) {
    if (name == component) return name;
    if (SameDosName(name, component) && (best.empty() || name < best)) best = name;
  }
  return best;
}

HostPath Resolve(std::string_view name, bool spell_on_disk);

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

HostPath ResolveDosName(std::string_view name) { return Resolve(name, false); }

HostPath ResolveDosNameSpelledOnDisk(std::string_view name) { return Resolve(name, true); }

namespace {

HostPath Resolve(std::string_view name, bool spell_on_disk) {
  HostPath result;
  name = CutDosName(name);
  if (name.empty()) return result;

  std::string unix_name(name);
  for (char& c : unix_name) {
    if (c == '\\') c = '/';
  }
  // Each component with its offset in the name, for the on-disk spelling.
  struct Component {
    std::string_view text;
    std::size_t offset;
  };
  std::vector<Component> components;
  std::size_t at = 0;
  while (at < unix_name.size()) {
    std::size_t slash = unix_name.find('/', at);
    std::size_t end = slash == std::string::npos ? unix_name.size() : slash;
    if (end > at) components.push_back({std::string_view(unix_name).substr(at, end - at), at});
    at = end + 1;
  }

  result.disk_spelling.assign(name);
  std::string path = unix_name.front() == '/' ? "/" : "";
  // The components found as written, with the folder each was found in,
  // for their spelling on disk.
  struct AsWritten {
    std::size_t index;
    std::string folder;
  };
  std::vector<AsWritten> as_written;
  // With spell_on_disk: each component as the host path has it.
  std::vector<std::string> names(spell_on_disk ? components.size() : 0);
  for (std::size_t i = 0; i < components.size(); ++i) {
    std::string_view component = components[i].text;
    bool last = i + 1 == components.size();
    std::string exact = Join(path, component);
    if (spell_on_disk) names[i] = component;
    HostEntry entry;
    if (!result.directory_missing) entry = Inspect(exact, result.lookup_failed);
    bool found = entry.exists;
    bool dots = component == "." || component == "..";
    if (!found && !result.directory_missing && !dots) {
      std::string variant = FindCaseVariant(path, component);
      if (!variant.empty()) {
        exact = Join(path, variant);
        result.disk_spelling.replace(components[i].offset, variant.size(), variant);
        if (spell_on_disk) names[i] = variant;
        entry = Inspect(exact, result.lookup_failed);
        found = true;
      }
    } else if (found && spell_on_disk && !dots) {
      as_written.push_back({i, path});
    }
    // A directory on the way that is missing, or is a file, is a path not found.
    if (!last && (!found || !entry.directory)) result.directory_missing = true;
    if (last) {
      result.last_found = found && !result.directory_missing;
      if (result.last_found) result.entry = entry;
    }
    path = exact;
  }
  // A name of slashes only names the root.
  result.path = path.empty() ? unix_name.substr(0, 1) : path;
  if (components.empty()) {
    result.last_found = true;
    result.entry = Inspect(result.path, result.lookup_failed);
  }
  if (!spell_on_disk) return result;

  // Only a name that names an entry is spelled as the listings spell it.
  if (result.last_found) {
    for (const AsWritten& written : as_written) {
      std::string_view component = components[written.index].text;
      std::string on_disk = SpellingInListing(written.folder, component);
      if (on_disk.size() == component.size()) {
        result.disk_spelling.replace(components[written.index].offset, on_disk.size(), on_disk);
        names[written.index] = on_disk;
      }
    }
  }
  std::string disk_path = unix_name.front() == '/' ? "/" : "";
  for (const std::string& component : names) disk_path = Join(disk_path, component);
  result.disk_path = disk_path.empty() ? result.path : disk_path;
  return result;
}

}  // namespace
