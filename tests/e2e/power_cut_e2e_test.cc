// A real power cut after a good night: the board on a small ext4 file
// system of its own (an image on a loop device), one night, then the file
// system shut down without writing its journal out (EXT4_IOC_SHUTDOWN with
// EXT4_GOING_FLAGS_NOLOGFLUSH: what stands on the disk is what a power cut
// at that moment would leave), unmounted and mounted again. The new
// bulletin is there whole and the previous one is its backup. Needs root,
// a loop device and mkfs.ext4; without them the test says so and is
// skipped.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/board_test.h"
#include "support/expected_text.h"
#include "support/lakeside_board.h"

namespace {

// From the kernel's fs/ext4/ext4.h, which no installed header has.
constexpr unsigned long kExt4ShutDown = _IOR('X', 125, std::uint32_t);
constexpr std::uint32_t kExt4ShutDownWithoutLogFlush = 0x2;

constexpr char kLastNight[] = "last night's bulletin\r\n";

void WriteFileAt(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  EXPECT_TRUE(out.good()) << path;
}

// The file's bytes, or "(no file)".
std::string ReadFileAt(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "(no file)";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A tool run for the test; its exit code, with what it printed kept for a
// failure's message.
int RunTool(const std::vector<std::string>& argv, std::string* said = nullptr) {
  ChildOptions options;
  ChildResult result = RunChild(argv, options);
  if (said != nullptr) *said = result.output + result.error_output + result.start_error;
  return result.exit_code;
}

// An ext4 file system in an image file, mounted at `mount_point` from a loop
// device, and everything undone when the object goes.
class LoopFileSystem {
 public:
  explicit LoopFileSystem(const TempBoard& scratch)
      : image_(scratch.Path("ext4.img")), mount_point_(scratch.Path("mnt")) {}
  ~LoopFileSystem() {
    if (mounted_) RunTool({"/usr/bin/umount", mount_point_});
    if (!device_.empty()) RunTool({"/usr/sbin/losetup", "-d", device_});
  }
  LoopFileSystem(const LoopFileSystem&) = delete;
  LoopFileSystem& operator=(const LoopFileSystem&) = delete;

  // Makes and mounts it; "" on success, else why not.
  std::string Make() {
    std::string said;
    int fd = open(image_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ftruncate(fd, 32 << 20) != 0) return "the image cannot be made";
    close(fd);
    if (RunTool({"/usr/sbin/mkfs.ext4", "-q", "-F", image_}, &said) != 0) {
      return "mkfs.ext4: " + said;
    }
    if (RunTool({"/usr/sbin/losetup", "-f", "--show", image_}, &said) != 0) {
      return "no loop device: " + said;
    }
    device_ = said.substr(0, said.find('\n'));
    mkdir(mount_point_.c_str(), 0755);
    return Mount();
  }

  std::string Mount() {
    std::string said;
    if (RunTool({"/usr/bin/mount", "-t", "ext4", device_, mount_point_}, &said) != 0) {
      return "mount: " + said;
    }
    mounted_ = true;
    return "";
  }

  // Everything on the file system reaches the disk (the board as it was
  // before the night).
  void Sync() const {
    int fd = open(mount_point_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(syncfs(fd), 0);
    close(fd);
  }

  // The power cut, then the file system as the disk holds it.
  void CutThePowerAndMountAgain() {
    int fd = open(mount_point_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::uint32_t flags = kExt4ShutDownWithoutLogFlush;
    EXPECT_EQ(ioctl(fd, kExt4ShutDown, &flags), 0) << std::strerror(errno);
    close(fd);
    std::string said;
    ASSERT_EQ(RunTool({"/usr/bin/umount", mount_point_}, &said), 0) << said;
    mounted_ = false;
    ASSERT_EQ(Mount(), "");
  }

  const std::string& MountPoint() const { return mount_point_; }

 private:
  std::string image_;
  std::string mount_point_;
  std::string device_;
  bool mounted_ = false;
};

class PowerCutTest : public BoardTest, public ::testing::WithParamInterface<ProgramUnderTest> {
 protected:
  PowerCutTest() : BoardTest(GetParam()) {}
};

TEST_P(PowerCutTest, AfterAGoodNightTheNewBulletinAndItsBackupSurviveAPowerCut) {
  CANDLES_SKIP_FOR_WINDOWS_PROGRAMS("one power cut, on the Linux programs");
  if (geteuid() != 0) GTEST_SKIP() << "a loop-mounted file system needs root";
  for (const char* tool : {"/usr/sbin/mkfs.ext4", "/usr/sbin/losetup", "/usr/bin/mount"}) {
    if (access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed";
  }
  if (access("/dev/loop-control", F_OK) != 0) GTEST_SKIP() << "this machine has no loop devices";
  LoopFileSystem disk(board_);
  if (std::string why = disk.Make(); !why.empty()) GTEST_SKIP() << why;

  // Given the board on that disk, all of it on the disk
  const std::string root = disk.MountPoint();
  WriteFileAt(root + "/candles.cfg", ConfigText(ConfigLines{}));
  mkdir((root + "/bbs").c_str(), 0755);
  mkdir((root + "/bbs/mwork").c_str(), 0755);
  WriteFileAt(root + "/" + kUserFile, UserFileBytes(Layout(), LakesideUsers()));
  WriteFileAt(root + "/BDAY.TXT", kLastNight);
  disk.Sync();

  // When a night runs there, and the power goes right after it
  RunResult run = RunCandles(Program().path, root, {}, kFriday3May1996);
  ASSERT_EQ(run.exit_code, 0) << run.output << run.error_output;
  EXPECT_EQ(run.output, SuccessConsole(Program(), "BDAY.BAK", 9));
  disk.CutThePowerAndMountAgain();

  // Then the disk holds the new bulletin whole and the previous one as its
  // backup, and nothing else of the night
  EXPECT_EQ(ReadFileAt(root + "/BDAY.TXT"), LakesideBulletin(false));
  EXPECT_EQ(ReadFileAt(root + "/BDAY.BAK"), kLastNight);
  EXPECT_EQ(ReadFileAt(root + "/BDAY.TXT.candles-new"), "(no file)");
  EXPECT_EQ(ReadFileAt(root + "/BDAY.TXT.candles-old"), "(no file)");
}

CANDLES_INSTANTIATE_FOR_BOTH_PROGRAMS(PowerCutTest);

}  // namespace
