# The release this tree makes. CHANGELOG (Debian changelog format) is the one
# source of the package's changelog; its newest entry must name the version of
# project(), and its date is the release date the manual page and the
# software-centre metadata show.

set(NOLT2_HOMEPAGE https://www.corvalen.bg)
set(NOLT2_COPYRIGHT "2026 Corvalen")

set(changelog ${PROJECT_SOURCE_DIR}/CHANGELOG)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
file(STRINGS ${changelog} changelog_lines)

list(GET changelog_lines 0 newest_entry)
if(NOT newest_entry MATCHES "^nolt2 \\(([^)]+)\\) ")
  message(FATAL_ERROR "CHANGELOG: the first line must read \"nolt2 (VERSION) ...\"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG: the newest entry is ${CMAKE_MATCH_1}, project() says ${PROJECT_VERSION}; add an entry for the new version")
endif()

# The newest entry ends with its first trailer line: " -- NAME <MAIL>  Day, DD Mon YYYY HH:MM:SS +ZZZZ".
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
foreach(line IN LISTS changelog_lines)
  if(line MATCHES "^ -- .+  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    list(FIND months ${CMAKE_MATCH_2} month_index)
    if(month_index GREATER_EQUAL 0)
      set(year ${CMAKE_MATCH_3})
      string(REGEX MATCH "..$" day "0${CMAKE_MATCH_1}")
      math(EXPR month "${month_index} + 1")
      string(REGEX MATCH "..$" month "0${month}")
      set(NOLT2_RELEASE_DATE "${year}-${month}-${day}")
    endif()
    break()
  endif()
endforeach()
if(NOT NOLT2_RELEASE_DATE)
  message(FATAL_ERROR "CHANGELOG: the newest entry has no trailer line \" -- NAME <MAIL>  Day, DD Mon YYYY HH:MM:SS +ZZZZ\"")
endif()
