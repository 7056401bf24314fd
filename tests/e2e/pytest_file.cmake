# An end-to-end pytest file (e2e/test_NAME.py) as the ctest test e2e_NAME,
# run against the build folder BUILD (its --build):
#
#   vx_pytest_file(FILE BUILD [TIMEOUT SECONDS] [LABELS ...] [ENVIRONMENT ...] [FIXTURES ...])
#
# A file whose cases run side by side says how many at once on a line of
# its own, "# xdist: -n N" (pytest-xdist); "--dist loadgroup" beside it
# hands the cases out one by one in their order, the first N at once. The
# line is read again when the file changes. Every case has a time limit of
# its own (pytest-timeout, 120 s unless the file marks another); TIMEOUT
# (300 s unless given) only ends a file that hangs as a whole.
find_program(VX_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

function(vx_pytest_file file build)
  cmake_parse_arguments(arg "" "TIMEOUT" "LABELS;ENVIRONMENT;FIXTURES" ${ARGN})
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  get_filename_component(name ${file} NAME_WE)
  string(REGEX REPLACE "^test_" "" name ${name})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(STRINGS ${file} workers REGEX "^# xdist: ")
  list(TRANSFORM workers REPLACE "^# xdist: " "")
  separate_arguments(workers UNIX_COMMAND "${workers}")
  add_test(NAME e2e_${name}
    COMMAND ${VX_PYTHON3} -m pytest -q -p no:cacheprovider --timeout=120 -rfE ${workers} ${file} --build ${build}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/e2e)
  set(labels e2e ${arg_LABELS})
  set_tests_properties(e2e_${name} PROPERTIES LABELS "${labels}" TIMEOUT ${arg_TIMEOUT} COST 100)
  if(arg_ENVIRONMENT)
    set_tests_properties(e2e_${name} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
  endif()
  if(arg_FIXTURES)
    set_tests_properties(e2e_${name} PROPERTIES FIXTURES_REQUIRED "${arg_FIXTURES}")
  endif()
endfunction()
