#include "platform/gallery/PortalFileChooser.h"

#include <gio/gio.h>

#include <atomic>
#include <random>

#include "platform/engine/Debug.h"

namespace platform::gallery {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kChooserInterface = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";

// The portal's answer codes on a request.
constexpr guint32 kResponseSuccess = 0;

std::string TakeMessage(GError*& error) {
  std::string text = error ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

// A token no other request of this process uses, so the request's object path is ours.
std::string NewHandleToken() {
  static std::atomic<unsigned> counter{0};
  std::random_device seed;
  return "waymark" + std::to_string(counter.fetch_add(1)) + "_" + std::to_string(seed() % 1000000);
}

// Where the portal puts the request object of `token`: its path is made from the caller's
// unique bus name (":1.42" gives "1_42"), so the answer can be listened for before the call.
std::string RequestPath(const char* uniqueName, const std::string& token) {
  std::string sender = uniqueName ? uniqueName : "";
  if (!sender.empty() && sender.front() == ':') sender.erase(0, 1);
  for (char& c : sender)
    if (c == '.') c = '_';
  return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

GVariant* Filter(const PortalChoice& choice) {
  GVariantBuilder types;
  g_variant_builder_init(&types, G_VARIANT_TYPE("a(us)"));
  // 1: the text is a MIME type (0 would be a glob pattern).
  for (const std::string& mime : choice.mimeTypes) g_variant_builder_add(&types, "(us)", 1U, mime.c_str());
  return g_variant_new("(sa(us))", choice.filterName.c_str(), &types);
}

GVariant* Options(const PortalChoice& choice, const std::string& token) {
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
  g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
  g_variant_builder_add(&options, "{sv}", "multiple", g_variant_new_boolean(FALSE));
  if (!choice.mimeTypes.empty()) {
    GVariantBuilder filters;
    g_variant_builder_init(&filters, G_VARIANT_TYPE("a(sa(us))"));
    g_variant_builder_add_value(&filters, Filter(choice));
    g_variant_builder_add(&options, "{sv}", "filters", g_variant_builder_end(&filters));
    g_variant_builder_add(&options, "{sv}", "current_filter", Filter(choice));
  }
  return g_variant_builder_end(&options);
}

// What the signal handlers see; touched only on the thread that runs the call.
struct Waiting {
  bool answered = false;
  bool portalGone = false;
  guint32 response = 2;
  std::vector<std::string> uris;
};

void OnResponse(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                gpointer data) {
  auto* waiting = static_cast<Waiting*>(data);
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return;
  GVariant* results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &waiting->response, &results);
  const gchar** uris = nullptr;
  if (g_variant_lookup(results, "uris", "^a&s", &uris) && uris) {
    for (const gchar** u = uris; *u; ++u) waiting->uris.emplace_back(*u);
    g_free(static_cast<gpointer>(uris));
  }
  g_variant_unref(results);
  waiting->answered = true;
}

void OnOwnerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                    gpointer data) {
  const gchar* name = nullptr;
  const gchar* oldOwner = nullptr;
  const gchar* newOwner = nullptr;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sss)"))) return;
  g_variant_get(parameters, "(&s&s&s)", &name, &oldOwner, &newOwner);
  if (newOwner == nullptr || *newOwner == '\0') static_cast<Waiting*>(data)->portalGone = true;
}

// Asks the portal to take down the dialog of a request nobody waits for any more.
void CloseRequest(GDBusConnection* bus, const std::string& requestPath) {
  GError* error = nullptr;
  GVariant* closed =
      g_dbus_connection_call_sync(bus, kPortalName, requestPath.c_str(), kRequestInterface, "Close", nullptr, nullptr,
                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, &error);
  if (closed) {
    g_variant_unref(closed);
  } else {
    Debug::Log("photo picker: the file chooser stays open: " + TakeMessage(error));
  }
}

// The thread's own main context for the call, so the answer is dispatched here and nowhere
// else (not into a context another library iterates).
class OwnContext {
 public:
  OwnContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  ~OwnContext() {
    // Sources left behind by the closed connection are dispatched before the context goes.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  OwnContext(const OwnContext&) = delete;
  OwnContext& operator=(const OwnContext&) = delete;
  GMainContext* get() const { return context_; }

 private:
  GMainContext* context_;
};

}  // namespace

std::optional<std::string> PathFromFileUri(std::string_view uri) {
  const std::string text(uri);
  if (g_ascii_strncasecmp(text.c_str(), "file:", 5) != 0) return std::nullopt;
  gchar* host = nullptr;
  GError* error = nullptr;
  gchar* path = g_filename_from_uri(text.c_str(), &host, &error);
  g_clear_error(&error);
  const bool local = host == nullptr || g_ascii_strcasecmp(host, "localhost") == 0;
  g_free(host);
  if (!path) return std::nullopt;
  std::string result = path;
  g_free(path);
  if (!local) return std::nullopt;
  return result;
}

