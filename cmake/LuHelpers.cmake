# Code that waits on the user (the widgets, the forms' and windows' state, the settings, the instrument
# dialogue, the files of the program's own settings) compiles with -O1 in the optimised builds: -O2 spent
# a quarter more of the build's compile time there for nothing a user could notice. The code that computes
# on the recorded data (numerics, fits, simulations, the chart data, the data files and text import and
# export, the simulated instruments) keeps the build type's -O2.
set(LU_LIGHT_OPTIMIZATION $<$<CONFIG:Release,RelWithDebInfo>:-O1>)

# lu_light_optimization(<target>)
function(lu_light_optimization target)
    target_compile_options(${target} PRIVATE ${LU_LIGHT_OPTIMIZATION})
endfunction()

# lu_add_library(<target> SOURCES ... [PUBLIC_DEPS ...] [DEPS ...] [PCH <kind>] [LIGHT])
# One static library per subsystem; our own code builds warning-free with -Wall -Wextra. PCH names the
# shared precompiled header it compiles with (cmake/LuPrecompiledHeaders.cmake): none unless told.
# PUBLIC_DEPS are the libraries the target's headers include, which its users need too; DEPS the ones only
# its sources use (still linked into every program that links the target, as it is static). LIGHT: -O1
# (above).
function(lu_add_library target)
    cmake_parse_arguments(ARG "LIGHT" "PCH" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
    if(NOT ARG_PCH)
        set(ARG_PCH none)
    endif()
    add_library(${target} STATIC ${ARG_SOURCES})
    lu_file_door_library(${target})
    lu_use_pch(${target} ${ARG_PCH})
    if(ARG_PCH STREQUAL "none")
        lu_unity_build(${target} ${LU_LIB_UNITY_BATCH})
    else()
        lu_unity_build(${target} ${LU_PCH_LIB_UNITY_BATCH})
    endif()
    target_include_directories(${target} PUBLIC "${CMAKE_SOURCE_DIR}/src")
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(ARG_LIGHT)
        lu_light_optimization(${target})
    endif()
    if(ARG_PUBLIC_DEPS)
        target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_DEPS})
    endif()
    if(ARG_DEPS)
        target_link_libraries(${target} PRIVATE ${ARG_DEPS})
    endif()
endfunction()

# lu_unity_build(<target> <batch size>)
# The target compiles its sources in batches of that many, each batch one translation unit (CMake's unity
# build), when LU_UNITY_BUILD is on: the test programs spent most of their compile time parsing the same
# headers again in each of their many small sources. The sources of one target then share one scope:
# helpers of their own live in an anonymous namespace under names that differ between the files.
# A source with its own compile definitions (set_source_files_properties) would compile alone: the build's
# paths come from BuildPaths.h instead.
function(lu_unity_build target batch)
    if(LU_UNITY_BUILD)
        set_target_properties(${target} PROPERTIES
            UNITY_BUILD ON UNITY_BUILD_MODE BATCH UNITY_BUILD_BATCH_SIZE ${batch})
        # GCC reports a class deriving from one in an anonymous namespace (a test fixture) only outside
        # the main file, taking it for a header; in a batch every source is included, so the sources
        # keep the check they have when each compiles alone.
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    endif()
endfunction()

# The test programs carry no debug information (GoogleTest names each failure's file and line itself):
# their line tables made a quarter of their compile time. The libraries they test keep theirs.
# Their own code (the test bodies, full of assertion macros) is optimised lightly: -O2 spent almost half of
# a test source's compile time optimising code that runs once, while the code under test is in the
# libraries, built with the project's flags.
# An assertion macro guarded by an unbraced `if` hides an `else` (-Wdangling-else): the build stops there
# rather than warn, so a test's guard always reads as it is written.
set(LU_TEST_COMPILE_OPTIONS -g0 -Og -Werror=dangling-else)

# lu_add_test(<target> SOURCES ... [DEPS ...] [PCH <kind>] [SHARDS <n>])
# One GoogleTest executable per library, registered with CTest as one test, run offscreen with its tests
# in a random order (GoogleTest prints the seed: rerun one order with --gtest_random_seed=<seed>). PCH: the
# shared precompiled header, tests unless told (charttests for the tests that draw charts).
# SHARDS: the program is registered as that many tests instead, <target>_shard_1 ... <target>_shard_<n>,
# each running every n-th of its tests (GoogleTest's GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX), so that
# `ctest -j` runs them side by side; each shard has the whole program's timeout. GoogleTest deals the tests
# out before it shuffles them: every test runs in exactly one shard whatever the seed.
function(lu_add_test target)
    if(NOT LU_BUILD_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "PCH;SHARDS" "SOURCES;DEPS" ${ARGN})
    if(NOT ARG_PCH)
        set(ARG_PCH tests)
    endif()
    add_executable(${target} ${ARG_SOURCES})
    lu_use_pch(${target} ${ARG_PCH})
    lu_unity_build(${target} ${LU_TEST_UNITY_BATCH})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    target_compile_options(${target} PRIVATE -Wall -Wextra ${LU_TEST_COMPILE_OPTIONS})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} lu_testsupport GTest::gtest GTest::gmock)
    math(EXPR timeout "600 * ${LU_TEST_TIME_FACTOR}")
    set(environment "QT_QPA_PLATFORM=offscreen;LU_BIN_DIR=${LU_BIN_DIR};GTEST_SHUFFLE=1")
    if(NOT ARG_SHARDS)
        add_test(NAME ${target} COMMAND ${target})
        set_tests_properties(${target} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT ${timeout})
        return()
    endif()
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(index RANGE ${last})
        math(EXPR number "${index} + 1")
        add_test(NAME ${target}_shard_${number} COMMAND ${target})
        set_tests_properties(${target}_shard_${number} PROPERTIES
            ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}"
            TIMEOUT ${timeout})
    endforeach()
