/*
 * Starts a dbus-daemon on a socket in the caller's folder and points this process's system bus
 * address at it once the socket appears. The address doubles as the success flag: it stays empty
 * when the daemon never came up. Ownership queries use that stored address, so they ask this bus
 * whatever the environment says later.
 */
#include "tests/platform/device/PrivateSystemBus.h"

#include <gio/gio.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "tests/support/ChildProcess.h"

namespace devicetest {

bool Eventually(const std::function<bool()>& done, std::chrono::seconds limit) {
  // The condition is tested before the deadline, so it runs at least once even with a limit of
  // zero, and a result that arrives during the last sleep still counts.
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

PrivateSystemBus::PrivateSystemBus(const std::filesystem::path& folder, const std::string& extra) {
  const auto socket = folder / "system_bus_socket";
  const auto config = folder / "system-bus.conf";
  // The temporary stream closes at the end of this statement, so the configuration is complete on
  // disk before the daemon reads it.
  std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig><type>system</type><listen>unix:path="
                        << socket.string()
                        << "</listen><auth>EXTERNAL</auth>"
                           "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                        << extra << "</busconfig>\n";
  // Without --nofork the daemon would detach, and the child held here would not be the running
  // bus.
  daemon_ = std::make_unique<testsupport::ChildProcess>(
      std::vector<std::string>{"/usr/bin/dbus-daemon", "--config-file=" + config.string(), "--nofork", "--nopidfile"},
      SIGTERM, std::vector<int>{}, (folder / "dbus.log").string());
  if (!Eventually([&] { return std::filesystem::exists(socket); })) return;
  address_ = "unix:path=" + socket.string();
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
}

// Defined here because the header only forward-declares ChildProcess, and unique_ptr needs the
// complete type to delete it.
PrivateSystemBus::~PrivateSystemBus() = default;

bool PrivateSystemBus::Owned(const char* name) const {
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address_.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (!bus) return false;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  // GLib writes a gboolean, which is int-sized, so a C++ bool would be too small here. A failed
  // call leaves FALSE, the same answer as an unowned name.
  gboolean owned = FALSE;
  if (reply) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  return owned != FALSE;
}

}  // namespace devicetest
