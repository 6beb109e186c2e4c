// Names on the board, as DOS resolves them: the run fuzzer's own reading of
// the board it built, to tell which file a bulletin name or its backup's
// name reaches. Host paths use '/' between components; DOS names '\'.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace run_fuzz {

// The board's entries: host path -> true for a directory.
using Entries = std::map<std::string, bool>;

// True when `a` and `b` differ at most in ASCII letter case: "Bday.txt" and
// "BDAY.TXT".
bool SameIgnoringCase(std::string_view a, std::string_view b);

// `text` with each ASCII letter in the other case: "Bday.1" -> "bDAY.1".
std::string OtherCase(std::string text);

// The name as it reaches the disk: up to its first NUL, at most 79 bytes.
std::string DiskCut(std::string_view name);

// Host path helpers: Join("sub", "B") -> "sub/B", Join("", "B") -> "B";
// Parent("sub/B") -> "sub", Parent("B") -> ""; BaseName("sub/B") -> "B".
std::string Join(const std::string& directory, const std::string& name);
std::string Parent(const std::string& path);
std::string BaseName(const std::string& path);

// `path` with its last component in the other letter case when `other`.
std::string Respelled(const std::string& path, bool other);

// Where a cut DOS name leads on the board.
struct Resolved {
  std::string path;        // the host path it reaches
  std::string spelled;     // the cut name with each entry found spelled as on the board
  bool found = false;      // the last component names an entry
  bool directory = false;  // ... a directory (the board's top for an empty name)
  bool way_exists = true;  // every directory on the way exists
};

// Resolves a cut DOS name as the board's DOS rules do: backslashes between
// components, "." and "..", each component as written or else in another
// letter case. "SUB\\bday.txt" on a board with "sub/BDAY.TXT" reaches
// that file, spelled "sub\\BDAY.TXT".
Resolved Resolve(const Entries& entries, const std::string& cut);

// The bulletin path's last three characters replaced by "BAK":
// "BDAY.TXT" -> "BDAY.BAK", "B" -> "BAK".
std::string BackupName(const std::string& path);

}  // namespace run_fuzz
