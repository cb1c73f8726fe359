// The lock that keeps one running copy: taken once per folder, by the folder's user or root and by
// nobody else, dropped with its process however it ends, never handed to the programs the copy
// starts, and never waiting on what sits at its path. The running copy hears a second start of its
// own user or root, and of no other, a few at a time.
#include "runtime/core/instance_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/instance_signal.h"
#include "tests/plugin/file_fixtures.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;
using State = rt::InstanceLock::State;

class InstanceLock : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tovra-lock-XXXXXX";
    scratch = mkdtemp(tmpl);
    lockedFolder = scratch / "folder";
    fs::create_directory(lockedFolder);
    // Without a runtime folder the socket is in the private folder, where these tests look for it.
    if (const char *runtime = getenv("XDG_RUNTIME_DIR")) savedRuntime = runtime;
    unsetenv("XDG_RUNTIME_DIR");
  }
  void TearDown() override {
    savedRuntime ? setenv("XDG_RUNTIME_DIR", savedRuntime->c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
    fs::remove_all(scratch);
  }

  fs::path scratch;
  fs::path lockedFolder;
  std::optional<std::string> savedRuntime;
};

TEST_F(InstanceLock, SecondTakerIsRefusedUntilTheFirstLetsGo) {
  std::optional<rt::InstanceLock> first(std::in_place, lockedFolder);
  EXPECT_EQ(first->state(), State::kHeld);
  EXPECT_EQ(rt::InstanceLock(lockedFolder).state(), State::kHeldElsewhere);
  EXPECT_EQ(rt::InstanceLock(scratch).state(), State::kHeld);
  // Through a link the folder is the same one.
  fs::create_directory_symlink(lockedFolder, scratch / "link");
  EXPECT_EQ(rt::InstanceLock(scratch / "link").state(), State::kHeldElsewhere);
  first.reset();
  EXPECT_EQ(rt::InstanceLock(lockedFolder).state(), State::kHeld);
}

TEST_F(InstanceLock, KilledHolderLeavesTheLockFree) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    rt::InstanceLock lock(lockedFolder);
    rt::InstanceListener listener(lockedFolder);
    const char held = lock.state() == State::kHeld && listener.Descriptor() >= 0 ? 'y' : 'n';
    (void)!write(ready[1], &held, 1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  close(ready[0]);
  EXPECT_EQ(held, 'y');
  EXPECT_EQ(rt::InstanceLock(lockedFolder).state(), State::kHeldElsewhere);
  kill(holder, SIGKILL);
  ASSERT_EQ(waitpid(holder, nullptr, 0), holder);
  EXPECT_FALSE(rt::AskRunningCopyToComeForward(lockedFolder));
  rt::InstanceLock next(lockedFolder);
  EXPECT_EQ(next.state(), State::kHeld);
  EXPECT_GE(rt::InstanceListener(lockedFolder).Descriptor(), 0) << "the killed copy's socket stays in the way";
}

