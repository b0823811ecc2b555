# The one way a test program is added: each library's CMakeLists.txt ends with
# dayvane_add_tests_folder(), and its tests/CMakeLists.txt adds each program with dayvane_add_test.
if(DAYVANE_BUILD_TESTS)
    enable_testing()
    find_package(GTest REQUIRED)
    find_package(Qt6 6.4 REQUIRED COMPONENTS Test)
    include(GoogleTest)
endif()

# Adds a test program of SOURCES linked with LIBRARIES, under LABEL, built after DEPENDS. Its
# fixtures are in the data folder beside it (DAYVANE_TEST_DATA). A GoogleTest program's cases
# are found by CTest one by one. A Qt Test program (WINDOW) runs whole, on the offscreen platform
# (with the screen layout file SCREENS of its data folder, where given) and the locale pinned, so
# that no test depends on this machine's settings; once for each device pixel ratio of SCALES,
# where given.
#
# Labels: unit (no session, no engine: `make check`), window (windows off screen: `make check`),
# session (the companion run end to end in sessions of the test's own), stress, browser,
# install.
function(dayvane_add_test name)
    cmake_parse_arguments(TEST "WINDOW" "LABEL;SCREENS" "SOURCES;LIBRARIES;DEFINITIONS;SCALES;DEPENDS"
                          ${ARGN})
    add_executable(${name} ${TEST_SOURCES})
    target_compile_definitions(${name} PRIVATE
        DAYVANE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data" ${TEST_DEFINITIONS})
    target_link_libraries(${name} PRIVATE ${TEST_LIBRARIES} dayvane_warnings)
    if(TEST_DEPENDS)
        add_dependencies(${name} ${TEST_DEPENDS})
    endif()
    if(NOT TEST_WINDOW)
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
        gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30
                             PROPERTIES LABELS ${TEST_LABEL})
        return()
    endif()
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE Qt6::Test)
    set(platform offscreen)
    if(TEST_SCREENS)
        set(platform "offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/data/${TEST_SCREENS}")
    endif()
    set(environment "QT_QPA_PLATFORM=${platform};LC_ALL=C.UTF-8")
    if(NOT TEST_SCALES)
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES LABELS ${TEST_LABEL} ENVIRONMENT "${environment}")
        return()
    endif()
    foreach(scale IN LISTS TEST_SCALES)
        add_test(NAME ${name}_at_${scale}x COMMAND ${name})
        set_tests_properties(${name}_at_${scale}x PROPERTIES LABELS ${TEST_LABEL}
            ENVIRONMENT "${environment};QT_SCALE_FACTOR=${scale}")
    endforeach()
endfunction()

# Each library's tests, where tests are built: called last in the library's CMakeLists.txt.
macro(dayvane_add_tests_folder)
    if(DAYVANE_BUILD_TESTS)
        add_subdirectory(tests)
    endif()
endmacro()
