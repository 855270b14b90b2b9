# Debian's hardening flags for every program, library and test of the build,
# so the tests and benchmarks run what the package ships: dpkg-buildflags with
# every hardening feature on (stack protector, fortify, format checks, relro,
# bind now; PIE is the compiler's default), and of its flags only those the
# features add, so the build type keeps its own optimisation and debug flags.

# Fortify's own checks would stop a fuzzed program before the sanitizers report.
if(NOLT2_FUZZ)
  set(hardening_default OFF)
else()
  set(hardening_default ON)
endif()
option(NOLT2_HARDENING "Build with Debian's hardening flags (dpkg-buildflags)" ${hardening_default})

# The flags of one kind (CPPFLAGS, CXXFLAGS, LDFLAGS) with the features set by
# `features` (+all or -all).
function(nolt_dpkg_buildflags kind features out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=${features} ${DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed; configure with -DNOLT2_HARDENING=OFF to build without")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

function(nolt_hardening_flags kind out)
  nolt_dpkg_buildflags(${kind} +all with)
  nolt_dpkg_buildflags(${kind} -all without)
  if(without)
    list(REMOVE_ITEM with ${without})
  endif()
  set(${out} ${with} PARENT_SCOPE)
endfunction()

if(NOLT2_HARDENING)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  nolt_hardening_flags(CPPFLAGS hardening_cpp)
  nolt_hardening_flags(CFLAGS hardening_c)
  nolt_hardening_flags(CXXFLAGS hardening_cxx)
  nolt_hardening_flags(LDFLAGS hardening_ld)
  set(shown ${hardening_cpp} ${hardening_cxx} ${hardening_ld})
  list(JOIN shown " " shown)
  message(STATUS "Hardening flags: ${shown}")
  # Fortify needs the optimiser; without it the C library warns in every file.
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:${hardening_cpp}>"
                      "$<$<COMPILE_LANGUAGE:C>:${hardening_c}>"
                      "$<$<COMPILE_LANGUAGE:CXX>:${hardening_cxx}>")
  add_link_options(${hardening_ld})
endif()