TEST_F(InstanceLock, ProgramsTheHolderStartsDoNotKeepIt) {
  std::optional<rt::InstanceLock> lock(std::in_place, lockedFolder);
  ASSERT_EQ(lock->state(), State::kHeld);
  pid_t child = 0;
  char program[] = "sleep";
  char seconds[] = "30";
  char *argv[] = {program, seconds, nullptr};
  ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
  // Under an emulator the spawn is a plain fork, and the child holds the lock's copy until it
  // runs the program: wait for that.
  std::error_code error;
  const fs::path childProgram = fs::path("/proc") / std::to_string(child) / "exe";
  for (int i = 0; i < 500 && fs::read_symlink(childProgram, error).filename() != "sleep"; ++i) {
    usleep(10'000);
  }
  lock.reset();
  EXPECT_EQ(rt::InstanceLock(lockedFolder).state(), State::kHeld);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

TEST_F(InstanceLock, WhatIsNotAFolderNeitherBlocksNorLocks) {
  const fs::path fifo = scratch / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(rt::InstanceLock(fifo).state(), State::kUnavailable);
  std::ofstream(scratch / "file") << "a file";
  EXPECT_EQ(rt::InstanceLock(scratch / "file").state(), State::kUnavailable);
  EXPECT_EQ(rt::InstanceLock(scratch / "missing").state(), State::kUnavailable);
  EXPECT_FALSE(fs::exists(scratch / "missing"));
}

// Where a running copy listens: the address two copies of any build agree on.
struct ListenerAddress {
  explicit ListenerAddress(const fs::path &folder) {
    address.sun_family = AF_UNIX;
    const std::string path = (folder / ".tovra-instance" / "socket").string();
    EXPECT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  }
  // The name for the folder in the abstract namespace, which any user may take.
  static ListenerAddress InTheAbstractNamespace(const fs::path &folder) {
    ListenerAddress a(folder);
    struct stat st{};
    EXPECT_EQ(stat(folder.c_str(), &st), 0);
    a.address = sockaddr_un{};
    a.address.sun_family = AF_UNIX;
    int n = snprintf(a.address.sun_path + 1, sizeof a.address.sun_path - 1, "tovra-%llx-%llx",
                     static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino));
    a.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    return a;
  }
  const sockaddr *Get() const { return reinterpret_cast<const sockaddr *>(&address); }
  sockaddr_un address{};
  socklen_t length = 0;
};

int ConnectTo(const ListenerAddress &a) {
  int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s >= 0 && connect(s, a.Get(), a.length) != 0) {
    close(s);
    return -1;
  }
  return s;
}

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

TEST_F(InstanceLock, ASecondStartReachesTheListenerOfItsFolderOnce) {
  EXPECT_FALSE(rt::AskRunningCopyToComeForward(lockedFolder)) << "nobody listens yet";
  std::optional<rt::InstanceListener> listener(std::in_place, lockedFolder);
  ASSERT_GE(listener->Descriptor(), 0);
  EXPECT_LT(rt::InstanceListener(lockedFolder).Descriptor(), 0) << "one listener per folder";
  EXPECT_FALSE(rt::AskRunningCopyToComeForward(scratch));
  EXPECT_FALSE(Readable(listener->Descriptor()));
  fs::create_directory_symlink(lockedFolder, scratch / "link");
  EXPECT_TRUE(rt::AskRunningCopyToComeForward(scratch / "link"));
  EXPECT_TRUE(rt::AskRunningCopyToComeForward(lockedFolder));
  EXPECT_TRUE(Readable(listener->Descriptor()));
  EXPECT_TRUE(listener->TakeRequests());
  EXPECT_FALSE(Readable(listener->Descriptor())) << "all was taken";
  EXPECT_FALSE(listener->TakeRequests());
  listener.reset();
  EXPECT_FALSE(rt::AskRunningCopyToComeForward(lockedFolder));
}

TEST_F(InstanceLock, OnlyTheRequestByteAsksEvenWhenItComesLate) {
  rt::InstanceListener listener(lockedFolder);
  const ListenerAddress address(lockedFolder);
  const char request = 'F', other = 'x';
  int late = ConnectTo(address);
  int probe = ConnectTo(address);
  int wrong = ConnectTo(address);
  ASSERT_GE(late, 0);
  ASSERT_GE(probe, 0);
  ASSERT_GE(wrong, 0);
  EXPECT_FALSE(listener.TakeRequests()) << "nothing was sent yet";
  close(probe);
  ASSERT_EQ(send(wrong, &other, 1, MSG_NOSIGNAL), 1);
  EXPECT_TRUE(Readable(listener.Descriptor()));
  EXPECT_FALSE(listener.TakeRequests());
  EXPECT_FALSE(Readable(listener.Descriptor())) << "what was no request is gone";
  ASSERT_EQ(send(late, &request, 1, MSG_NOSIGNAL), 1);
  EXPECT_TRUE(Readable(listener.Descriptor()));
  EXPECT_TRUE(listener.TakeRequests());
  close(late);
  close(wrong);
}

