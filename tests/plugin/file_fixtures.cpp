/*
 * Builds file systems and processes for tests. It makes sparse image files, formats them with
 * external mkfs programs, binds them to loop devices and mounts them. It also starts and tracks
 * FUSE servers, stacks xino overlays on tmpfs layers, makes scratch folders and runs work in
 * forked children. Most functions return an empty string on success and otherwise a message, often
 * ending in the errno text. MountFuse records each server in Servers(), and Unmount later ends and
 * reaps it, so a FUSE folder should be released through Unmount.
 */
#include "tests/plugin/file_fixtures.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

extern char **environ;

namespace fake {
namespace {

// The f_type statfs reports for tmpfs; IsTmpfs also requires the folder to be writable.
constexpr long kTmpfsMagic = 0x01021994;

bool IsTmpfs(const char *folder) {
  struct statfs info {};
  return statfs(folder, &info) == 0 && info.f_type == kTmpfsMagic && access(folder, W_OK) == 0;
}

// Reads errno at the call, so it must run before any other call can change errno; for example,
// "cannot open x: No such file or directory".
std::string Why(const std::string &what) { return what + ": " + std::strerror(errno); }

// A name containing a slash is used as is; a bare name is searched for in each PATH folder and
// then in the fixed system folders, and an empty string means no executable was found.
std::string ProgramPath(const std::string &name) {
  if (name.find('/') != std::string::npos) {
    return name;
  }
  const char *path = std::getenv("PATH");
  // An unset PATH leaves a leading colon, which gives an empty entry that the loop skips.
  std::string folders = std::string(path != nullptr ? path : "") + ":/usr/sbin:/sbin:/usr/bin:/bin";
  // The `<=` lets the entry after the last colon be read, with `find`'s npos clamped to the size.
  // For "a::b" the candidates are "a", "" (skipped because end equals start) and "b"; then start
  // becomes size+1 and the loop ends.
  for (size_t start = 0; start <= folders.size();) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/" + name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return "";
}

// A sparse file of `megabytes`, made afresh.
std::string SparseFile(const std::string &image, off_t megabytes) {
  std::error_code ignored;
  // Errors here are ignored; the open below reports a folder that could not be made.
  std::filesystem::create_directories(std::filesystem::path(image).parent_path(), ignored);
  // O_TRUNC drops old contents, so the ftruncate below leaves the whole file as a hole.
  const int fd = open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    return Why("cannot make " + image);
  }
  // Megabytes become bytes by a shift of 20, so 64 gives 67108864.
  const bool sized = ftruncate(fd, megabytes << 20) == 0;
  // Why reads errno before close can overwrite it.
  const std::string why = sized ? "" : Why("cannot size " + image);
  close(fd);
  return why;
}

// Attaches `image` to a free loop device that lets go of it at its last close, and mounts that;
// the device is closed here, so unmounting the file system releases it.
std::string MountLoop(const std::string &image, const std::string &folder, const char *type) {
  LoopDevice device;
  const std::string why = device.Attach(image);
  return why.empty() ? MountDevice(device, folder, type) : why;
}

constexpr long kFuseMagic = 0x65735546;
constexpr int kServerSeconds = 5;

// The FUSE servers MountFuse started, by their folder.
std::map<std::string, pid_t> &Servers() {
  // The map is allocated and never destroyed, so it stays usable during static destruction.
  static std::map<std::string, pid_t> &servers = *new std::map<std::string, pid_t>;
  return servers;
}

// Polls every 5 ms and reaps the child when it ends. It returns false if the pid was already
// reaped or is not a child, but only after the full wait; 5000 ms allows about 1001 polls.
bool Ended(pid_t server, int milliseconds) {
  for (int waited = 0; waited <= milliseconds; waited += 5) {
    if (waitpid(server, nullptr, WNOHANG) == server) return true;
    usleep(5000);
  }
  return false;
}

// Ends the FUSE connection of the device `connection` (the kernel's number for it), so that
// whatever waits on its server goes on.
void AbortConnection(unsigned long connection) {
  const std::string abort = "/sys/fs/fuse/connections/" + std::to_string(connection) + "/abort";
  const int fd = open(abort.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd >= 0) {
    // A best-effort write; the result is not needed.
    [[maybe_unused]] const ssize_t written = write(fd, "1", 1);
    close(fd);
  }
}

}  // namespace

