# The wine prefix of a test run. The Windows programs run under wine (the
# Windows build's unit tests through tests/wine/wine-run, the emulator; the
# tests that drive titlelist.exe from Linux through the same script), in a
# prefix made afresh in the temporary folder when a run of ctest begins and
# removed, with its wineserver, when the run ends: the fixture wine_prefix.
# A test joins it with
#   set_tests_properties(TEST PROPERTIES ${TITLELIST_WINE_TEST_PROPERTIES})
# and the folder that defines the fixture calls titlelist_wine_prefix_fixture.

# One prefix for each build folder, so that the runs of two builds never
# share one.
string(SHA1 build_hash "${PROJECT_BINARY_DIR}")
string(SUBSTRING "${build_hash}" 0 12 build_hash)
if(DEFINED ENV{TMPDIR})
  set(temporary_folder "$ENV{TMPDIR}")
else()
  set(temporary_folder /tmp)
endif()
set(TITLELIST_WINE_PREFIX "${temporary_folder}/titlelist-wine-${build_hash}")
set(TITLELIST_WINE_TEST_PROPERTIES
  FIXTURES_REQUIRED wine_prefix
  ENVIRONMENT "WINEPREFIX=${TITLELIST_WINE_PREFIX}")

# The fixture's two tests. With a program's path, the prefix is made only
# where that program has been built.
function(titlelist_wine_prefix_fixture)
  add_test(NAME wine_prefix_make
    COMMAND ${PROJECT_SOURCE_DIR}/tests/wine/make-prefix.sh ${TITLELIST_WINE_PREFIX} ${ARGN})
  set_tests_properties(wine_prefix_make PROPERTIES FIXTURES_SETUP wine_prefix)
  add_test(NAME wine_prefix_remove
    COMMAND ${PROJECT_SOURCE_DIR}/tests/wine/remove-prefix.sh ${TITLELIST_WINE_PREFIX})
  set_tests_properties(wine_prefix_remove PROPERTIES FIXTURES_CLEANUP wine_prefix)
endfunction()
