#pragma once

// A program of the suite run in a child process while the test goes on, for
// the cases where the test must act while it runs (write into a pipe it
// reads, watch its output grow), and named pipes for those cases. A test
// waits for a state of the child, never for a time: the alarm each child
// carries only ends a run that would otherwise never end, far beyond any
// normal run, so that a fault that makes the program hang fails the test
// instead of holding up the suite.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace child_process {

// Seconds after which a child is stopped by its alarm: a safety net only.
inline constexpr unsigned kSafetyNetSeconds = 120;

// The user "nobody", whom a test run as root becomes where a permission must
// really be checked: root may write any file.
inline constexpr uid_t kOrdinaryUser = 65534;
inline constexpr gid_t kOrdinaryGroup = 65534;

// Who a child runs as.
enum class User {
  kThisOne,   // whoever runs the test
  kOrdinary,  // as root, nobody; otherwise whoever runs the test, who is no root
};

// Makes this process an ordinary user, if it is root; whether it is one now.
// For a child only: there is no way back.
inline bool BecomeOrdinaryUser() {
  if (geteuid() != 0) return true;
  return setgroups(0, nullptr) == 0 && setgid(kOrdinaryGroup) == 0 && setuid(kOrdinaryUser) == 0;
}

// Gives the folder and everything in it to the user a child of User::kOrdinary
// runs as, so that it is that user's own folder; nothing to do but as root.
inline void GiveToOrdinaryUser(const std::filesystem::path& folder) {
  if (geteuid() != 0) return;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    EXPECT_EQ(lchown(entry.path().c_str(), kOrdinaryUser, kOrdinaryGroup), 0) << entry.path();
  }
  EXPECT_EQ(lchown(folder.c_str(), kOrdinaryUser, kOrdinaryGroup), 0) << folder;
}

// Ends this test's process by the alarm if the test has not ended first:
// for a test that calls, in its own process, what a fault would make wait
// for ever. Under ctest every test runs in a process of its own.
class SafetyNet {
 public:
  SafetyNet() { alarm(kSafetyNetSeconds); }
  ~SafetyNet() { alarm(0); }
  SafetyNet(const SafetyNet&) = delete;
  SafetyNet& operator=(const SafetyNet&) = delete;
};

// Runs work in a child process as the user given; the child's exit status is
// what work returns (0 to 125), -1 when it could not run or was ended by a
// signal (the safety net's alarm among them).
inline int InChild(User user, const std::function<int()>& work) {
  constexpr int kCouldNotRun = 126;
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(kSafetyNetSeconds);
    _exit(user == User::kThisOne || BecomeOrdinaryUser() ? work() : kCouldNotRun);
  }
  if (pid < 0) return -1;
  int raw = 0;
  while (waitpid(pid, &raw, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(raw) && WEXITSTATUS(raw) != kCouldNotRun ? WEXITSTATUS(raw) : -1;
}

// A program started with its arguments, standard input from /dev/null and
// standard output and error into files, in the folder given.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::filesystem::path& folder, const std::filesystem::path& out,
        const std::filesystem::path& err, User user = User::kThisOne) {
    std::vector<std::string> copies = argv;
    std::vector<char*> args;
    args.reserve(copies.size() + 1);
    for (std::string& arg : copies) args.push_back(arg.data());
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      // Only what is safe between fork and exec.
      const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
      const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (in < 0 || out_fd < 0 || err_fd < 0 || dup2(in, STDIN_FILENO) < 0 || dup2(out_fd, STDOUT_FILENO) < 0 ||
          dup2(err_fd, STDERR_FILENO) < 0 || chdir(folder.c_str()) != 0 ||
          (user == User::kOrdinary && !BecomeOrdinaryUser())) {
        _exit(127);
      }
      alarm(kSafetyNetSeconds);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  // A child still running when the test gives up on it is stopped, so that
  // no test leaves a program behind.
  ~Child() {
    if (pid_ > 0 && !Ended()) kill(pid_, SIGKILL);
    if (pid_ > 0) Wait();
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }

  // Whether the child has ended, without waiting for it.
  bool Ended() {
    if (status_ || pid_ <= 0) return true;
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) != pid_) return false;
    status_ = raw;
    return true;
  }

  // Waits for the child to end; its exit status, or -1 when a signal (the
  // safety net's alarm among them) ended it.
  int Wait() {
    if (pid_ <= 0) return -1;
    while (!status_) {
      int raw = 0;
      const pid_t got = waitpid(pid_, &raw, 0);
      if (got == pid_) status_ = raw;
      if (got < 0 && errno != EINTR) status_ = -1;
    }
    return WIFEXITED(*status_) ? WEXITSTATUS(*status_) : -1;
  }

  // Waits until holds() is true or the child has ended, checking again after
  // a short yield; whether holds() came true.
  bool WaitUntil(const std::function<bool()>& holds) {
    for (;;) {
      if (holds()) return true;
      if (Ended()) return holds();
      std::this_thread::yield();
      usleep(1000);
    }
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Bytes waiting in a pipe, unread, as seen through one of its ends.
inline int UnreadBytes(int fd) {
  int n = 0;
  return ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

// A named pipe at path that this test holds open at both ends, so that a
// program that opens it finds a writer (the test) and whatever the test
// wrote. Closed by Close or at the end of its scope.
class HeldPipe {
 public:
  explicit HeldPipe(const std::filesystem::path& path) {
    if (mkfifo(path.c_str(), 0600) == 0) fd_ = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  }
  ~HeldPipe() { Close(); }
  HeldPipe(const HeldPipe&) = delete;
  HeldPipe& operator=(const HeldPipe&) = delete;

  bool open_now() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Writes all of bytes, which must fit in the pipe.
  bool Write(const std::string& bytes) const {
    return fd_ >= 0 && write(fd_, bytes.data(), bytes.size()) == ssize_t(bytes.size());
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// A listening Unix socket at path, removed with it.
class SocketFile {
 public:
  explicit SocketFile(const std::filesystem::path& path) : path_(path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.string().size() >= sizeof address.sun_path) return;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~SocketFile() {
    if (fd_ >= 0) close(fd_);
    unlink(path_.c_str());
  }
  SocketFile(const SocketFile&) = delete;
  SocketFile& operator=(const SocketFile&) = delete;

  bool made() const { return fd_ >= 0; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace child_process
