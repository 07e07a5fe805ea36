/*
 * Gives one thread its own system bus connection and has that connection's signals dispatched on
 * that thread. The constructor makes a private main context the thread's default, Connect opens
 * the bus, and only then can calls be made or handlers registered. Registered handlers run when
 * the owner's loop calls Iterate. A stop request reaches both kinds of waiting: the cancellable
 * ends a blocking call and a wake-up ends a blocking Iterate. SystemBusOffers stands apart and
 * opens a short-lived connection for one question.
 */
#include "platform/device/SystemBus.h"

#include <gio/gio.h>

#include <memory>
#include <utility>

namespace platform::device {

// GDBus keeps the raw address of the handler, so each Subscription is allocated on its own: when
// the vector grows, only the owning pointers move.
struct SystemBusThread::Subscription {
  std::function<void(GVariant*)> handler;
  guint id = 0;
};

namespace {

// The parameters belong to GDBus for the length of the call; a handler that wants to keep them
// must take its own reference.
void OnSignal(GDBusConnection* /*bus*/, const gchar* /*sender*/, const gchar* /*path*/, const gchar* /*interface*/,
              const gchar* /*member*/, GVariant* parameters, gpointer data) {
  static_cast<std::function<void(GVariant*)>*>(data)->operator()(parameters);
}

}  // namespace

SystemBusThread::SystemBusThread(std::stop_token stop)
    : stop_(std::move(stop)), context_(g_main_context_new()), cancellable_(g_cancellable_new()) {
  // GDBus delivers a signal to the context that was the thread's default when it was subscribed,
  // so this has to come before any Add. The destructor pops it again and therefore has to run on
  // the same thread.
  g_main_context_push_thread_default(context_);
  // Runs on whichever thread requests the stop, or right here if the stop came earlier. Both GLib
  // calls may be made from another thread.
  onStop_.emplace(stop_, [cancellable = cancellable_, context = context_] {
    g_cancellable_cancel(cancellable);
    g_main_context_wakeup(context);
  });
}

SystemBusThread::~SystemBusThread() {
  // Destroying the callback also waits for one that is running on another thread, so the
  // cancellable and context released below are no longer in use by it.
  onStop_.reset();  // no wake-up reaches a context that is going
  for (const auto& s : subscriptions_) {
    if (bus_) g_dbus_connection_signal_unsubscribe(bus_, s->id);
  }
  if (bus_) {
    // Closing ends every claim and client the service keeps for this connection.
    g_dbus_connection_close_sync(bus_, nullptr, nullptr);
    g_object_unref(bus_);
  }
  // Sources left behind by the closed connection are dispatched before the context goes.
  while (g_main_context_iteration(context_, FALSE)) {
  }
  // Handlers are freed only after the loop above, since GDBus was given their raw addresses.
  subscriptions_.clear();
  g_object_unref(cancellable_);
  g_main_context_pop_thread_default(context_);
  g_main_context_unref(context_);
}

Result<void> SystemBusThread::Connect() {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, cancellable_, &error);
  if (!address) return Failure("no system bus: " + ErrorText(error));
  // A connection of our own, not GIO's shared one: its signals and its end belong to this
  // stream alone.
  bus_ = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable_, &error);
  g_free(address);
  if (!bus_) return Failure("cannot reach the system bus: " + ErrorText(error));
  // With exit-on-close set, GIO would end the whole process when the bus drops the connection.
  g_dbus_connection_set_exit_on_close(bus_, FALSE);
  return {};
}

// Needs a successful Connect. The caller owns the reply and must unref it; null means failure,
// including a stop. Once cancelled, the cancellable stays so, and later calls fail too.
GVariant* SystemBusThread::Call(const char* service, const char* path, const char* interface, const char* method,
                                GVariant* parameters, const char* replyType, std::chrono::milliseconds timeout,
                                GError** error) {
  // GDBus takes G_MAXINT as no time-out; 25 seconds is passed as 25000.
  const int ms = timeout.count() <= 0 ? G_MAXINT : static_cast<int>(timeout.count());
  return g_dbus_connection_call_sync(bus_, service, path, interface, method, parameters,
                                     replyType ? G_VARIANT_TYPE(replyType) : nullptr, G_DBUS_CALL_FLAGS_NONE, ms,
                                     cancellable_, error);
}