LoopDevice::~LoopDevice() {
  if (fd_ >= 0) close(fd_);
}

// Binds the image to the device already open in fd_ with autoclear and, if asked, read-only flags.
// It returns a message on failure and leaves errno from the failing ioctl, so Attach and Swap can
// test for EBUSY.
std::string LoopDevice::Configure(const std::string &image) {
  const int file = open(image.c_str(), (readOnly_ ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (file < 0) return Why("cannot open " + image);
  loop_config config{};
  config.fd = static_cast<uint32_t>(file);
  config.info.lo_flags = LO_FLAGS_AUTOCLEAR | (readOnly_ ? LO_FLAGS_READ_ONLY : 0);
  // EBUSY means the device already has an image, so the older calls are skipped and the caller can
  // pick another device.
  bool attached = ioctl(fd_, LOOP_CONFIGURE, &config) == 0;
  std::string why;
  if (!attached && errno != EBUSY) {
    // Kernels before 5.8, and emulators that do not pass the newer call on.
    attached = ioctl(fd_, LOOP_SET_FD, file) == 0;
    if (attached && ioctl(fd_, LOOP_SET_STATUS64, &config.info) != 0) {
      why = Why("cannot set up " + path_);
      // Unbinding undoes the half setup, so the device is not left bound without autoclear.
      ioctl(fd_, LOOP_CLR_FD, 0);
      attached = false;
    }
  }
  if (!attached && why.empty()) why = Why("cannot attach " + path_);
  // close may change errno; restoring it keeps the ioctl's error for the caller.
  const int error = errno;
  close(file);
  errno = error;
  return why;
}

// Asks loop-control for a free number, then opens and configures that device. It tries up to 20
// times while the failure is EBUSY. On success fd_ stays open and is owned by this object until
// destruction or Swap.
std::string LoopDevice::Attach(const std::string &image, bool readOnly) {
  readOnly_ = readOnly;
  const int control = open("/dev/loop-control", O_RDWR | O_CLOEXEC);
  if (control < 0) return Why("no loop devices (/dev/loop-control)");
  // This message remains if all 20 attempts find the device busy.
  std::string why = "no free loop device";
  // Another process may take the free device between asking and attaching.
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int number = ioctl(control, LOOP_CTL_GET_FREE);
    if (number < 0) {
      why = Why("no free loop device");
      break;
    }
    path_ = "/dev/loop" + std::to_string(number);
    fd_ = open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
      why = Why("cannot open " + path_);
      break;
    }
    why = Configure(image);
    if (why.empty()) break;
    close(fd_);
    fd_ = -1;
    // errno here is the one Configure restored; any other error ends the retries.
    if (errno != EBUSY) break;
  }
  close(control);
  return why;
}

std::string LoopDevice::Swap(const std::string &image) {
  if (fd_ < 0) return "no device to swap an image on";
  // A read-only device takes another image of its size at once.
  if (readOnly_) {
    const int file = open(image.c_str(), O_RDONLY | O_CLOEXEC);
    // If the change fails, the code falls through to unbind and bind again.
    const bool changed = file >= 0 && ioctl(fd_, LOOP_CHANGE_FD, file) == 0;
    if (file >= 0) close(file);
    if (changed) return "";
  }
  // Otherwise the device lets go of its image, at once or (while another still holds it) at its
  // last close, and takes the other.
  if (ioctl(fd_, LOOP_CLR_FD, 0) != 0 && errno != ENXIO) return Why("cannot take the image off " + path_);
  loop_info64 info{};
  // GET_STATUS64 succeeds while an image is still bound; polling stops after 400 passes of 5 ms,
  // about 2 seconds.
  for (int attempt = 0; ioctl(fd_, LOOP_GET_STATUS64, &info) == 0; ++attempt) {
    if (attempt == 400) return "the image stays on " + path_;
    // This object's own open descriptor is one of the holders a deferred unbind waits for, so it
    // is closed and reopened once.
    if (attempt == 1) {
      close(fd_);
      fd_ = open(path_.c_str(), O_RDWR | O_CLOEXEC);
      if (fd_ < 0) return Why("cannot open " + path_);
    }
    usleep(5000);
  }
  const std::string why = Configure(image);
  // Another process took the free device meanwhile: another one, then.
  if (!why.empty() && errno == EBUSY) {
    close(fd_);
    fd_ = -1;
    return Attach(image, readOnly_);
  }
  return why;
}