// The socket is in the user's runtime folder when that is the user's own and private (it can hold
// a socket wherever the preferences are), else in the private folder; a second start finds it
// either way, and the next copy clears away what a killed one left there.
TEST_F(InstanceLock, SecondStartsAreHeardInThePrivateRuntimeFolder) {
  const fs::path runtime = scratch / "runtime";
  fs::create_directory(runtime);
  fs::permissions(runtime, fs::perms(0700));
  fs::create_directory(scratch / "open");
  fs::permissions(scratch / "open", fs::perms(0755));
  fs::create_directory_symlink(runtime, scratch / "link");
  const struct {
    std::string xdg;
    bool inRuntime;
  } cases[] = {
      {runtime.string(), true},
      {(scratch / "open").string(), false},
      {(scratch / "link").string(), false},
      {"runtime", false},
  };
  int n = 0;
  for (const auto &c : cases) {
    const fs::path folder = scratch / ("folder" + std::to_string(n++));
    fs::create_directory(folder);
    setenv("XDG_RUNTIME_DIR", c.xdg.c_str(), 1);
    struct stat st{};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    const fs::path inRuntime = runtime / ("tovra-" + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino));
    if (c.inRuntime) std::ofstream(inRuntime) << "what a killed copy left";
    rt::InstanceLock lock(folder);
    ASSERT_EQ(lock.state(), State::kHeld) << c.xdg;
    rt::InstanceListener listener(folder);
    ASSERT_GE(listener.Descriptor(), 0) << c.xdg;
    EXPECT_EQ(fs::is_socket(inRuntime), c.inRuntime) << c.xdg;
    EXPECT_EQ(fs::is_socket(folder / ".tovra-instance" / "socket"), !c.inRuntime) << c.xdg;
    EXPECT_TRUE(rt::AskRunningCopyToComeForward(folder)) << c.xdg;
    EXPECT_TRUE(listener.TakeRequests()) << c.xdg;
  }
  EXPECT_TRUE(fs::is_empty(runtime)) << "the socket goes with its copy";
  // A copy started without the runtime folder in its environment is found by a start with it.
  unsetenv("XDG_RUNTIME_DIR");
  rt::InstanceListener inPrivateFolder(lockedFolder);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  EXPECT_TRUE(rt::AskRunningCopyToComeForward(lockedFolder));
  EXPECT_TRUE(inPrivateFolder.TakeRequests());
}

// A flood of starts is taken a few per call, so that the loop which takes them turns in between
// (and a hot key press waits on no more than a few); in the end all are taken.
TEST_F(InstanceLock, AFloodOfStartsIsTakenAFewAtATime) {
  rt::InstanceListener listener(lockedFolder);
  const ListenerAddress address(lockedFolder);
  const char request = 'F';
  std::vector<int> starts;
  for (int i = 0; i < 40; ++i) {
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (connect(s, address.Get(), address.length) == 0 && send(s, &request, 1, MSG_NOSIGNAL) == 1) {
      starts.push_back(s);
    } else {
      close(s);
    }
  }
  ASSERT_GE(starts.size(), 16u);
  EXPECT_TRUE(listener.TakeRequests());
  EXPECT_TRUE(Readable(listener.Descriptor())) << "the whole flood was taken in one call";
  int calls = 1;
  for (; Readable(listener.Descriptor()) && calls < 100; ++calls) listener.TakeRequests();
  EXPECT_FALSE(Readable(listener.Descriptor())) << "after " << calls << " calls";
  for (int s : starts) close(s);
}

