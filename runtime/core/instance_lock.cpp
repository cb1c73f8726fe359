#include "runtime/core/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace rt {
namespace {

constexpr const char *kInstanceFolderName = ".tovra-instance";

}  // namespace

// Close-on-exec: a program the running copy starts (the URL opener, a browser it leaves behind)
// must not keep the lock after the copy is gone. O_DIRECTORY and O_NONBLOCK: whatever else sits
// at the path, opening it fails at once and never waits. O_NOFOLLOW: a link put in the private
// folder's place leads nowhere.
int OpenInstanceFolder(const std::filesystem::path &folder, bool create, uid_t &owner) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (folder.empty()) return -1;
  int parent = ::open(folder.c_str(), kFlags);
  if (parent < 0) return -1;
  struct stat outer {};
  const uid_t me = ::geteuid();
  if (::fstat(parent, &outer) != 0 || (me != 0 && outer.st_uid != me)) {
    ::close(parent);
    return -1;
  }
  if (create) (void)::mkdirat(parent, kInstanceFolderName, 0700);
  int fd = ::openat(parent, kInstanceFolderName, kFlags | O_NOFOLLOW);
  ::close(parent);
  if (fd < 0) return -1;
  struct stat inner {};
  bool ours = ::fstat(fd, &inner) == 0 && S_ISDIR(inner.st_mode);
  // Root, started with sudo on the user's folder, made it: it is the user's all the same.
  if (ours && inner.st_uid != outer.st_uid && me == 0 && inner.st_uid == 0) {
    ours = ::fchown(fd, outer.st_uid, outer.st_gid) == 0;
    inner.st_uid = outer.st_uid;
  }
  // A file system that keeps no permission bits (FAT) refuses the change: the folder is then as
  // private as the file system lets anything be.
  if (ours && (inner.st_mode & 077) != 0) (void)::fchmod(fd, 0700);
  ours = ours && inner.st_uid == outer.st_uid;
  if (!ours) {
    ::close(fd);
    return -1;
  }
  owner = outer.st_uid;
  return fd;
}

SocketPlace::SocketPlace(const std::filesystem::path &folder, int instanceFolder, uid_t owner)
    : instance_(instanceFolder) {
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat info {};
  if (!runtime || *runtime != '/' || ::stat(folder.c_str(), &info) != 0) return;
  // The folder's device and inode name it however it is reached (a link, another spelling).
  name_ = "tovra-" + std::to_string(info.st_dev) + "-" + std::to_string(info.st_ino);
  runtime_ = ::open(runtime, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (runtime_ >= 0 && (::fstat(runtime_, &info) != 0 || info.st_uid != owner || (info.st_mode & 077) != 0)) {
    ::close(runtime_);
    runtime_ = -1;
  }
}

SocketPlace::~SocketPlace() {
  if (runtime_ >= 0) ::close(runtime_);
}

InstanceLock::InstanceLock(const std::filesystem::path &folder) {
  uid_t owner = 0;
  fd_ = OpenInstanceFolder(folder, true, owner);
  if (fd_ < 0) return;
  int result;
  do {
    result = ::flock(fd_, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    state_ = State::kHeld;
    SocketPlace place(folder, fd_, owner);
    if (place.InRuntimeFolder()) (void)::unlinkat(place.Folder(), place.Name(), 0);
    (void)::unlinkat(fd_, SocketPlace::kInPrivateFolder, 0);
  } else if (errno == EWOULDBLOCK) {
    state_ = State::kHeldElsewhere;
  }
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace rt
