// Folders for the file tests, and bytes made by another process, as references made by other
// programs reach the bundle.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fake {

// A fresh folder, removed with everything in it afterwards: in the tests' temporary folder (on
// the machine's large mounts), or on the tmpfs at /dev/shm, a mount of its own, when asked for
// one. `path()` is empty when there is no such tmpfs.
class ScratchFolder {
 public:
  enum Where { kTemporary, kTmpfs };
  explicit ScratchFolder(Where where = kTemporary);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder &) = delete;
  ScratchFolder &operator=(const ScratchFolder &) = delete;

  const std::string &path() const { return path_; }
  // `levels` nested folders below `from`; gives the innermost.
  static std::string MakeNested(const std::string &from, size_t levels);

 private:
  std::string path_;
};

// Runs `work` in a child process; its exit status, or -1 when it did not exit.
int InOtherProcess(const std::function<int()> &work);

// The bytes `make` gives in a child process; nothing when it gives none.
std::optional<std::string> BytesFromOtherProcess(const std::function<std::optional<std::string>()> &make);

// Runs `work` in a child process with a mount namespace of its own, where it may mount and
// unmount at will; what it reports ("" for nothing amiss), or nothing when no namespace can be
// had (not root). Mounts made there vanish with it.
std::optional<std::string> InOwnMountNamespace(const std::function<std::string()> &work);
// A fresh tmpfs at `folder` (made if missing); false when it cannot be mounted.
bool MountTmpfs(const std::string &folder);

// File systems of their own, to mount in such a process. Each gives "" when the file system is
// mounted at `folder` (made if missing), or why it cannot be (not root, no loop device, no mkfs,
// a kernel without it), for the caller to skip with. An image is a sparse file at `image`, on a
// loop device that is released when the file system is unmounted, as it is when the process
// ends; the caller removes the image afterwards.
std::string MountExt4Image(const std::string &image, const std::string &folder);
std::string MountBtrfsImage(const std::string &image, const std::string &folder);
// An overlay whose lower and upper layers are on two tmpfs mounts of their own below `layers`,
// with inode numbers kept apart by xino: `fillLower` fills the lower layer (given its path)
// before the overlay is mounted, and must leave at least one entry in its root folder, by
// which the shifted inode numbers are checked.
std::string MountXinoOverlay(const std::string &layers, const std::string &folder,
                             const std::function<void(const std::string &lower)> &fillLower);
// Makes the ext4 mounted at `folder` fail every later open and read with an I/O error, as a disk
// that has gone away; "" or why not.
std::string ShutDownExt4(const std::string &folder);
// An ext4 at `folder` whose files open but whose bytes fail to read with an I/O error: its image
// lies on a second ext4 below `layers` that is shut down once `fill` has written the files (given
// the folder) and their bytes have left the cache; "" or why not.
std::string MountExt4FailingReads(const std::string &layers, const std::string &folder,
                                  const std::function<void(const std::string &folder)> &fill);
// The overlay of MountXinoOverlay mounted again at `folder`, on the same layers.
std::string MountOverlayAgain(const std::string &layers, const std::string &folder);

// A loop device that holds one image at a time for as long as this lives (the kernel lets it go
// when the process ends): a file system is unmounted from it and mounted again, or another image
// swapped in, as one stick follows another in the same port.
class LoopDevice {
 public:
  LoopDevice() = default;
  ~LoopDevice();
  LoopDevice(const LoopDevice &) = delete;
  LoopDevice &operator=(const LoopDevice &) = delete;

  // "" once `image` is on a free device, or why not.
  std::string Attach(const std::string &image, bool readOnly = false);
  // Another image on the same device, whose file system is unmounted; "" or why not.
  std::string Swap(const std::string &image);
  const std::string &path() const { return path_; }

 private:
  std::string Configure(const std::string &image);

  int fd_ = -1;
  bool readOnly_ = false;
  std::string path_;
};

// A new image of `megabytes` at `image`, formatted by `format` with the image's path added last.
std::string MakeImage(const std::string &image, long megabytes, std::vector<std::string> format);
// The kernel's file system `type` from the device at `folder` (made if missing).
std::string MountDevice(const LoopDevice &device, const std::string &folder, const char *type, bool readOnly = false);

// A squashfs image of the items in `folder` at `image`, `megabytes` long whatever it holds, so that
// images swap on a read-only device; its times are all 0, so two of the same layout differ only in
// the bytes of their files.
std::string MakeSquashfsImage(const std::string &folder, const std::string &image, long megabytes);

// A FUSE file system at `folder`, served by the program of `arguments`, which must stay in the
// foreground: "" once it is mounted there, or why not (no /dev/fuse, no such program, it ended).
// The server ends with this process at the latest.
std::string MountFuse(const std::vector<std::string> &arguments, const std::string &folder);
// Unmounts what is mounted at `folder` and waits for a FUSE server started by MountFuse to end. A
// server that does not answer within seconds has its connection aborted, and then is killed, so
// this never hangs. "" or what went wrong.
std::string Unmount(const std::string &folder);

// Subvolumes and snapshots on a mounted btrfs, by its own tool; "" or why not.
std::string MakeBtrfsSubvolume(const std::string &path);
std::string MakeBtrfsSnapshot(const std::string &from, const std::string &to);

// Runs a program, found on PATH or in the system's sbin folders, with these arguments (the
// first is its name) and no shell; "" when it exits 0, otherwise what went wrong with the last
// line of what it printed.
std::string RunProgram(const std::vector<std::string> &arguments);

}  // namespace fake
