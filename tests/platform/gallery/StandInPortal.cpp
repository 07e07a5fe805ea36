/*
 * Runs a private D-Bus session bus and a small file chooser portal on it whose answers a test sets
 * beforehand. The bus must be built first, because it publishes the address that the portal then
 * connects to. The portal serves calls on a thread with its own GLib main loop: OnMethod passes
 * each one to OnOpenFile or OnClose, which record it, and OnOpenFile also sends the prepared
 * answer as a signal. Tests set answers and read or await calls from their own threads, with
 * mutex_ guarding the shared state and changed_ waking the waiters.
 */
#include "tests/platform/gallery/StandInPortal.h"

#include <gio/gio.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "tests/support/ChildProcess.h"

namespace gallerytest {
namespace {

// An upper bound for the waits here, which end as soon as their condition holds.
constexpr auto kGenerous = std::chrono::seconds(30);

// The order of the interfaces matters: the code below registers interfaces[0] as the file chooser
// and interfaces[1] as the request.
constexpr const char* kIntrospection =
    "<node>"
    " <interface name='org.freedesktop.portal.FileChooser'>"
    "  <method name='OpenFile'>"
    "   <arg type='s' name='parent_window' direction='in'/>"
    "   <arg type='s' name='title' direction='in'/>"
    "   <arg type='a{sv}' name='options' direction='in'/>"
    "   <arg type='o' name='handle' direction='out'/>"
    "  </method>"
    " </interface>"
    " <interface name='org.freedesktop.portal.Request'>"
    "  <method name='Close'/>"
    " </interface>"
    "</node>";

GDBusNodeInfo* Node() {
  // Parsed once and kept for the life of the process, as the registered objects use its interface
  // descriptions.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return node;
}

// Serves both interfaces. GDBus turns away methods that the introspection data does not declare,
// so whatever is not OpenFile can only be Close. Close has no results, hence the null reply.
void OnMethod(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
              GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* portal = static_cast<StandInPortal*>(data);
  if (g_strcmp0(method, "OpenFile") == 0) {
    portal->OnOpenFile(invocation, parameters, sender);
  } else {
    portal->OnClose();
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

const GDBusInterfaceVTable kVTable = {OnMethod, nullptr, nullptr, {nullptr}};

}  // namespace

PrivateBus::PrivateBus(const std::filesystem::path& folder) {
  const auto socket = folder / "bus";
  const auto config = folder / "bus.conf";
  // No service files: nothing but what a case starts itself answers on this bus.
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>session</type><listen>unix:path="
                        << socket.string()
                        << "</listen><auth>EXTERNAL</auth>"
                           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
  // A child that ends with this process however it ends, so no bus outlives a crashed case.
  daemon_ = std::make_unique<testsupport::ChildProcess>(
      std::vector<std::string>{"/usr/bin/dbus-daemon", "--config-file=" + config.string(), "--nofork", "--nopidfile"},
      SIGTERM, std::vector<int>{}, (folder / "dbus.log").string());
  // The daemon starts in the background, and its socket file appearing is the sign that it has
  // begun to listen.
  const auto until = std::chrono::steady_clock::now() + kGenerous;
  while (!std::filesystem::exists(socket) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // On a timeout the address stays unset and the environment is left as it was.
  if (!std::filesystem::exists(socket)) return;
  address_ = "unix:path=" + socket.string();
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateBus::~PrivateBus() = default;

StandInPortal::StandInPortal() {
  // Taken before the thread starts and released only inside the wait at the end, so the
  // constructor returns once the thread has reported whether it owns the name. `ready` is a local
  // captured by reference, which is sound because the thread does not touch it after setting it
  // under this lock.
  std::unique_lock lock(mutex_);
  bool ready = false;
  thread_ = std::thread([this, &ready] {
    context_ = g_main_context_new();
    // GDBus delivers calls to the context that is the thread's default when an object is
    // registered. Pushing this one first makes OnMethod run on this thread, inside loop_.
    g_main_context_push_thread_default(context_);
    loop_ = g_main_loop_new(context_, FALSE);
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // A connection of its own, not the shared one that g_bus_get_sync hands out, so closing it
    // below disturbs no other user in the process.
    bus_ = address ? g_dbus_connection_new_for_address_sync(
                         address,
                         static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                         nullptr, nullptr, nullptr)
                   : nullptr;
    g_free(address);
    bool owned = false;
    if (bus_) {
      // Otherwise losing the bus would end the whole test process.
      g_dbus_connection_set_exit_on_close(bus_, FALSE);
      // Registered before the name is requested, so a caller that finds the name also finds the
      // object.
      g_dbus_connection_register_object(bus_, "/org/freedesktop/portal/desktop", Node()->interfaces[0], &kVTable, this,
                                        nullptr, nullptr);
      // 4: do not queue; 1 in the answer: now the owner.
      GVariant* reply =
          g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                      "RequestName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4U),
                                      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
      if (reply) {
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        owned = result == 1;
        g_variant_unref(reply);
      }
    }
    {
      std::lock_guard inner(mutex_);
      owned_ = owned;
      ready = true;
    }
    changed_.notify_all();
    if (owned) g_main_loop_run(loop_);
    // Closing the connection also makes the bus release the portal's name.
    if (bus_) {
      g_dbus_connection_close_sync(bus_, nullptr, nullptr);
      g_object_unref(bus_);
    }
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  });
  changed_.wait(lock, [&] { return ready; });
}

StandInPortal::~StandInPortal() {
  g_main_loop_quit(loop_);
  thread_.join();
}

void StandInPortal::SetAnswer(Answer answer) {
  // The answer is copied as a call arrives, so a change affects later calls only.
  std::lock_guard lock(mutex_);
  answer_ = std::move(answer);
}

std::vector<StandInPortal::Call> StandInPortal::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

bool StandInPortal::WaitForCalls(std::size_t count) const {
  std::unique_lock lock(mutex_);
  // Counts every call since construction, not since the last wait. Returns false if the count is
  // not reached in time.
  return changed_.wait_for(lock, kGenerous, [&] { return calls_.size() >= count; });
}

bool StandInPortal::WaitForClose() const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kGenerous, [&] { return closed_; });
}

void StandInPortal::OnClose() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  // Notified after the lock is released, so a woken waiter does not block on it at once.
  changed_.notify_all();
}

// Runs on the portal's thread. It records the call, registers an object at the request path,
// returns that path, and then sends the prepared answer from there unless the test asked for
// silence.
void StandInPortal::OnOpenFile(void* invocationPointer, void* parametersPointer, const char* sender) {
  auto* invocation = static_cast<GDBusMethodInvocation*>(invocationPointer);
  auto* parameters = static_cast<GVariant*>(parametersPointer);
  Call call;
  const gchar* parent = nullptr;
  const gchar* title = nullptr;
  GVariant* options = nullptr;
  // The & strings are borrowed from `parameters` and must not be freed, while @a{sv} yields a
  // reference of our own, which is released below.
  g_variant_get(parameters, "(&s&s@a{sv})", &parent, &title, &options);
  call.parentWindow = parent;
  call.title = title;
  const gchar* token = nullptr;
  if (g_variant_lookup(options, "handle_token", "&s", &token)) call.handleToken = token;
  // GLib writes a gboolean, which is an int, so a bool cannot be passed in directly.
  gboolean multiple = TRUE;
  if (g_variant_lookup(options, "multiple", "b", &multiple)) call.multiple = multiple != FALSE;
  // Each filter is a name with a list of (kind, text) pairs, where kind 1 marks a MIME type. Pairs
  // of (1, image/png) and (1, image/jpeg) therefore add both types in that order, and other kinds
  // are skipped.
  if (GVariant* filters = g_variant_lookup_value(options, "filters", G_VARIANT_TYPE("a(sa(us))"))) {
    GVariantIter filterIter;
    g_variant_iter_init(&filterIter, filters);
    const gchar* name = nullptr;
    GVariantIter* types = nullptr;
    while (g_variant_iter_next(&filterIter, "(&sa(us))", &name, &types)) {
      guint32 kind = 0;
      const gchar* mime = nullptr;
      while (g_variant_iter_next(types, "(u&s)", &kind, &mime))
        if (kind == 1) call.filterMimes.emplace_back(mime);
      // The inner iterator is newly allocated for each filter, unlike the borrowed name.
      g_variant_iter_free(types);
    }
    g_variant_unref(filters);
  }
  g_variant_unref(options);

  // The portal's request path: the caller's unique name without ':' and with '.' as '_'.
  std::string senderPart = sender + 1;
  // A sender of ":1.42" has lost its colon above and becomes "1_42" here, so a token "t" gives a
  // handle ending in /request/1_42/t.
  for (char& c : senderPart)
    if (c == '.') c = '_';
  call.handle = "/org/freedesktop/portal/desktop/request/" + senderPart + "/" + call.handleToken;
  // The request exists before its path is returned, so a Close sent as soon as the caller knows
  // the path finds an object to answer it.
  g_dbus_connection_register_object(bus_, call.handle.c_str(), Node()->interfaces[1], &kVTable, this, nullptr, nullptr);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", call.handle.c_str()));

  Answer answer;
  {
    // Copying the answer and storing the call under one lock lets the signal go out without
    // holding it.
    std::lock_guard lock(mutex_);
    answer = answer_;
    calls_.push_back(call);
  }
  changed_.notify_all();
  // The request object stays registered, so the caller can still close it.
  if (!answer.respond) return;
  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
  // Without URIs the key is left out altogether rather than sent as an empty list.
  if (!answer.uris.empty()) {
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    for (const std::string& uri : answer.uris) g_variant_builder_add(&uris, "s", uri.c_str());
    g_variant_builder_add(&results, "{sv}", "uris", g_variant_builder_end(&uris));
  }
  // Sent to the caller alone, and after the method reply on the same connection, so the caller
  // receives the handle before the Response.
  g_dbus_connection_emit_signal(bus_, sender, call.handle.c_str(), "org.freedesktop.portal.Request", "Response",
                                g_variant_new("(ua{sv})", answer.response, &results), nullptr);
}

}  // namespace gallerytest