GVariant* SystemBusThread::GetProperty(const char* service, const char* path, const char* interface, const char* name,
                                       GError** error) {
  GVariant* reply = Call(service, path, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", interface, name), "(v)", std::chrono::seconds(25), error);
  if (!reply) return nullptr;
  GVariant* value = nullptr;
  // This takes a new reference to the inner value, which therefore outlives the reply and is the
  // caller's to unref.
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  return value;
}

Result<void> SystemBusThread::SetProperty(const char* service, const char* path, const char* interface,
                                          const char* name, GVariant* value) {
  GError* error = nullptr;
  GVariant* reply = Call(service, path, "org.freedesktop.DBus.Properties", "Set",
                         g_variant_new("(ssv)", interface, name, value), nullptr, std::chrono::seconds(25), &error);
  if (!reply) return Failure(ErrorText(error));
  g_variant_unref(reply);
  return {};
}

void SystemBusThread::WatchOwner(const char* service, std::function<void()> onVanished) {
  // arg0 narrows the rule to this one name on the bus's side.
  Add("org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus", service,
      [onVanished = std::move(onVanished)](GVariant* parameters) {
        // g_variant_get requires a matching type, so a signal of another shape is dropped first.
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) return;
        const gchar* name = nullptr;
        const gchar* oldOwner = nullptr;
        const gchar* newOwner = nullptr;
        g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
        // A handover from ":1.5" to ":1.9" still has a new owner and is ignored; only a name left
        // without one counts as vanished.
        if (newOwner == nullptr || *newOwner == '\0') onVanished();
      });
}

void SystemBusThread::Subscribe(const char* interface, const char* member, const char* path,
                                std::function<void(GVariant*)> handler) {
  Add(nullptr, interface, member, path, nullptr, std::move(handler));
}

void SystemBusThread::Add(const char* sender, const char* interface, const char* member, const char* path,
                          const char* arg0, std::function<void(GVariant*)> handler) {
  auto s = std::make_unique<Subscription>();
  s->handler = std::move(handler);
  // No free function is passed, because subscriptions_ owns the handler.
  s->id = g_dbus_connection_signal_subscribe(bus_, sender, interface, member, path, arg0, G_DBUS_SIGNAL_FLAGS_NONE,
                                             OnSignal, &s->handler, nullptr);
  subscriptions_.push_back(std::move(s));
}

void SystemBusThread::Iterate() {
  if (stop_.stop_requested()) return;
  // A wake-up that lands between the check above and this wait is remembered by the context, so
  // the wait returns at once. It may return with nothing dispatched, so callers loop.
  g_main_context_iteration(context_, TRUE);
}

// Takes over the error and frees it, so anything else needed from it, such as IsAccessDenied, must
// be read first.
std::string ErrorText(GError* error) {
  if (!error) return "unknown error";
  gchar* remote = g_dbus_error_get_remote_error(error);
  // Turns "GDBus.Error:org.freedesktop.DBus.Error.AccessDenied: Rejected" into "Rejected".
  if (remote) g_dbus_error_strip_remote_error(error);
  std::string text = error->message;
  g_free(remote);
  g_clear_error(&error);
  return text;
}

bool IsAccessDenied(const GError* error) {
  return error && (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED) ||
                   g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_AUTH_FAILED));
}

bool IsServiceMissing(const GError* error) {
  return error && (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                   g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER));
}

bool SystemBusOffers(const char* service) {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  g_clear_error(&error);
  if (!address) return false;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  g_clear_error(&error);
  if (!bus) return false;
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  bool offered = false;
  constexpr int kTimeoutMs = 2000;
  // Running names come first, then those the bus can start. A failed call only moves on to the
  // next list, so the two together wait at most about 4 seconds.
  for (const char* method : {"ListNames", "ListActivatableNames"}) {
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", method, nullptr, G_VARIANT_TYPE("(as)"),
                                                  G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, nullptr);
    if (!reply) continue;
    GVariantIter* names = nullptr;
    g_variant_get(reply, "(as)", &names);
    // Borrowed from the reply, so it is compared before the reply is released.
    const gchar* name = nullptr;
    while (!offered && g_variant_iter_next(names, "&s", &name)) offered = g_strcmp0(name, service) == 0;
    g_variant_iter_free(names);
    g_variant_unref(reply);
    if (offered) break;
  }
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return offered;
}

}  // namespace platform::device
