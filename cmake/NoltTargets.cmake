# Shared helpers so that every folder's library and test look the same.

set(NOLT2_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)

# nolt_library(<name> SOURCES ... [DEPENDS ...])
# One static library per source folder; headers are included as "folder/File.h"
# relative to src/.
function(nolt_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${NOLT2_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# nolt_test(<name> SOURCES ... [DEPENDS ...] [PROPERTIES ...])
# A GoogleTest executable registered with ctest, run in its own build folder;
# PROPERTIES are further ctest properties of its tests. No test reaches the
# user's session bus, so none reads or writes the user's own keyring.
function(nolt_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${NOLT2_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} nolt_testsupport GTest::gtest GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;NOLT2_SHUTDOWN_COMMAND=/bin/true;DBUS_SESSION_BUS_ADDRESS=disabled:" ${ARG_PROPERTIES})
endfunction()

# nolt_forbid_qt(<module> TARGETS ...)
# Fails the configure step when one of the targets links the Qt module
# (Qt6::<module> or Qt::<module>), directly or through the project's own
# libraries: so no layer below the windows quietly comes to need a widget.
# Qt's targets are matched by name, as they are not seen from every folder.
function(nolt_forbid_qt module)
  cmake_parse_arguments(ARG "" "" "TARGETS" ${ARGN})
  foreach(target IN LISTS ARG_TARGETS)
    set(pending ${target})
    set(seen "")
    while(pending)
      list(POP_FRONT pending current)
      if(NOT TARGET "${current}" OR current IN_LIST seen)
        continue()
      endif()
      list(APPEND seen "${current}")
      get_target_property(imported "${current}" IMPORTED)
      if(imported)
        get_target_property(links "${current}" INTERFACE_LINK_LIBRARIES)
      else()
        get_target_property(links "${current}" LINK_LIBRARIES)
      endif()
      foreach(link IN LISTS links)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.+)>$" "\\1" link "${link}")
        if(link MATCHES "^Qt6?::${module}$")
          message(FATAL_ERROR "${target} must not link ${link}, which ${current} links: "
            "only the windows (src/ui) and the program (src/app) may.")
        endif()
        list(APPEND pending "${link}")
      endforeach()
    endwhile()
  endforeach()
endfunction()
