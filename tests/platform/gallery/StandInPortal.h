#pragma once
// A private D-Bus session bus (dbus-daemon with no service files) and, on it, a stand-in for
// the XDG desktop portal's file chooser: it owns org.freedesktop.portal.Desktop, answers
// FileChooser.OpenFile with the request path the portal would use, and then answers the
// request the way the case asks (a chosen URI, a cancel, nothing until Close). It records
// what each call carried. Points this process's session bus at the private one.
#include <sys/types.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace testsupport {
class ChildProcess;
}

namespace gallerytest {

class PrivateBus {
 public:
  explicit PrivateBus(const std::filesystem::path& folder);
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  bool Running() const { return !address_.empty(); }
  const std::string& address() const { return address_; }

 private:
  std::unique_ptr<testsupport::ChildProcess> daemon_;
  std::string address_;
};

class StandInPortal {
 public:
  struct Call {
    std::string parentWindow;
    std::string title;
    std::string handleToken;
    std::string handle;                    // the request path answered
    std::vector<std::string> filterMimes;  // every MIME type of every filter
    bool multiple = true;
  };
  // How the next OpenFile is answered: the Response code and URIs, or no Response at all.
  struct Answer {
    unsigned response = 0;
    std::vector<std::string> uris;
    bool respond = true;
  };

  StandInPortal();  // on the bus DBUS_SESSION_BUS_ADDRESS names
  ~StandInPortal();
  StandInPortal(const StandInPortal&) = delete;
  StandInPortal& operator=(const StandInPortal&) = delete;
  bool Running() const { return owned_; }

  void SetAnswer(Answer answer);
  std::vector<Call> Calls() const;
  // Waits (up to a generous time) until `count` OpenFile calls have come, or a Close.
  bool WaitForCalls(std::size_t count) const;
  bool WaitForClose() const;

  // Called on the stand-in's own thread.
  void OnOpenFile(void* invocation, void* parameters, const char* sender);
  void OnClose();

 private:
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  bool owned_ = false;
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  Answer answer_;
  std::vector<Call> calls_;
  bool closed_ = false;
};

}  // namespace gallerytest
