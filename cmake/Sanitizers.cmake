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

# WAYMARK_FUZZ: every library is built with libFuzzer's coverage hooks and ASan with UBSan; the
# targets in fuzz/ add libFuzzer's own main. Only clang has libFuzzer.
if(WAYMARK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "WAYMARK_FUZZ needs clang (e.g. -DCMAKE_CXX_COMPILER=clang++-14)")
  endif()
  if(NOT wm_sanitize STREQUAL "off")
    message(FATAL_ERROR "WAYMARK_FUZZ brings its own sanitizers; leave WAYMARK_SANITIZE off")
  endif()
  # Without UBSan's function-type check: clang 14 cannot emit its prologue data in the split
  # functions of a coroutine ("Cannot represent a difference across sections").
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