// Runs `work` as user nobody in a child process, which `work` talks to through `toChild` and
// `fromChild`; its exit status is what WaitForNobody gives.
struct AsNobody {
  explicit AsNobody(const std::function<int(int in, int out)> &work) {
    int down[2], up[2];
    if (pipe(down) != 0 || pipe(up) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(down[1]);
      close(up[0]);
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
      _exit(work(down[0], up[1]));
    }
    close(down[0]);
    close(up[1]);
    toChild = down[1];
    fromChild = up[0];
  }
  // The next byte the child sends; 0 when it sends none.
  char Receive() const {
    char c = 0;
    return read(fromChild, &c, 1) == 1 ? c : 0;
  }
  void Send(char c) const { (void)!write(toChild, &c, 1); }
  int WaitForNobody() {
    close(toChild);
    close(fromChild);
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
  pid_t pid = -1;
  int toChild = -1;
  int fromChild = -1;
};

char ReceiveFrom(int in) {
  char c = 0;
  return read(in, &c, 1) == 1 ? c : 0;
}

// Root, started with sudo on a user's folder, meets the lock of the user's copy and reaches it.
TEST_F(InstanceLock, AStartWithSudoMeetsTheUsersCopy) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can run a copy as another user";
  fs::permissions(scratch, fs::perms(0755));
  const fs::path users = scratch / "nobody's";
  fs::create_directory(users);
  ASSERT_EQ(chown(users.c_str(), 65534, 65534), 0);
  AsNobody copy([&](int in, int out) {
    rt::InstanceLock lock(users);
    rt::InstanceListener listener(users);
    const char ready = lock.state() == State::kHeld && listener.Descriptor() >= 0 ? 'y' : 'n';
    (void)!write(out, &ready, 1);
    ReceiveFrom(in);
    return listener.TakeRequests() ? 0 : 1;
  });
  ASSERT_EQ(copy.Receive(), 'y');
  EXPECT_EQ(rt::InstanceLock(users).state(), State::kHeldElsewhere);
  EXPECT_TRUE(rt::AskRunningCopyToComeForward(users));
  copy.Send('g');
  EXPECT_EQ(copy.WaitForNobody(), 0) << "the user's copy heard nothing";
  // A link the user puts in the socket's place leads the start with sudo nowhere, not even to a
  // socket of root's.
  rt::InstanceListener roots(lockedFolder);
  ASSERT_GE(roots.Descriptor(), 0);
  fs::create_symlink(lockedFolder / ".tovra-instance" / "socket", users / ".tovra-instance" / "socket");
  EXPECT_FALSE(rt::AskRunningCopyToComeForward(users));
  EXPECT_FALSE(roots.TakeRequests());
}

