/*
 * Passes the choice to SDL once its video subsystem is initialised; true means the call was made,
 * not that the desktop obeyed.
 */
#include "platform/device/ScreenSaver.h"

#include <SDL.h>

namespace platform::device {

bool SetScreenSaverAllowed(bool allowed) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  if (allowed) {
    SDL_EnableScreenSaver();
  } else {
    SDL_DisableScreenSaver();
  }
  return true;
}

}  // namespace platform::device
