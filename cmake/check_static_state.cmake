# No state at namespace scope or in statics in platform/, common/ and
# msgarea/ (docs/architecture.md, "State a process shares"): every object the
# built libraries keep in a writable data section (.data, .bss, their
# thread-local forms, and what needs a relocation but stays writable) must
# be one of the few listed below, each with its reason. Reading the built
# objects holds whatever way the source spells a variable: a namespace-scope
# one, a static member, a static inside a function.
#
# cmake -DNM=nm -DLIBRARIES=a.a,b.a -P check_static_state.cmake
# With -DEXPECT=nameA,nameB (the check's own test) it passes only when what
# it finds is one object for each of those names and nothing else. (Commas:
# a semicolon would not come through ctest's command line as one.)

if(NOT NM OR NOT LIBRARIES)
  message(FATAL_ERROR "usage: cmake -DNM=... -DLIBRARIES=... -P check_static_state.cmake")
endif()
string(REPLACE "," ";" LIBRARIES "${LIBRARIES}")
if(DEFINED EXPECT)
  string(REPLACE "," ";" EXPECT "${EXPECT}")
endif()

# Object file, then the start of the demangled name; the only objects that
# may keep state between calls.
set(allowed
  # The fault seam: the plan a test arms and the operations it counts, for
  # every file the process touches, on purpose (platform/fault.h), and the
  # tests' other settings of the process it holds: the fixed clock, the
  # pause, the shortened retries.
  "fault.cc.o" "platform::fault::"
  # The system's reason for the last failure, beside the DOS number that
  # went up (platform/errors.h): the layer's errno, each thread's own as
  # errno is. It is where a Status (the number, the errno, the file) takes
  # its cause from (StatusOf): a message area keeps its own Status, but the
  # platform calls answer a DOS number alone.
  "errors.cc.o" "platform::(anonymous namespace)::lastErrno"
  "errors.cc.o" "platform::(anonymous namespace)::lastCode"
  "errors.cc.o" "platform::(anonymous namespace)::lastText"
  # What only a static reaches: a signal handler is given nothing of ours,
  # so the flags it sets (volatile sig_atomic_t, the one type it may write)
  # and the bytes it writes (async-signal-safe) are the process's.
  "fullscreen.cc.o" "platform::(anonymous namespace)::pendingSignal"
  "fullscreen.cc.o" "platform::(anonymous namespace)::resized"
  "terminal_output.cc.o" "platform::(anonymous namespace)::signalReset"
)

set(found "")
foreach(library IN LISTS LIBRARIES)
  execute_process(COMMAND ${NM} -C -f sysv --defined-only ${library}
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} ${library} failed: ${errors}")
  endif()
  # Brackets would hold list elements together: they travel as words.
  string(REPLACE "[" "@LB@" listing "${listing}")
  string(REPLACE "]" "@RB@" listing "${listing}")
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(object "")
  set(count 0)
  foreach(line IN LISTS lines)
    # binutils names the member inside the archive ("lib.a[x.o]"), llvm-nm
    # the member alone.
    if(line MATCHES "^Symbols from .*@LB@(.*)@RB@:")
      set(object "${CMAKE_MATCH_1}")
      continue()
    elseif(line MATCHES "^Symbols from (.*):$")
      set(object "${CMAKE_MATCH_1}")
      continue()
    endif()
    # name |value|class|type|size|line|section, the section last; the name
    # may hold a bar of its own (operator|), the other fields do not.
    if(NOT line MATCHES "^(.*[^ ]) *\\|[^|]*\\|[^|]*\\|[^|]*\\|[^|]*\\|[^|]*\\|(.*)$")
      continue()
    endif()
    set(name "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_2}" section)
    math(EXPR count "${count} + 1")
    if(NOT section MATCHES "^\\.(data|bss|tdata|tbss)(\\..*)?$" OR section MATCHES "^\\.data\\.rel\\.ro")
      continue()
    endif()
    # The compiler's own: the personality routine's pointer, a static's
    # guard (the static itself is listed), the sanitizers' markers and
    # their copies of literals (clang's __unnamed_N).
    if(name MATCHES "^(DW\\.ref\\.|guard variable for |__odr_asan|___?asan|__sancov|__unnamed_[0-9]+$)")
      continue()
    endif()
    set(ok FALSE)
    set(pairs ${allowed})
    while(pairs)
      list(POP_FRONT pairs allowedObject allowedName)
      string(LENGTH "${allowedName}" length)
      string(SUBSTRING "${name}" 0 ${length} start)
      if(object STREQUAL allowedObject AND start STREQUAL allowedName)
        set(ok TRUE)
        break()
      endif()
    endwhile()
    if(NOT ok)
      list(APPEND found "${object}: ${name} (${section})")
    endif()
  endforeach()
  if(count EQUAL 0)
    message(FATAL_ERROR "${NM} listed no symbols of ${library}")
  endif()
endforeach()

list(JOIN found "\n  " shown)
string(REPLACE "@LB@" "[" shown "${shown}")
string(REPLACE "@RB@" "]" shown "${shown}")
if(DEFINED EXPECT)
  list(LENGTH found foundCount)
  list(LENGTH EXPECT expectedCount)
  foreach(expected IN LISTS EXPECT)
    if(NOT shown MATCHES "::${expected}[ []")
      message(FATAL_ERROR "${expected} not found; found:\n  ${shown}")
    endif()
  endforeach()
  if(NOT foundCount EQUAL expectedCount)
    message(FATAL_ERROR "found ${foundCount} objects, expected ${expectedCount}:\n  ${shown}")
  endif()
  message(STATUS "found what was expected:\n  ${shown}")
  return()
endif()
if(found)
  message(FATAL_ERROR "state kept between calls, outside the listed exceptions "
                      "(make it a member or an argument):\n  ${shown}")
endif()
message(STATUS "no state kept between calls beyond the listed exceptions")
