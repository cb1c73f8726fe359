// One running copy per folder.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace rt {

// Opens the private folder, inside `folder`, where the copy that runs on `folder` keeps its lock
// (and hears second starts when there is no runtime folder); -1 when there is none to be had. Only
// the user who owns `folder` (and root, for a start with sudo) may open it: the private folder is
// that user's, 0700 where the file system keeps permission bits, and made when missing if
// `create`; `owner` becomes that user. A folder of another user, or a private folder that is not
// that user's own, gives -1, so that nobody else can take the lock or reach the copy.
int OpenInstanceFolder(const std::filesystem::path &folder, bool create, uid_t &owner);

// Where the copy running on a folder hears second starts: a socket named for the folder in the
// runtime folder ($XDG_RUNTIME_DIR, which can always hold a socket, wherever the preferences are)
// when that is the folder owner's own and private, else "socket" in the folder's private folder.
class SocketPlace {
 public:
  // `instanceFolder`, the open private folder of `folder`, is the caller's and must outlive this.
  SocketPlace(const std::filesystem::path &folder, int instanceFolder, uid_t owner);
  ~SocketPlace();
  SocketPlace(const SocketPlace &) = delete;
  SocketPlace &operator=(const SocketPlace &) = delete;

  int Folder() const { return runtime_ >= 0 ? runtime_ : instance_; }
  const char *Name() const { return runtime_ >= 0 ? name_.c_str() : kInPrivateFolder; }
  // Whether the place is in the runtime folder: a second start whose environment names another
  // runtime folder than the copy's also looks in the private folder.
  bool InRuntimeFolder() const { return runtime_ >= 0; }
  static constexpr const char *kInPrivateFolder = "socket";

 private:
  int runtime_ = -1;
  int instance_;
  std::string name_;
};

// An flock on the private folder of a folder, held while this object lives. No other user may
// open it, and the lock is on the folder itself, not on a file that could be removed as stale. The
// kernel drops it with the process however the process ends, so a copy that was killed or crashed
// never blocks the next start; whoever takes it next clears away the sockets such a copy left.
class InstanceLock {
 public:
  enum class State {
    kHeld,           // this process is the running copy
    kHeldElsewhere,  // another process holds the lock
    kUnavailable,    // no lock could be had (no such folder, not a folder, another user's, no locks)
  };

  explicit InstanceLock(const std::filesystem::path &folder);
  ~InstanceLock();
  InstanceLock(const InstanceLock &) = delete;
  InstanceLock &operator=(const InstanceLock &) = delete;

  State state() const { return state_; }

 private:
  int fd_ = -1;
  State state_ = State::kUnavailable;
};

}  // namespace rt