// format is taken by value so the image path can be appended as the formatter's last argument;
// {"mkfs.ext4", "-q", "-F"} runs as mkfs.ext4 -q -F image.
std::string MakeImage(const std::string &image, long megabytes, std::vector<std::string> format) {
  std::string why = SparseFile(image, megabytes);
  format.push_back(image);
  return why.empty() ? RunProgram(format) : why;
}

std::string MakeSquashfsImage(const std::string &folder, const std::string &image, long megabytes) {
  // The -all-root, -all-time 0 and -mkfs-time 0 options make every file owned by root and set the
  // timestamps to zero.
  std::string why = RunProgram({"mksquashfs", folder, image, "-noappend", "-quiet", "-no-progress", "-all-root",
                                "-all-time", "0", "-mkfs-time", "0"});
  std::error_code error;
  const auto size = std::filesystem::file_size(image, error);
  // An unreadable size, or an image over the limit (for example 4194304 bytes for megabytes 4), is
  // reported as too big.
  if (why.empty() && (error || size > static_cast<uintmax_t>(megabytes) << 20)) why = "the image of " + folder + " is too big";
  // Extending with resize_file pads the image to exactly the requested size.
  if (why.empty()) std::filesystem::resize_file(image, static_cast<uintmax_t>(megabytes) << 20, error);
  return why.empty() && error ? "cannot size " + image : why;
}

// The device must already be attached; readOnly adds MS_RDONLY.
std::string MountDevice(const LoopDevice &device, const std::string &folder, const char *type, bool readOnly) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return mount(device.path().c_str(), folder.c_str(), type, readOnly ? MS_RDONLY : 0, nullptr) == 0
             ? ""
             : Why(std::string("cannot mount ") + type + " from " + device.path());
}

// Forks the server with its standard streams on /dev/null, then polls the folder every 5 ms, up to
// 2000 times, until it reports the FUSE type. A server that ends first is reported with its exit
// status; one that never mounts is killed and reaped.
std::string MountFuse(const std::vector<std::string> &arguments, const std::string &folder) {
  if (access("/dev/fuse", R_OK | W_OK) != 0) return Why("no /dev/fuse");
  const std::string program = arguments.empty() ? "" : ProgramPath(arguments[0]);
  if (program.empty()) return (arguments.empty() ? std::string("nothing") : arguments[0]) + " not found";
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  std::vector<char *> argv;
  // argv is built before the fork, so the child only has to exec; the pointers stay valid because
  // `arguments` outlives the call.
  for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t server = fork();
  if (server == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // PDEATHSIG only covers a parent death after prctl; if the parent already died, getppid no
    // longer matches and the child quits.
    if (getppid() != parent) _exit(127);
    const int quiet = open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int fd : {0, 1, 2}) dup2(quiet, fd);
    execve(program.c_str(), argv.data(), environ);
    // A failed exec shows up in the parent as "exited 127".
    _exit(127);
  }
  if (server < 0) return Why("cannot start " + arguments[0]);
  for (int waited = 0; waited < kServerSeconds * 2000; waited += 5) {
    struct statfs info {};
    if (statfs(folder.c_str(), &info) == 0 && info.f_type == kFuseMagic) {
      // Recorded so that Unmount can wait for this server and reap it.
      Servers()[folder] = server;
      return "";
    }
    int status = 0;
    if (waitpid(server, &status, WNOHANG) == server) {
      return arguments[0] + (WIFEXITED(status) ? " exited " + std::to_string(WEXITSTATUS(status)) : " was killed") +
             " before it mounted " + folder;
    }
    usleep(5000);
  }
  kill(server, SIGKILL);
  waitpid(server, nullptr, 0);
  return arguments[0] + " did not mount " + folder + " in time";
}

