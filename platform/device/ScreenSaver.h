#pragma once
// The desktop's screen saver, kept behind one call so headless runs need no display: it
// acts only when SDL's video (a window) is up, and reports whether it did.
namespace platform::device {

bool SetScreenSaverAllowed(bool allowed);

}  // namespace platform::device