endfunction()

# lu_subsystem(<name> [PUBLIC_DEPS ...] [DEPS ...] [UI_PUBLIC_DEPS ...] [UI_DEPS ...] [TEST_DEPS ...]
#              [UI_PCH <kind>] [TEST_PCH <kind>] [LIGHT])
# The usual folder: *.cpp build lu_<name>, ui/*.cpp build lu_<name>_ui (linked with Qt Widgets), and
# tests/*.cpp build <name>_tests. Sources are picked up by glob, so adding a file needs no edit here.
# The library compiles without a precompiled header, the widgets with UI_PCH (widgets unless told), the
# tests with TEST_PCH (tests unless told). The widgets compile with -O1, the library too when LIGHT.
function(lu_subsystem name)
    cmake_parse_arguments(ARG "LIGHT" "UI_PCH;TEST_PCH" "PUBLIC_DEPS;DEPS;UI_PUBLIC_DEPS;UI_DEPS;TEST_DEPS" ${ARGN})
    if(NOT ARG_UI_PCH)
        set(ARG_UI_PCH widgets)
    endif()
    file(GLOB lib_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    file(GLOB ui_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp")
    file(GLOB test_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
    file(GLOB lib_headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    file(GLOB ui_headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h")
    if(lib_sources)
        set(light)
        if(ARG_LIGHT)
            set(light LIGHT)
        endif()
        lu_add_library(lu_${name} SOURCES ${lib_sources} ${lib_headers}
                       PUBLIC_DEPS ${ARG_PUBLIC_DEPS} DEPS ${ARG_DEPS} ${light})
    else()
        # Nothing to compile yet: headers only.
        add_library(lu_${name} INTERFACE)
        target_include_directories(lu_${name} INTERFACE "${CMAKE_SOURCE_DIR}/src")
        target_link_libraries(lu_${name} INTERFACE ${ARG_PUBLIC_DEPS} ${ARG_DEPS})
    endif()
    set(test_libs lu_${name})
    if(ui_sources)
        lu_add_library(lu_${name}_ui SOURCES ${ui_sources} ${ui_headers}
                       PUBLIC_DEPS lu_${name} ${ARG_UI_PUBLIC_DEPS} Qt6::Widgets DEPS ${ARG_UI_DEPS}
                       PCH ${ARG_UI_PCH} LIGHT)
        list(APPEND test_libs lu_${name}_ui)
    endif()
    if(test_sources)
        # The tests see all that their library and its widgets use, private links included.
        lu_add_test(${name}_tests SOURCES ${test_sources}
                    DEPS ${test_libs} ${ARG_DEPS} ${ARG_UI_DEPS} ${ARG_TEST_DEPS} PCH ${ARG_TEST_PCH})
    endif()
endfunction()

# lu_automoc_where_needed(<directory>)
# Qt's meta-object compiler runs for the targets of the directory and of the ones below it whose sources
# (or the headers of the same name beside them, which it reads too) declare a meta-object; the others
# turn it off. Each target it ran for compiled a file of its results, empty where there were none, with
# the target's precompiled header: on a cold build those empty files and the scans cost a tenth of the
# compile time.
function(lu_automoc_where_needed directory)
    get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(automoc ${target} AUTOMOC)
        if(NOT automoc)
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(source_dir ${target} SOURCE_DIR)
        set(needed OFF)
        foreach(source IN LISTS sources)
            if(source MATCHES "^\\$<")
                continue()
            endif()
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}" OUTPUT_VARIABLE path)
            cmake_path(REPLACE_EXTENSION path LAST_ONLY ".h" OUTPUT_VARIABLE header)
            foreach(file IN ITEMS "${path}" "${header}")
                if(EXISTS "${file}" AND NOT IS_DIRECTORY "${file}")
                    file(STRINGS "${file}" declarations LIMIT_COUNT 1
                         REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA")
                    if(declarations)
                        set(needed ON)
                        break()
                    endif()
                endif()
            endforeach()
            if(needed)
                break()
            endif()
        endforeach()
        if(NOT needed)
            set_target_properties(${target} PROPERTIES AUTOMOC OFF)
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        lu_automoc_where_needed("${subdirectory}")
    endforeach()
endfunction()
