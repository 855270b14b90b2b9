# The release this tree makes. CHANGELOG (Debian changelog format) is the one
# source of the package's changelog; its newest entry must name the version of
# project(), and its date is the release date the manual page and the
# software-centre metadata show.

set(NOLT2_HOMEPAGE https://www.corvalen.bg)
set(NOLT2_COPYRIGHT "2026 Corvalen")

set(changelog ${PROJECT_SOURCE_DIR}/CHANGELOG)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
file(READ ${changelog} changelog_text)

if(NOT changelog_text MATCHES "^nolt2 \\(([^)]+)\\) ")
  message(FATAL_ERROR "CHANGELOG: the first line must read \"nolt2 (VERSION) ...\"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG: the newest entry is ${CMAKE_MATCH_1}, project() says ${PROJECT_VERSION}; add an entry for the new version")
endif()

# The first trailer line ends the newest entry: " -- NAME <MAIL>  Day, DD Mon YYYY HH:MM:SS +ZZZZ".
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
if(changelog_text MATCHES "\n -- [^\n]+  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  set(year ${CMAKE_MATCH_3})
  list(FIND months ${CMAKE_MATCH_2} month_index)
  string(REGEX MATCH "..$" day "0${CMAKE_MATCH_1}")
  math(EXPR month "${month_index} + 1")
  string(REGEX MATCH "..$" month "0${month}")
  if(month_index GREATER_EQUAL 0)
    set(NOLT2_RELEASE_DATE "${year}-${month}-${day}")
  endif()
endif()
if(NOT NOLT2_RELEASE_DATE)
  message(FATAL_ERROR "CHANGELOG: the newest entry has no trailer line \" -- NAME <MAIL>  Day, DD Mon YYYY HH:MM:SS +ZZZZ\"")
endif()
