/*
 * Runs a D-Bus session bus and a keyring daemon inside one folder and waits until the keyring
 * answers. The constructor redirects the environment first, then starts the bus, then the keyring,
 * then polls for the default collection; each step needs the one before it, and the first that
 * fails leaves its reason in error_ and ends the chain. Child processes are launched through Spawn
 * and ended through Stop, and the bus reports its address over a pipe read by ReadLine. The
 * environment changes affect the whole process and stay in place after destruction.
 */
#include "tests/platform/storage/PrivateSecretService.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace platform::storage::testing {
namespace {

using Clock = std::chrono::steady_clock;
// ReadLine and WaitForDefaultCollection each count their own deadline from this, so a failing
// start can take about twice as long.
constexpr auto kStartTimeout = std::chrono::seconds(15);

// Starts `argv` with the given descriptors as its stdin, stdout and stderr and `extra` as
// its descriptor 3; the child dies with this process.
pid_t Spawn(const std::vector<std::string>& argv, int in, int out, int extra) {
  // The array is built before the fork, because allocating in the child could deadlock on a lock
  // held by another thread. It points into the strings of `argv`, which live until execv.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  // The parent gets the child's pid, or -1 if fork failed. A failed exec does not show here: the
  // child just exits with 127.
  if (child != 0) return child;
  // Only async-signal-safe calls from here on.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the parent died before prctl took effect, the death signal would never come; a changed
  // parent pid reveals that case.
  if (::getppid() != parent) ::_exit(126);
  // A negative descriptor leaves the inherited one in place. The copies made by dup2 lose
  // close-on-exec, so they survive execv while the callers' O_CLOEXEC originals are closed by it.
  if (in >= 0) ::dup2(in, 0);
  if (out >= 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
  }
  if (extra >= 0) ::dup2(extra, 3);
  ::execv(args[0], args.data());
  ::_exit(127);
}

// Asks the process to end, gives it five seconds, then kills it, and reaps it either way so that
// no zombie stays. Setting `pid` to -1 makes a second call do nothing.
void Stop(pid_t& pid) {
  // This guard matters: kill with -1 would signal every process the user may signal, and with 0
  // the whole process group.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  // waitpid gives 0 while the child still runs; its pid or an error ends the loop.
  while (::waitpid(pid, nullptr, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid = -1;
}

// Reads one line from `fd` within the start-up time; empty on time-out or end of file.
std::string ReadLine(int fd) {
  std::string line;
  const auto deadline = Clock::now() + kStartTimeout;
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // The time left is worked out anew for each byte, so slow output cannot stretch the total
    // wait.
    const int left =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    // A negative time-out would make poll wait forever, hence the floor of 0.
    if (::poll(&p, 1, left > 0 ? left : 0) <= 0) break;
    char c = 0;
    // End of file in mid-line also ends here, and the partial text is dropped: half an address
    // would be useless.
    if (::read(fd, &c, 1) != 1) break;
    if (c == '\n') return line;
    line += c;
  }
  return {};
}

}  // namespace

// setenv is not safe while other threads read the environment, so call this before any are
// started. Folders that already exist are kept and reused.
void UseFoldersUnder(const std::filesystem::path& root) {
  const std::pair<const char*, const char*> folders[] = {{"HOME", "home"},
                                                         {"XDG_DATA_HOME", "data"},
                                                         {"XDG_CONFIG_HOME", "config"},
                                                         {"XDG_CACHE_HOME", "cache"},
                                                         {"XDG_RUNTIME_DIR", "runtime"}};
  for (const auto& [variable, name] : folders) {
    const auto folder = root / name;
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    ::setenv(variable, folder.c_str(), 1);
  }
  // No prompt can be shown or answered in a test.
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
}

PrivateSecretService::PrivateSecretService(const std::filesystem::path& root) : root_(root) {
  UseFoldersUnder(root_);
  // && skips the later steps after a failure. Daemons already started keep their pids, so the
  // destructor still stops them.
  if (StartBus() && StartKeyring()) WaitForDefaultCollection();
}

PrivateSecretService::~PrivateSecretService() {
  // The keyring is a client of the bus, so it goes first. A daemon that was never started still
  // has pid -1, which Stop ignores.
  Stop(keyring_);
  Stop(bus_);
}

bool PrivateSecretService::StartBus() {
  // A bus of our own with no service files: nothing is started behind the test's back.
  const auto config = root_ / "bus.conf";
  // The temporary stream is closed at the end of this statement, so the whole configuration is on
  // disk before the daemon reads it.
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type>\n"
                           "<listen>unix:path="
                        << (root_ / "runtime" / "bus").string()
                        << "</listen>\n<auth>EXTERNAL</auth>\n"
                           // Receiving needs its own allow rule, or no reply (not even Hello's) gets through.
                           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>\n"
                           "</busconfig>\n";
  int address[2];
  if (::pipe2(address, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return false;
  }
  // If the log cannot be opened, Spawn gets -1 and the daemon keeps this process's stdout and
  // stderr.
  const int log = ::open((root_ / "dbus.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bus_ = Spawn(
      {"/usr/bin/dbus-daemon", "--config-file=" + config.string(), "--nofork", "--nopidfile", "--print-address=3"}, -1,
      log, address[1]);
  ::close(address[1]);
  if (log >= 0) ::close(log);
  // The parent's copy of the write end is closed by now, so a daemon that dies early gives end of
  // file at once instead of using up the time limit.
  busAddress_ = ReadLine(address[0]);
  ::close(address[0]);
  if (bus_ < 0 || busAddress_.empty()) {
    error_ = "dbus-daemon did not start (see " + (root_ / "dbus.log").string() + ")";
    return false;
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", busAddress_.c_str(), 1);
  return true;
}

// Success means only that the daemon was launched and the password handed over;
// WaitForDefaultCollection finds out whether the keyring works.
bool PrivateSecretService::StartKeyring() {
  // Close-on-exec keeps the daemon from inheriting the write end, which would stop it from ever
  // seeing the end of its own input.
  int input[2];
  if (::pipe2(input, O_CLOEXEC) != 0) {
    error_ = "pipe failed";
    return false;
  }
  const int log = ::open((root_ / "gnome-keyring.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // --unlock reads the login password from stdin and creates the login collection with it.
  keyring_ =
      Spawn({"/usr/bin/gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, input[0], log, -1);
  ::close(input[0]);
  if (log >= 0) ::close(log);
  constexpr std::string_view kLoginPassword = "test";
  // Four bytes fit in the pipe's buffer, so this does not wait for the daemon to read. No newline
  // is sent; closing the write end marks the end of the password.
  const bool written =
      ::write(input[1], kLoginPassword.data(), kLoginPassword.size()) == static_cast<ssize_t>(kLoginPassword.size());
  ::close(input[1]);
  if (keyring_ < 0 || !written) {
    error_ = "gnome-keyring-daemon did not start";
    return false;
  }
  return true;
}

bool PrivateSecretService::WaitForDefaultCollection() {
  // A private connection, so libsecret's own shared one is first made by the code under test.
  GError* error = nullptr;
  GDBusConnection* connection =
      g_dbus_connection_new_for_address_sync(busAddress_.c_str(),
                                             GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                  G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                             nullptr, nullptr, &error);
  if (!connection) {
    error_ = std::string("cannot connect to the private bus: ") + (error ? error->message : "?");
    g_clear_error(&error);
    return false;
  }
  bool ready = false;
  const auto deadline = Clock::now() + kStartTimeout;
  while (!ready && Clock::now() < deadline) {
    // Errors are dropped because calls fail until the daemon owns its bus name. Each call may take
    // up to 1000 ms, so the loop can overrun its deadline by about one call.
    GVariant* reply =
        g_dbus_connection_call_sync(connection, "org.freedesktop.secrets", "/org/freedesktop/secrets",
                                    "org.freedesktop.Secret.Service", "ReadAlias", g_variant_new("(s)", "default"),
                                    G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr);
    if (reply) {
      const gchar* path = nullptr;
      // "&o" borrows the string from `reply`, so the path must be compared before the unref.
      g_variant_get(reply, "(&o)", &path);
      // The service answers "/" when the alias has no collection yet, so a reply alone does not
      // mean ready.
      ready = path && std::string_view(path) != "/";
      g_variant_unref(reply);
    }
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  g_dbus_connection_close_sync(connection, nullptr, nullptr);
  g_object_unref(connection);
  if (!ready)
    error_ = "the keyring's default collection did not appear (see " + (root_ / "gnome-keyring.log").string() + ")";
  return ready;
}

}  // namespace platform::storage::testing
