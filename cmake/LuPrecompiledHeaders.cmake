# Shared precompiled headers.
#
# Much of a cold build went into parsing the same heavy headers again in every translation unit: Qt
# Widgets, the chart package (qcustomplot.h alone costs seconds) and GoogleTest. A few host targets build
# one precompiled header per kind, and the libraries and test programs that include those headers reuse
# the one of their kind (lu_use_pch). GCC's precompiled headers are large (hundreds of MB) and loading one
# costs about a second, so only the heavy kinds pay: the plain libraries (standard library only) compile
# faster without one. GCC takes a precompiled header only when it was built with the same code-generation
# flags; CMake compiles with -Winvalid-pch, so a mismatch shows as a warning instead of a silently slow
# build. That is why a host has the same kind of target as the ones that reuse it: static libraries reuse
# an object library's header, programs a program's.
#
# The headers are only a speed-up: every source still includes what it uses, and the build works with
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON (which builds no host).

set(LU_PCH_STD <algorithm> <cstdint> <functional> <map> <memory> <string> <vector>)
set(LU_PCH_WIDGETS
    <QApplication> <QCheckBox> <QComboBox> <QDialog> <QGroupBox> <QHBoxLayout> <QLabel> <QLineEdit>
    <QListWidget> <QMenu> <QPainter> <QPointer> <QPushButton> <QTimer> <QToolButton> <QTreeWidget>
    <QVBoxLayout> <QWidget>)
# Without Qt: not every test program uses it, and Qt's keyword macros (slots, signals, emit) would reach
# sources that never asked for them. Nor <QTest>: what it brings depends on which Qt modules the program
# links (QT_NETWORK_LIB...), and a precompiled header is refused where such a macro differs.
set(LU_PCH_TESTS <gtest/gtest.h> <gmock/gmock.h>)
set(LU_PCH_CHART <qcustomplot.h>)

set(LU_PCH_HOST_SOURCE "${CMAKE_CURRENT_LIST_DIR}/pch/PchHost.cpp")

# _lu_pch_host(<host> LIBRARY|PROGRAM HEADERS <headers...> LIBS <targets...>)
function(_lu_pch_host host kind)
    cmake_parse_arguments(ARG "" "" "HEADERS;LIBS" ${ARGN})
    if(kind STREQUAL "PROGRAM")
        add_executable(${host} "${LU_PCH_HOST_SOURCE}")
        # Built only as a dependency of the programs that reuse its header; never installed nor run.
        set_target_properties(${host} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/pch")
        # Its users are the test programs: the header is built with their options.
        target_compile_options(${host} PRIVATE ${LU_TEST_COMPILE_OPTIONS})
    else()
        add_library(${host} OBJECT "${LU_PCH_HOST_SOURCE}")
    endif()
    set_target_properties(${host} PROPERTIES AUTOMOC OFF)
    target_compile_options(${host} PRIVATE -Wall -Wextra)
    target_link_libraries(${host} PRIVATE ${ARG_LIBS})
    target_precompile_headers(${host} PRIVATE ${ARG_HEADERS})
endfunction()

# The hosts that need only Qt and GoogleTest; the chart hosts come with the chart package
# (lu_chart_pch_hosts, called where it is found).
function(lu_pch_hosts)
    if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
        return()
    endif()
    _lu_pch_host(lu_pch_widgets LIBRARY HEADERS ${LU_PCH_STD} ${LU_PCH_WIDGETS} LIBS Qt6::Widgets)
    if(LU_BUILD_TESTS)
        _lu_pch_host(lu_pch_tests PROGRAM HEADERS ${LU_PCH_STD} ${LU_PCH_TESTS}
                     LIBS Qt6::Widgets Qt6::Test GTest::gtest GTest::gmock)
    endif()
endfunction()

# lu_chart_pch_hosts(<chart package target>)
function(lu_chart_pch_hosts chart_target)
    if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
        return()
    endif()
    _lu_pch_host(lu_pch_chart LIBRARY HEADERS ${LU_PCH_STD} ${LU_PCH_WIDGETS} ${LU_PCH_CHART}
                 LIBS Qt6::Widgets Qt6::PrintSupport ${chart_target})
    if(LU_BUILD_TESTS)
        _lu_pch_host(lu_pch_charttests PROGRAM
                     HEADERS ${LU_PCH_STD} ${LU_PCH_WIDGETS} ${LU_PCH_TESTS} ${LU_PCH_CHART}
                     LIBS Qt6::Widgets Qt6::PrintSupport Qt6::Test GTest::gtest GTest::gmock ${chart_target})
    endif()
endfunction()

# lu_use_pch(<target> none|widgets|chart|tests|charttests)
# The target compiles with the precompiled header of that kind; one call per target.
function(lu_use_pch target kind)
    if(CMAKE_DISABLE_PRECOMPILE_HEADERS OR kind STREQUAL "none")
        return()
    endif()
    target_precompile_headers(${target} REUSE_FROM lu_pch_${kind})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        # GCC 12 forgets that the headers read from a precompiled header are system headers, and then
        # reports its known false bounds warnings inside std::string's operator+ wherever our sources
        # concatenate strings. A build with -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON still checks them.
        target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
    endif()
endfunction()
