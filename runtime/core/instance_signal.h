// A second start asks the running copy to come forward through a Unix stream socket in the user's
// runtime folder or in the private folder that holds the lock (see SocketPlace): no session bus is
// needed, and only the folder's user, or root for a start with sudo, can reach it. Each side still
// asks the kernel who the other is (SO_PEERCRED) and deals only with that user or root.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace rt {

class SocketPlace;

class InstanceListener {
 public:
  // Listens for requests on `folder`; nothing is listened to when its private folder cannot be
  // had or a copy listens there already.
  explicit InstanceListener(const std::filesystem::path &folder);
  ~InstanceListener();
  InstanceListener(const InstanceListener &) = delete;
  InstanceListener &operator=(const InstanceListener &) = delete;

  // Readable whenever TakeRequests has something to take; -1 when nothing is listened to.
  int Descriptor() const { return poller_; }
  // Takes some of what has come in, without ever waiting: true when a start asked for the copy
  // to come forward. A bounded number of starts is taken per call, so a flood of them holds up
  // the loop that calls it no longer than a few do; the rest keep the descriptor readable.
  bool TakeRequests();

 private:
  void Forget(int connection);

  int folder_ = -1;  // the private folder
  uid_t owner_ = 0;
  std::unique_ptr<SocketPlace> place_;
  ino_t socket_ = 0;
  int listener_ = -1;
  int poller_ = -1;  // the listener and the connections whose request has not come in yet
  std::vector<int> waiting_;
};

// Asks the copy listening on `folder` to come forward, without waiting on it: true when the request
// was handed to the folder user's copy.
bool AskRunningCopyToComeForward(const std::filesystem::path &folder);

}  // namespace rt