std::string Unmount(const std::string &folder) {
  struct stat root {};
  struct statfs volume {};
  const bool fuse = statfs(folder.c_str(), &volume) == 0 && volume.f_type == kFuseMagic && stat(folder.c_str(), &root) == 0;
  // The FUSE connection is named by the device number, major << 20 | minor; major 0 and minor 45
  // give connection 45.
  const unsigned long connection = fuse ? (static_cast<unsigned long>(major(root.st_dev)) << 20) | minor(root.st_dev) : 0;
  // The unmount waits on a FUSE server that keeps a block device's data: in a child, so that it
  // can be let go of when the server does not answer.
  const pid_t child = fork();
  if (child == 0) {
    // A lazy detach is tried if the plain unmount fails.
    _exit(umount2(folder.c_str(), 0) == 0 || umount2(folder.c_str(), MNT_DETACH) == 0 ? 0 : errno);
  }
  std::string why = child < 0 ? Why("cannot unmount " + folder) : "";
  // The child gets 5 seconds; then the FUSE connection is aborted and it gets 5 more before being
  // killed.
  if (child > 0 && !Ended(child, kServerSeconds * 1000)) {
    if (fuse) AbortConnection(connection);
    if (!Ended(child, kServerSeconds * 1000)) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    // Ends with "; " so the server message below can be appended.
    why = "unmounting " + folder + " hung; ";
  }
  const auto server = Servers().find(folder);
  if (server != Servers().end()) {
    // After the unmount the server gets 5 seconds to exit before it is killed; either way it is
    // erased from the map.
    if (!Ended(server->second, kServerSeconds * 1000)) {
      kill(server->second, SIGKILL);
      waitpid(server->second, nullptr, 0);
      why += "the server of " + folder + " did not end";
    }
    Servers().erase(server);
  }
  return why;
}

ScratchFolder::ScratchFolder(Where where) {
  std::string base = ::testing::TempDir();
  if (where == kTmpfs) {
    // Without a writable tmpfs, path_ stays empty and the destructor removes nothing.
    if (!IsTmpfs("/dev/shm")) {
      return;
    }
    base = "/dev/shm/";
  }
  // mkdtemp replaces the six X characters in place, so pattern then holds the created path.
  std::string pattern = base + "qrv-files-XXXXXX";
  if (mkdtemp(pattern.data()) != nullptr) {
    path_ = pattern;
  }
}

ScratchFolder::~ScratchFolder() {
  if (!path_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
}

// Appends one folder per level, so "/a" with 2 levels gives "/a/level 0/level 1", and 0 levels
// gives `from`. create_directories without an error_code throws on failure.
std::string ScratchFolder::MakeNested(const std::string &from, size_t levels) {
  std::string folder = from;
  for (size_t level = 0; level < levels; ++level) {
    folder += "/level " + std::to_string(level);
  }
  std::filesystem::create_directories(folder);
  return folder;
}

// Returns -1 if the fork or wait fails or the child is killed; otherwise it returns the exit
// status, which keeps only the low 8 bits of work's result.
int InOtherProcess(const std::function<int()> &work) {
  const pid_t child = fork();
  if (child == 0) {
    // _exit skips atexit handlers and stdio flushing, so the parent's pending state is not
    // repeated by the child.
    _exit(work());
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
    return -1;
  }
  return WEXITSTATUS(status);
}

std::optional<std::string> BytesFromOtherProcess(const std::function<std::optional<std::string>()> &make) {
  int ends[2];
  if (pipe(ends) != 0) {
    return std::nullopt;
  }
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    const std::optional<std::string> bytes = make();
    bool written = bytes.has_value();
    // Loops over partial writes; a nullopt from make, or a failed write, makes the child exit 1.
    for (size_t at = 0; written && at < bytes->size();) {
      const ssize_t put = write(ends[1], bytes->data() + at, bytes->size() - at);
      written = put > 0;
      at += written ? static_cast<size_t>(put) : 0;
    }
    _exit(written ? 0 : 1);
  }
  close(ends[1]);
  // Read before waiting: more than a pipe holds would keep the child from ending.
  std::string bytes;
  char buffer[4096];
  for (ssize_t got; child > 0 && (got = read(ends[0], buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<size_t>(got));
  }
  close(ends[0]);
  int status = 0;
  const bool exited = child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status);
  // Gives nullopt when the child failed or produced nullopt; an empty string is a valid result.
  return exited && WEXITSTATUS(status) == 0 ? std::optional<std::string>(bytes) : std::nullopt;
}

