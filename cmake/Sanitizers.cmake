# WAYMARK_SANITIZE picks the sanitizer build: OFF, ON or "address" (AddressSanitizer with
# UndefinedBehaviorSanitizer), or "thread" (ThreadSanitizer). TSan cannot share a process
# with ASan, so the two are separate builds (CI runs both).
set(WAYMARK_SANITIZE OFF CACHE STRING "Sanitizer build: OFF, ON/address (ASan+UBSan) or thread (TSan)")
set_property(CACHE WAYMARK_SANITIZE PROPERTY STRINGS OFF ON address thread)

string(TOLOWER "${WAYMARK_SANITIZE}" wm_sanitize)
if(wm_sanitize STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  # TSan does not model std::atomic_thread_fence (g++ refuses it under -Werror); Asio's
  # handler fences are extra to the mutexes its queues order work by, so they are left out.
  add_compile_definitions(BOOST_ASIO_DISABLE_FENCED_BLOCK)
elseif(wm_sanitize MATCHES "^(on|yes|true|1|address)$")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(WAYMARK_SANITIZE)
  message(FATAL_ERROR "WAYMARK_SANITIZE=${WAYMARK_SANITIZE}: expected OFF, ON, address or thread")
endif()
