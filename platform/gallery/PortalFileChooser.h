#pragma once
// The desktop's own file chooser, reached the way sandboxed apps reach it: the XDG desktop
// portal's FileChooser over the D-Bus session bus. The call blocks its thread until the person
// has chosen or cancelled, so it runs as background work, never on a frame.
#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Result.h"

namespace platform::gallery {

struct PortalChoice {
  std::string title;                   // the chooser window's title
  std::string filterName;              // what the file-type filter is called there
  std::vector<std::string> mimeTypes;  // the files the chooser offers
  std::string parentWindow;            // "x11:<hex id>" or empty
};

// Asks the portal for one file. Fails when no portal answers the call (no session bus, no
// portal service, no file chooser in it): the caller then chooses another way. Otherwise the
// path of the chosen local file, or nothing when the person cancelled, the portal went away,
// the chosen file is not a local file, or `stop` was requested (which closes the dialog).
Result<std::optional<std::string>> ChooseFileThroughPortal(
    const PortalChoice& choice, std::stop_token stop, std::chrono::milliseconds callTimeout = std::chrono::seconds(30));

// The local path a "file:" URI names, percent-escapes decoded; nothing for another scheme,
// another host than none or "localhost", or an escape that cannot stand in a path.
std::optional<std::string> PathFromFileUri(std::string_view uri);

}  // namespace platform::gallery
