# Fails when a source outside platform/json includes the JSON parser's headers, or a CMake file
# outside it links the parser: the rest of the tree reads and writes JSON through
# platform/json's own types, so that the parser stays one private detail.
#   cmake -DROOT=<source tree> -P OnlyPlatformJsonIncludesNlohmann.cmake
if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<source tree> -P OnlyPlatformJsonIncludesNlohmann.cmake")
endif()
file(GLOB tops RELATIVE "${ROOT}" "${ROOT}/*")
# Spelt in two pieces, so that this file does not find itself.
set(linked "nlohmann_json")
string(APPEND linked "::")
set(found "")
foreach(top IN LISTS tops)
  # Build trees, the repository's own files and what packages installed are not the tree's sources.
  if(NOT IS_DIRECTORY "${ROOT}/${top}" OR top MATCHES "^(build.*|\\..*|node_modules)$")
    continue()
  endif()
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${top}/*.cpp" "${ROOT}/${top}/*.cc" "${ROOT}/${top}/*.h"
       "${ROOT}/${top}/*.hpp" "${ROOT}/${top}/*.inl")
  file(GLOB_RECURSE builds RELATIVE "${ROOT}" "${ROOT}/${top}/CMakeLists.txt" "${ROOT}/${top}/*.cmake")
  foreach(file IN LISTS sources)
    if(file MATCHES "^platform/json/")
      continue()
    endif()
    file(STRINGS "${ROOT}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]nlohmann/")
    if(lines)
      string(APPEND found "\n  ${file}: ${lines}")
    endif()
  endforeach()
  foreach(file IN LISTS builds)
    if(file MATCHES "^platform/json/")
      continue()
    endif()
    file(STRINGS "${ROOT}/${file}" lines REGEX "${linked}")
    if(lines)
      string(APPEND found "\n  ${file}: ${lines}")
    endif()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "Only platform/json uses nlohmann; use platform/json's JsonValue, JsonDocument, "
                      "JsonObject and JsonWriter instead:${found}")
endif()
