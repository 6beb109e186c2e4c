#include "run_board.h"

#include <cstddef>

namespace run_fuzz {
namespace {

constexpr char kPrevious[] = "the previous bulletin\r\n";
constexpr char kOlder[] = "an older backup\r\n";
constexpr char kBystander[] = "a bystander\r\n";
constexpr char kAnotherRuns[] = "another run's bulletin, half written\r\n";

void AddEntry(Board& board, MemoryHost& host, const std::string& path, bool directory) {
  for (std::string at = Parent(path); !at.empty(); at = Parent(at)) board.entries[at] = true;
  board.entries[path] = directory;
  if (directory) host.MakeDirectory(path);
}

void AddFile(Board& board, MemoryHost& host, const std::string& path, const std::string& bytes,
             bool read_only = false) {
  AddEntry(board, host, path, false);
  board.files[path] = bytes;
  if (read_only) board.read_only.insert(path);
  host.WriteFile(path, bytes);
  host.SetReadOnly(path, read_only);
}

std::string ConfigBytes(const RunInput& in) {
  std::string lines[9] = {in.bulletin_path,
                          kMainDirectoryChoices[in.main_dir_form].config_line,
                          in.colour_line,
                          in.board_name,
                          in.trailer,
                          in.level_line,
                          in.switch_lines[0],
                          in.switch_lines[1],
                          in.switch_lines[2]};
  std::string bytes;
  for (int i = 0; i < in.config_lines; ++i) bytes += lines[i] + (in.lone_cr ? "\r" : "\r\n");
  if (in.ctrl_z) bytes += "\x1a";
  return bytes;
}

}  // namespace

std::string UserFileBytes(const RunInput& in) {
  std::string bytes;
  std::size_t total = in.cut_short.size();
  for (const RepeatedRecord& repeated : in.records)
    total += repeated.bytes.size() * static_cast<std::size_t>(repeated.repeat);
  bytes.reserve(total);
  for (const RepeatedRecord& repeated : in.records) {
    for (int copy = 0; copy < repeated.repeat; ++copy) bytes += repeated.bytes;
  }
  bytes += in.cut_short;
  return bytes;
}

namespace {

// Puts the user file and the configuration on the host.
void PlaceConfigAndUserFile(const RunInput& in, MemoryHost& host, Board& board) {
  AddEntry(board, host, "sub", true);

  const char* argument = kConfigArguments[in.config_argument];
  board.config_shown = argument == nullptr ? "candles.cfg" : argument;
  board.config_path = in.config_argument == 3 ? "sub/board.cfg" : "candles.cfg";
  if (in.config_state == 0 || in.config_state == 2) {
    AddFile(board, host, board.config_path, ConfigBytes(in), in.config_state == 2);
  } else if (in.config_state == 3) {
    AddEntry(board, host, board.config_path, true);
  }

  const MainDirectoryChoice& choice = kMainDirectoryChoices[in.main_dir_form];
  std::string main_dir = in.capitals ? OtherCase(choice.host_folder) : choice.host_folder;
  std::string line = choice.config_line;
  board.main_dir_shown = !line.empty() && line.back() == '\\' ? line : line + "\\";
  std::string mwork = Join(main_dir, in.capitals ? "MWORK" : "mwork");
  board.user_file = Join(mwork, in.capitals ? "USERS.DAT" : "users.dat");
  if (in.user_file_state == 0) {
    // The user file can be large: it goes to the host without a copy, and
    // is checked against the records after the run.
    AddEntry(board, host, board.user_file, false);
    host.WriteFile(board.user_file, UserFileBytes(in));
    host.SetReadOnly(board.user_file, in.user_file_read_only);
    board.user_file_present = true;
  } else if (in.user_file_state == 1) {
    AddEntry(board, host, mwork, true);
  } else if (in.user_file_state == 2) {
    AddEntry(board, host, board.user_file, true);
  } else if (!main_dir.empty()) {
    AddEntry(board, host, main_dir, true);
  }
}

// Line 1 and its backup's name, cut for the disk and resolved on the board.
struct BulletinNames {
  std::string cut;
  Resolved target;
  std::string backup_cut;
  Resolved backup;
  bool backup_is_bulletin = false;    // the two names are one
  bool backup_leaves_folder = false;  // "BAK" replaces part of the folder
};

// Places the previous bulletin, a bystander and an older backup for line 1,
// and resolves the names on the board they make.
BulletinNames PlaceBulletinNeighbours(const RunInput& in, MemoryHost& host, Board& board) {
  BulletinNames names;
  names.cut = DiskCut(in.bulletin_path);
  names.target = Resolve(board.entries, names.cut);
  const std::string& cut = names.cut;
  Resolved& target = names.target;
  bool free_name = !cut.empty() && target.way_exists && !target.found;
  if (in.place_previous && free_name) {
    AddFile(board, host, Respelled(target.path, in.previous_other_case), kPrevious,
            in.previous_read_only);
    target = Resolve(board.entries, cut);
  }
  if (in.bystander && !cut.empty() && target.way_exists && !target.directory) {
    std::string other = Join(Parent(target.path).empty() ? "sub" : "", BaseName(target.path));
    if (board.entries.count(other) == 0) AddFile(board, host, other, kBystander);
  }
  board.bulletin_target = target.path;

  // The backup's name comes from the bulletin's name as spelled on the board.
  std::string disk_path = target.spelled + in.bulletin_path.substr(cut.size());
  names.backup_cut = DiskCut(BackupName(disk_path));
  const std::string& backup_cut = names.backup_cut;
  names.backup_is_bulletin = SameIgnoringCase(DiskCut(disk_path), backup_cut);
  // The three characters the backup's name replaces must not reach into the
  // folder part (a backslash, slash or drive colon).
  auto folder_part = [](const std::string& name) {
    std::size_t end = name.find_last_of("\\/:");
    return end == std::string::npos ? std::string() : name.substr(0, end + 1);
  };
  names.backup_leaves_folder = folder_part(DiskCut(disk_path)) != folder_part(backup_cut);
  names.backup = Resolve(board.entries, backup_cut);
  Resolved& backup = names.backup;
  if (backup.way_exists && !backup.found) board.backup_target = backup.path;
  if (in.place_older && !names.backup_is_bulletin && backup.way_exists && !backup.found) {
    AddFile(board, host, Respelled(backup.path, in.older_other_case), kOlder, in.older_read_only);
    backup = Resolve(board.entries, backup_cut);
  }
  return names;
}

// Works out from the names where the run is to write the bulletin and make
// the backup.
void ExpectBulletinPlaces(const BulletinNames& names, Board& board) {
  const Resolved& target = names.target;
  const Resolved& backup = names.backup;
  if (!target.way_exists || target.directory) return;  // nothing can be created there
  if (target.found) {
    // A read-only file counts as absent, and cannot be emptied either.
    auto previous = board.files.find(target.path);
    if (previous == board.files.end() || board.read_only.count(target.path) != 0) return;
    board.previous = true;
    board.previous_bytes = previous->second;
    if (names.backup_is_bulletin || names.backup_leaves_folder || !backup.way_exists) return;
    if (backup.found) {
      // An older backup is erased first; one that cannot be is in the way.
      if (board.files.count(backup.path) == 0 || board.read_only.count(backup.path) != 0) return;
      board.older = backup.path;
    }
    Entries without_older = board.entries;
    without_older.erase(board.older);
    Resolved made = Resolve(without_older, names.backup_cut);
    if (made.found) return;
    board.backup = made.path;
  } else if (names.backup_is_bulletin || names.backup_leaves_folder) {
    // The first night has no backup to make, but a name that could never
    // have one is refused all the same.
    return;
  }
  board.bulletin_file = target.path;
  board.creatable = true;
}

}  // namespace

Board BuildBoard(const RunInput& in, MemoryHost& host) {
  Board board;
  PlaceConfigAndUserFile(in, host, board);
  if (in.bulletin_path.empty()) {
    board.stdout_bulletin = true;
    board.creatable = true;
    return board;
  }
  ExpectBulletinPlaces(PlaceBulletinNeighbours(in, host, board), board);
  if (in.held_by_another_run && board.creatable) {
    board.held = NewBulletinPath(board);
    AddFile(board, host, board.held, kAnotherRuns);
    host.SetHeldByAnotherRun(board.held, true);
  }
  return board;
}

std::string NewBulletinPath(const Board& board) {
  return board.bulletin_target.empty() ? std::string() : board.bulletin_target + ".candles-new";
}

bool IsUserFile(std::string_view bytes, const RunInput& in) {
  std::size_t at = 0;
  for (const RepeatedRecord& repeated : in.records) {
    for (int copy = 0; copy < repeated.repeat; ++copy, at += repeated.bytes.size()) {
      if (bytes.substr(at, repeated.bytes.size()) != repeated.bytes) return false;
    }
  }
  return bytes.substr(at) == in.cut_short;
}

}  // namespace run_fuzz
