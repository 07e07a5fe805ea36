# WAYMARK_SANITIZE picks the sanitizer build: OFF, ON or "address" (AddressSanitizer with
# UndefinedBehaviorSanitizer), or "thread" (ThreadSanitizer). TSan cannot share a process
# with ASan, so the two are separate builds (CI runs both).
set(WAYMARK_SANITIZE OFF CACHE STRING "Sanitizer build: OFF, ON/address (ASan+UBSan) or thread (TSan)")
set_property(CACHE WAYMARK_SANITIZE PROPERTY STRINGS OFF ON address thread)

string(TOLOWER "${WAYMARK_SANITIZE}" wm_sanitize)
if(wm_sanitize STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(wm_sanitize MATCHES "^(on|yes|true|1|address)$")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(WAYMARK_SANITIZE)
  message(FATAL_ERROR "WAYMARK_SANITIZE=${WAYMARK_SANITIZE}: expected OFF, ON, address or thread")
endif()
