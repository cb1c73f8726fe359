#include "runtime/core/instance_signal.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>

#include "runtime/core/instance_lock.h"

namespace rt {
namespace {

constexpr char kComeForward = 'F';
// A start that connects and sends nothing holds a descriptor; the oldest goes first.
constexpr size_t kMostWaiting = 8;
// Connections taken per call; each costs an accept and a read, so a turn of the loop stays short.
constexpr int kMostPerTurn = 8;
// Room for the starts that come while the copy is busy or stopped.
constexpr int kQueueLength = 64;

// A path to a socket through a descriptor: "/proc/self/fd/N" for the socket's own node, or with
// the name of one in the folder N. The path to the folder may be longer than an address holds.
struct Address {
  explicit Address(int fd, const char *name = nullptr) {
    address.sun_family = AF_UNIX;
    int n = std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d%s%s", fd, name ? "/" : "",
                          name ? name : "");
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + static_cast<size_t>(n) + 1);
  }
  const sockaddr *get() const { return reinterpret_cast<const sockaddr *>(&address); }
  sockaddr_un address{};
  socklen_t length = 0;
};

bool OfUser(int socket, uid_t owner) {
  ucred peer{};
  socklen_t length = sizeof peer;
  return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
         (peer.uid == owner || peer.uid == 0);
}

// A new socket connected, without waiting, to the socket `name` in `folder`; -1 when nothing
// listens there or its queue is full. The socket is reached as the node it is, never through a
// link put in its place, which could lead a start with sudo to another program's socket.
int Connect(int folder, const char *name) {
  int node = ::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (node < 0) return -1;
  struct stat info {};
  int s = ::fstat(node, &info) == 0 && S_ISSOCK(info.st_mode)
              ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)
              : -1;
  const Address address(node);
  if (s >= 0 && ::connect(s, address.get(), address.length) != 0) {
    ::close(s);
    s = -1;
  }
  ::close(node);
  return s;
}

}  // namespace

InstanceListener::InstanceListener(const std::filesystem::path &folder) {
  folder_ = OpenInstanceFolder(folder, true, owner_);
  if (folder_ < 0) return;
  place_ = std::make_unique<SocketPlace>(folder, folder_, owner_);
  const int at = place_->Folder();
  const char *name = place_->Name();
  const Address address(at, name);
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // A socket there already is another copy's, or what a killed one left and the lock clears.
  const bool bound = listener_ >= 0 && ::bind(listener_, address.get(), address.length) == 0;
  struct stat made {};
  if (bound && ::fstatat(at, name, &made, AT_SYMLINK_NOFOLLOW) == 0) {
    socket_ = made.st_ino;
    // A copy root started for the user must be reachable by the user's own second starts.
    if (made.st_uid != owner_) (void)::fchownat(at, name, owner_, static_cast<gid_t>(-1), AT_SYMLINK_NOFOLLOW);
  }
  poller_ = bound ? ::epoll_create1(EPOLL_CLOEXEC) : -1;
  epoll_event in{};
  in.events = EPOLLIN;
  in.data.fd = listener_;
  if (poller_ < 0 || ::listen(listener_, kQueueLength) != 0 ||
      ::epoll_ctl(poller_, EPOLL_CTL_ADD, listener_, &in) != 0) {
    if (poller_ >= 0) ::close(poller_);
    if (bound) ::unlinkat(at, name, 0);
    if (listener_ >= 0) ::close(listener_);
    poller_ = listener_ = -1;
    socket_ = 0;
  }
}

InstanceListener::~InstanceListener() {
  for (int c : waiting_) ::close(c);
  if (poller_ >= 0) ::close(poller_);
  if (listener_ >= 0) ::close(listener_);
  // The socket goes with the copy, unless another has taken its place meanwhile.
  struct stat there {};
  if (socket_ != 0 && ::fstatat(place_->Folder(), place_->Name(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
      there.st_ino == socket_) {
    ::unlinkat(place_->Folder(), place_->Name(), 0);
  }
  place_.reset();
  if (folder_ >= 0) ::close(folder_);
}

void InstanceListener::Forget(int connection) {
  ::close(connection);  // which also takes it out of the poller
  waiting_.erase(std::find(waiting_.begin(), waiting_.end(), connection));
}

bool InstanceListener::TakeRequests() {
  if (listener_ < 0) return false;
  for (int taken = 0; taken < kMostPerTurn;) {
    int c = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (c < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      break;
    }
    ++taken;
    epoll_event in{};
    in.events = EPOLLIN;
    in.data.fd = c;
    if (!OfUser(c, owner_) || ::epoll_ctl(poller_, EPOLL_CTL_ADD, c, &in) != 0) {
      ::close(c);
      continue;
    }
    if (waiting_.size() == kMostWaiting) Forget(waiting_.front());
    waiting_.push_back(c);
  }
  // A connection may be taken before its byte has come: it waits in the poller for it.
  bool requested = false;
  for (int c : std::vector<int>(waiting_)) {
    char request = 0;
    ssize_t n = ::recv(c, &request, 1, MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
    if (n == 1 && request == kComeForward) requested = true;
    Forget(c);
  }
  return requested;
}

// Nothing here blocks: a Unix socket's connect either finds room in the listener's queue at once,
// which the kernel keeps also for a copy that is stopped, or fails.
bool AskRunningCopyToComeForward(const std::filesystem::path &folder) {
  uid_t owner = 0;
  int instanceFolder = OpenInstanceFolder(folder, false, owner);
  if (instanceFolder < 0) return false;
  int s = -1;
  {
    const SocketPlace place(folder, instanceFolder, owner);
    s = Connect(place.Folder(), place.Name());
    if (s < 0 && place.InRuntimeFolder()) s = Connect(instanceFolder, SocketPlace::kInPrivateFolder);
  }
  ::close(instanceFolder);
  if (s < 0) return false;
  bool told = OfUser(s, owner) && ::send(s, &kComeForward, 1, MSG_DONTWAIT | MSG_NOSIGNAL) == 1;
  ::close(s);
  return told;
}

}  // namespace rt