// Returns work's string when the namespace was made, nullopt when it could not be made, and a
// message string when the child did not finish.
std::optional<std::string> InOwnMountNamespace(const std::function<std::string()> &work) {
  // The first byte tells whether the work ran at all.
  const std::optional<std::string> report = BytesFromOtherProcess([&]() -> std::optional<std::string> {
    // Making every mount private stops mounts made in the child from propagating back to the
    // parent's namespace.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return "-";
    }
    return "+" + work();
  });
  if (!report || report->empty()) {
    return std::string("the process with its own mounts did not finish");
  }
  return (*report)[0] == '+' ? std::optional<std::string>(report->substr(1)) : std::nullopt;
}

bool MountTmpfs(const std::string &folder) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return mount("tmpfs", folder.c_str(), "tmpfs", 0, "mode=0755") == 0;
}

// Runs the program with stdin on /dev/null and stdout and stderr in one pipe. It returns "" on
// exit 0; otherwise it returns the name, how it ended and the last non-empty printed line.
std::string RunProgram(const std::vector<std::string> &arguments) {
  const std::string program = arguments.empty() ? "" : ProgramPath(arguments[0]);
  if (program.empty()) {
    return (arguments.empty() ? std::string("nothing") : arguments[0]) + " not found";
  }
  int output[2];
  // The close-on-exec flag keeps the read end out of the child; the dup2 copies made for 1 and 2
  // do not carry the flag.
  if (pipe2(output, O_CLOEXEC) != 0) {
    return Why("no pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, output[1], 2);
  std::vector<char *> argv;
  for (const std::string &argument : arguments) {
    argv.push_back(const_cast<char *>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed so the read reaches EOF once the child exits.
  close(output[1]);
  std::string printed;
  char buffer[512];
  for (ssize_t got; (got = read(output[0], buffer, sizeof buffer)) > 0;) {
    printed.append(buffer, static_cast<size_t>(got));
  }
  close(output[0]);
  if (spawned != 0) {
    return arguments[0] + ": " + std::strerror(spawned);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) {
    return Why(arguments[0] + " was lost");
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    return "";
  }
  // Trailing newlines are cut, then everything up to the last newline: "a\nb\n\n" becomes "a\nb"
  // and then "b". Output that is empty or only newlines gives an empty line.
  std::string lastLine = printed.substr(0, printed.find_last_not_of('\n') + 1);
  lastLine.erase(0, lastLine.rfind('\n') + 1);
  return arguments[0] + (WIFEXITED(status) ? " exited " + std::to_string(WEXITSTATUS(status)) : " was killed") +
         (lastLine.empty() ? "" : ": " + lastLine);
}

std::string MountExt4Image(const std::string &image, const std::string &folder) {
  // A 64 MB image; -F lets mkfs.ext4 format a regular file.
  const std::string why = MakeImage(image, 64, {"mkfs.ext4", "-q", "-F"});
  return why.empty() ? MountLoop(image, folder, "ext4") : why;
}

std::string ShutDownExt4(const std::string &folder) {
  // ext4's shutdown request (the one xfs_io and f2fs name too), without flushing its journal.
  constexpr unsigned long kShutDown = _IOR('X', 125, uint32_t);
  uint32_t withoutFlush = 2;
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return Why("cannot open " + folder);
  }
  const std::string why = ioctl(fd, kShutDown, &withoutFlush) == 0 ? "" : Why("cannot shut down " + folder);
  close(fd);
  return why;
}

// Mounts one ext4 image that lives inside another ext4 mount and fills it. It then pushes each
// file to the inner image and drops its cache. Finally it shuts down the outer file system, so
// reads of the inner one must go through the shut-down file system holding its image.
std::string MountExt4FailingReads(const std::string &layers, const std::string &folder,
                                  const std::function<void(const std::string &folder)> &fill) {
  const std::string outer = layers + "/outer";
  std::string why = MountExt4Image(layers + "/outer.img", outer);
  if (why.empty()) {
    why = MountExt4Image(outer + "/inner.img", folder);
  }
  if (!why.empty()) {
    return why;
  }
  fill(folder);
  // Every file's bytes go to the image and out of the cache, so reading them reaches the image.
  for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) {
      continue;
    }
    const int fd = open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
    // A failure is recorded but the loop goes on, so only the last message is kept.
    if (fd < 0 || fsync(fd) != 0 || posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) {
      why = Why("cannot drop " + entry.path().string() + " from the cache");
    }
    if (fd >= 0) {
      close(fd);
    }
  }
  return why.empty() ? ShutDownExt4(outer) : why;
}

std::string MountBtrfsImage(const std::string &image, const std::string &folder) {
  // The smallest a btrfs of separate data and metadata is made at.
  const std::string why = MakeImage(image, 128, {"mkfs.btrfs", "-q", "-f"});
  return why.empty() ? MountLoop(image, folder, "btrfs") : why;
}

std::string MountXinoOverlay(const std::string &layers, const std::string &folder,
                             const std::function<void(const std::string &lower)> &fillLower) {
  // Each layer gets its own tmpfs, so the lower and upper layers are separate file systems.
  const std::string lowerMount = layers + "/lower";
  const std::string upperMount = layers + "/upper";
  if (!MountTmpfs(lowerMount) || !MountTmpfs(upperMount)) {
    return Why("cannot mount the layers' tmpfs");
  }
  const std::string lower = lowerMount + "/layer";
  const std::string upper = upperMount + "/layer";
  // The workdir sits on the same tmpfs as the upper layer, which overlayfs requires.
  const std::string work = upperMount + "/work";
  std::error_code ignored;
  for (const std::string &made : {lower, upper, work, folder}) {
    std::filesystem::create_directories(made, ignored);
  }
  fillLower(lower);
  if (std::string why = MountOverlayAgain(layers, folder); !why.empty()) return why;
  // Lower entries keep their number in the layer's bits; the overlay marks them in the high ones.
  for (const std::filesystem::directory_entry &entry : std::filesystem::directory_iterator(lower, ignored)) {
    struct statx inLayer {};
    struct statx inOverlay {};
    const std::string seen = folder + "/" + entry.path().filename().string();
    if (statx(AT_FDCWD, entry.path().c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO, &inLayer) != 0 ||
        statx(AT_FDCWD, seen.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO, &inOverlay) != 0) {
      return Why("cannot look at " + seen);
    }
    // Only the first lower entry is compared, because every path through the loop body returns.
    if (inLayer.stx_ino >> 32 == inOverlay.stx_ino >> 32) {
      return "the overlay does not shift inode numbers (no xino)";
    }
    return "";
  }
  return "nothing in the lower layer to check xino by";
}

// The paths must match the layout MountXinoOverlay creates, so this call can remount the same
// layers over folder.
std::string MountOverlayAgain(const std::string &layers, const std::string &folder) {
  const std::string options = "lowerdir=" + layers + "/lower/layer,upperdir=" + layers + "/upper/layer,workdir=" +
                              layers + "/upper/work,xino=on";
  return mount("overlay", folder.c_str(), "overlay", 0, options.c_str()) == 0 ? ""
                                                                              : Why("cannot mount an overlay with xino");
}

std::string MakeBtrfsSubvolume(const std::string &path) { return RunProgram({"btrfs", "-q", "subvolume", "create", path}); }

std::string MakeBtrfsSnapshot(const std::string &from, const std::string &to) {
  return RunProgram({"btrfs", "-q", "subvolume", "snapshot", from, to});
}

}  // namespace fake