Result<std::optional<std::string>> ChooseFileThroughPortal(const PortalChoice& choice, std::stop_token stop,
                                                           std::chrono::milliseconds callTimeout) {
  OwnContext context;
  struct Cancellable {
    GCancellable* get = g_cancellable_new();
    Cancellable() = default;
    Cancellable(const Cancellable&) = delete;
    Cancellable& operator=(const Cancellable&) = delete;
    ~Cancellable() { g_object_unref(get); }
  } cancel;
  GCancellable* cancellable = cancel.get;
  std::atomic<bool> stopped{false};
  // A stop from the handle's owner (the pick was answered another way, or the app ends) wakes
  // the wait below and cuts a call in progress. Declared after what it touches, so it is gone
  // before they are.
  std::stop_callback onStop(stop, [&] {
    stopped.store(true);
    g_cancellable_cancel(cancellable);
    g_main_context_wakeup(context.get());
  });
  struct Connection {
    GDBusConnection* bus = nullptr;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() {
      if (!bus) return;
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
  } connection;

  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, cancellable, &error);
  if (!address) return Failure("no session bus: " + TakeMessage(error));
  // A connection of our own: its signals and its end belong to this call alone.
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, cancellable, &error);
  g_free(address);
  if (!bus) return Failure("cannot reach the session bus: " + TakeMessage(error));
  connection.bus = bus;
  g_dbus_connection_set_exit_on_close(bus, FALSE);

  Waiting waiting;
  const std::string token = NewHandleToken();
  std::string requestPath = RequestPath(g_dbus_connection_get_unique_name(bus), token);
  // Subscribed before the call, so an answer that comes at once is not missed.
  struct Subscriptions {
    GDBusConnection* bus;
    guint response = 0;
    guint owner = 0;
    explicit Subscriptions(GDBusConnection* connection) : bus(connection) {}
    Subscriptions(const Subscriptions&) = delete;
    Subscriptions& operator=(const Subscriptions&) = delete;
    ~Subscriptions() {
      g_dbus_connection_signal_unsubscribe(bus, response);
      g_dbus_connection_signal_unsubscribe(bus, owner);
    }
  } subscriptions{bus};
  subscriptions.response =
      g_dbus_connection_signal_subscribe(bus, kPortalName, kRequestInterface, "Response", requestPath.c_str(), nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, OnResponse, &waiting, nullptr);
  subscriptions.owner = g_dbus_connection_signal_subscribe(bus, "org.freedesktop.DBus", "org.freedesktop.DBus",
                                                           "NameOwnerChanged", "/org/freedesktop/DBus", kPortalName,
                                                           G_DBUS_SIGNAL_FLAGS_NONE, OnOwnerChanged, &waiting, nullptr);

  if (stopped.load()) return std::optional<std::string>{};
  GVariant* reply = g_dbus_connection_call_sync(
      bus, kPortalName, kPortalPath, kChooserInterface, "OpenFile",
      g_variant_new("(ss@a{sv})", choice.parentWindow.c_str(), choice.title.c_str(), Options(choice, token)),
      G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, static_cast<gint>(callTimeout.count()), cancellable, &error);
  if (!reply) {
    if (stopped.load()) {
      // Cut short: the portal may have opened its dialog all the same, at the path it was
      // asked to use.
      g_clear_error(&error);
      CloseRequest(bus, requestPath);
      return std::optional<std::string>{};
    }
    return Failure("no file chooser portal: " + TakeMessage(error));
  }
  const gchar* handle = nullptr;
  g_variant_get(reply, "(&o)", &handle);
  if (handle && requestPath != handle) {
    // A portal older than handle tokens makes up its own path: listen there instead.
    requestPath = handle;
    g_dbus_connection_signal_unsubscribe(bus, subscriptions.response);
    subscriptions.response =
        g_dbus_connection_signal_subscribe(bus, kPortalName, kRequestInterface, "Response", requestPath.c_str(),
                                           nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnResponse, &waiting, nullptr);
  }
  g_variant_unref(reply);

  while (!waiting.answered && !waiting.portalGone && !stopped.load() && !g_dbus_connection_is_closed(bus))
    g_main_context_iteration(context.get(), TRUE);

  if (!waiting.answered) {
    if (stopped.load()) {
      // Nobody waits for this pick any more: its dialog goes too.
      CloseRequest(bus, requestPath);
    } else {
      Debug::Log("photo picker: the file chooser portal went away before an answer");
    }
    return std::optional<std::string>{};
  }
  if (waiting.response != kResponseSuccess || waiting.uris.empty()) return std::optional<std::string>{};
  std::optional<std::string> path = PathFromFileUri(waiting.uris.front());
  if (!path) Debug::Log("photo picker: not a local file: " + waiting.uris.front());
  return path;
}

}  // namespace platform::gallery