// Another user who may read the folder (as ~/.config often is) takes whatever an earlier build
// locked and listened on, and tries the copy's own: the owner's start runs and is reached all
// the same, and that user reaches nothing.
TEST_F(InstanceLock, AnotherUserCanNeitherHoldTheLockNorReachTheCopy) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
  fs::permissions(scratch, fs::perms(0755));
  fs::permissions(lockedFolder, fs::perms(0755));
  const ListenerAddress squatted = ListenerAddress::InTheAbstractNamespace(lockedFolder);
  AsNobody other([&](int in, int out) {
    int folder = open(lockedFolder.c_str(), O_RDONLY | O_DIRECTORY);
    int name = socket(AF_UNIX, SOCK_STREAM, 0);
    bool squatting = flock(folder, LOCK_EX | LOCK_NB) == 0 && bind(name, squatted.Get(), squatted.length) == 0 &&
                     listen(name, 4) == 0;
    rt::InstanceLock lock(lockedFolder);
    const char ready = squatting ? static_cast<char>('0' + static_cast<int>(lock.state())) : 'n';
    (void)!write(out, &ready, 1);
    ReceiveFrom(in);  // the owner's copy runs
    const char request = 'F';
    int s = ConnectTo(ListenerAddress(lockedFolder));
    const bool reached =
        rt::AskRunningCopyToComeForward(lockedFolder) || (s >= 0 && send(s, &request, 1, MSG_NOSIGNAL) == 1);
    (void)!write(out, reached ? "r" : "-", 1);
    ReceiveFrom(in);
    return 0;
  });
  const char squatting = other.Receive();
  ASSERT_NE(squatting, 'n') << "nobody could not take the folder's lock and name";
  EXPECT_NE(squatting, '0' + static_cast<int>(State::kHeld)) << "another user holds the lock";
  std::optional<rt::InstanceLock> owners(std::in_place, lockedFolder);
  EXPECT_EQ(owners->state(), State::kHeld);
  rt::InstanceListener listener(lockedFolder);
  EXPECT_GE(listener.Descriptor(), 0);
  other.Send('g');
  EXPECT_EQ(other.Receive(), '-') << "another user reached the copy";
  EXPECT_FALSE(listener.TakeRequests());
  EXPECT_TRUE(rt::AskRunningCopyToComeForward(lockedFolder));
  EXPECT_TRUE(listener.TakeRequests());
  other.Send('q');
  EXPECT_EQ(other.WaitForNobody(), 0);
  // Where another user may make files, what they made in the private folder's place is not trusted.
  const fs::path shared = scratch / "shared";
  fs::create_directory(shared);
  fs::permissions(shared, fs::perms(0777));
  AsNobody maker([&](int, int) { return mkdir((shared / ".tovra-instance").c_str(), 0700); });
  ASSERT_EQ(maker.WaitForNobody(), 0);
  EXPECT_EQ(rt::InstanceLock(shared).state(), State::kUnavailable);
}

// Should another user get at the socket all the same (its folder opened up by hand), neither side
// deals with them.
TEST_F(InstanceLock, AnotherUserIsNeitherHeardNorTold) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
  fs::permissions(scratch, fs::perms(0755));
  fs::permissions(lockedFolder, fs::perms(0755));
  const fs::path privateFolder = lockedFolder / ".tovra-instance";
  const ListenerAddress address(lockedFolder);
  {
    rt::InstanceListener listener(lockedFolder);
    fs::permissions(privateFolder, fs::perms(0755));
    fs::permissions(privateFolder / "socket", fs::perms(0777));
    const int sent = fake::InOtherProcess([&] {
      if (setgid(65534) != 0 || setuid(65534) != 0) return 9;
      const char request = 'F';
      int s = ConnectTo(address);
      return s >= 0 && send(s, &request, 1, MSG_NOSIGNAL) == 1 ? 0 : 8;
    });
    ASSERT_EQ(sent, 0);
    EXPECT_FALSE(listener.TakeRequests());
  }
  // Another user listens where the copy would: the second start tells it nothing.
  fs::permissions(privateFolder, fs::perms(0777));
  int ready[2], go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t squatter = fork();
  ASSERT_GE(squatter, 0);
  if (squatter == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(9);
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    const char listening = bind(s, address.Get(), address.length) == 0 && listen(s, 4) == 0 ? 'y' : 'n';
    (void)!write(ready[1], &listening, 1);
    char c;
    (void)!read(go[0], &c, 1);
    int connection = accept4(s, nullptr, nullptr, SOCK_NONBLOCK);
    char got;
    _exit(connection >= 0 && recv(connection, &got, 1, 0) == 1 ? 1 : 0);
  }
  close(ready[1]);
  close(go[0]);
  char listening = 0;
  ASSERT_EQ(read(ready[0], &listening, 1), 1);
  EXPECT_EQ(listening, 'y');
  EXPECT_FALSE(rt::AskRunningCopyToComeForward(lockedFolder));
  EXPECT_LT(rt::InstanceListener(lockedFolder).Descriptor(), 0);
  (void)!write(go[1], "g", 1);
  int status = 0;
  ASSERT_EQ(waitpid(squatter, &status, 0), squatter);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the squatter was sent a request";
  close(ready[0]);
  close(go[1]);
}

}  // namespace
