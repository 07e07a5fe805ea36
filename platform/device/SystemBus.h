#pragma once
// A connection of one device stream's own to the D-Bus system bus, for a thread that does
// nothing but follow one service (GeoClue, the sensor proxy). The thread gets a main context
// of its own, so the service's signals are dispatched there and nowhere else, and a stop
// from the stream's owner cuts a call in progress and wakes the wait for the next signal.
// Everything here is used on that one thread.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "platform/engine/Result.h"

using GDBusConnection = struct _GDBusConnection;
using GCancellable = struct _GCancellable;
using GMainContext = struct _GMainContext;
using GVariant = struct _GVariant;
using GError = struct _GError;

namespace platform::device {

class SystemBusThread {
 public:
  explicit SystemBusThread(std::stop_token stop);
  ~SystemBusThread();
  SystemBusThread(const SystemBusThread&) = delete;
  SystemBusThread& operator=(const SystemBusThread&) = delete;

  // Connects to the bus DBUS_SYSTEM_BUS_ADDRESS names (the system's own without it).
  Result<void> Connect();
  bool StopRequested() const { return stop_.stop_requested(); }

  // Calls `method` and waits for the answer (or the stop); `timeout` of zero waits as long as
  // the service takes. On failure, `error` is left for the caller to read.
  GVariant* Call(const char* service, const char* path, const char* interface, const char* method, GVariant* parameters,
                 const char* replyType, std::chrono::milliseconds timeout, GError** error);
  // A property's value (unwrapped from its variant), or null with `error` set.
  GVariant* GetProperty(const char* service, const char* path, const char* interface, const char* name, GError** error);
  Result<void> SetProperty(const char* service, const char* path, const char* interface, const char* name,
                           GVariant* value);

  // Runs `onVanished` once the name's owner leaves the bus (the service quit or crashed).
  void WatchOwner(const char* service, std::function<void()> onVanished);
  // Runs `handler(parameters)` for each `member` signal of `interface` from `path`.
  void Subscribe(const char* interface, const char* member, const char* path, std::function<void(GVariant*)> handler);

  // Dispatches what came in, waiting until something does or a stop is asked for.
  void Iterate();

 private:
  struct Subscription;
  void Add(const char* sender, const char* interface, const char* member, const char* path, const char* arg0,
           std::function<void(GVariant*)> handler);
  std::stop_token stop_;
  GMainContext* context_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  std::optional<std::stop_callback<std::function<void()>>> onStop_;
  std::vector<std::unique_ptr<Subscription>> subscriptions_;
};

// The text of a D-Bus error, and whether the service refused the caller.
std::string ErrorText(GError* error);
bool IsAccessDenied(const GError* error);
bool IsServiceMissing(const GError* error);

// Whether the system bus has `service` running or can start it, asked once with a short
// time-out: for choosing a default at start-up, never on a frame.
bool SystemBusOffers(const char* service);

}  // namespace platform::device
