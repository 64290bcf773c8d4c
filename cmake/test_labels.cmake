# Read by ctest for a test program of tarvo_add_test with LABELS or SLOW:
# every test of tarvo_tests gets the labels tarvo_labels, and "slow" when
# its suite or whole name is in tarvo_slow. A name of tarvo_slow that
# matches no test (a suite renamed) is reported, so that its tests do not
# drop into the quick loop unseen.
set(unmatched ${tarvo_slow})
foreach(test IN LISTS tarvo_tests)
  set(labels ${tarvo_labels})
  # Suite.Test, or Prefix/Suite.Test/Param for a parameterised test.
  if(test MATCHES "^([^/.]+/)?([^/.]+)[.]([^/]+)")
    set(suite "${CMAKE_MATCH_2}")
    set(whole "${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
    list(FIND tarvo_slow "${suite}" bySuite)
    list(FIND tarvo_slow "${whole}" byName)
    if(bySuite GREATER -1 OR byName GREATER -1)
      list(APPEND labels slow)
      list(REMOVE_ITEM unmatched "${suite}" "${whole}")
    endif()
  endif()
  if(labels)
    set_tests_properties("${test}" PROPERTIES LABELS "${labels}")
  endif()
endforeach()
if(tarvo_tests AND unmatched)
  message(WARNING "tests to label slow not found: ${unmatched}")
endif()
