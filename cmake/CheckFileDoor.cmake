cmake_minimum_required(VERSION 3.25)
# Run by the build (cmake/FileDoor.cmake): cmake -DNM=<nm> -DSTAMP=<file> -DLIBRARIES=<a|b|...> -P this.
# Fails, naming each library, object and routine, when an object file outside the file door needs a routine
# that opens a file (for reading as well as for writing), locks one, copies, renames or removes one. Writes
# STAMP when none does.

# The objects that may: the door itself, and the platform's own lock and marker files, each compiled alone
# (src/platform/CMakeLists.txt). Everything else, the platform's file locks and holds included, opens its
# files through the door (platform::OpenFile) and locks them through platform/FileLocks.h.
set(door_objects
    # The door: every open of a file (no FIFO waited on, a regular file only, no link followed at a name
    # of the program's own, no file of another name written in place), every write, rename and removal.
    "liblu_platform.a:Files.cpp.o"
    # The lock files beside shared files and in the private runtime folder: made unnamed and linked, or
    # opened without following a link, and removed while locked.
    "liblu_platform.a:NamedMutex.cpp.o"
    # The locks themselves (flock and byte ranges) on descriptors the door opened.
    "liblu_platform.a:FileLocks.cpp.o"
    # The holds on temporaries: a byte lock on a descriptor the door opened.
    "liblu_platform.a:TemporaryHolds.cpp.o"
    # The running copy's own marker in its private runtime folder (O_NOFOLLOW).
    "liblu_platform.a:InstanceMarker.cpp.o"
    # The move into the user's trash (a rename of the name, never an open of it for writing) and the
    # trash's information file, made with O_EXCL.
    "liblu_platform.a:Trash.cpp.o"
    # A probe file it makes itself with mkstemp and removes at once.
    "liblu_platform.a:HiddenMark.cpp.o")

# Routines that only read, although their symbol cannot say so, allowed in one object each:
# "<library>:<object>|<regex of the demangled symbol>", with why. (open() itself is in no object outside the
# door: readers use platform::ReadWholeFile or platform::OpenFile, the data files' streams
# platform::OpenFileStream.)
set(allowed
    # Printing to a PDF file: the print engine takes only a name. It is given the name of a new file's own
    # descriptor (platform::TNewFileBeside::OwnName), which the door then puts in place.
    "liblu_graphwindows_ui.a:TeePrint.cpp.o|^QPrinter::setOutputFileName\\(")

# The C library's and the system's routines, by exact name (the fortified and 64-bit variants too): opens
# for reading or writing, locks, copies, renames, removals.
set(c_routines
    open open64 __open_2 __open64_2 openat openat64 __openat_2 __openat64_2 openat2 creat creat64 fopen
    fopen64 freopen freopen64 fdopen tmpfile tmpfile64 mkstemp mkstemp64 mkstemps mkstemps64 mkostemp
    mkostemp64 mkostemps mkostemps64 mktemp tmpnam tempnam rename renameat renameat2 unlink unlinkat remove
    link linkat symlink symlinkat truncate truncate64 chmod fchmodat lchmod flock lockf lockf64 name_to_handle_at
    open_by_handle_at)
# The C++ and Qt routines, as regular expressions of demangled names.
set(cxx_routines
    "^std::filesystem::(__cxx11::)?(copy|copy_file|copy_symlink|remove|remove_all|rename|resize_file|permissions|create_symlink|create_hard_link|create_directory_symlink)\\("
    "^std::basic_ofstream<"
    "^std::basic_ifstream<"
    "^std::basic_fstream<"
    "^std::basic_filebuf<.*>::open\\("
    "^std::(__cxx11::)?basic_ofstream<"
    "^std::(__cxx11::)?basic_ifstream<"
    "^QFile::(open|remove|rename|copy|link|resize|moveToTrash)\\("
    "^QFile::QFile\\(QString const&"
    "^QFileDevice::open\\("
    "^QFileDevice::(resize|setPermissions)\\("
    "^QSaveFile::"
    "^QTemporaryFile::"
    "^QLockFile::"
    "^QDir::(remove|rename|removeRecursively)\\("
    "^QImage::save\\(QString const&"
    "^QImage::load\\(QString const&"
    "^QImage::QImage\\(QString const&"
    "^QPixmap::save\\(QString const&"
    "^QPixmap::load\\(QString const&"
    "^QPixmap::QPixmap\\(QString const&"
    "^QImageReader::(QImageReader\\(QString|setFileName\\()"
    "^QPicture::save\\(QString const&"
    "^QImageWriter::(QImageWriter\\(QString|setFileName\\()"
    "^QPdfWriter::QPdfWriter\\(QString"
    "^QPrinter::setOutputFileName\\("
    "^QTextDocumentWriter::"
    "^QSettings::QSettings\\(QString const&")

set(problems "")
string(REPLACE "|" ";" LIBRARIES "${LIBRARIES}")
list(LENGTH LIBRARIES count)
if(count LESS 2)
    message(FATAL_ERROR "No libraries to check were given: ${LIBRARIES}")
endif()
foreach(library IN LISTS LIBRARIES)
    if(library STREQUAL "")
        continue()
    endif()
    execute_process(COMMAND "${NM}" -A -C --undefined-only "${library}"
                    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${NM} cannot read ${library}: ${errors}")
    endif()
    get_filename_component(archive "${library}" NAME)
    # A list's element may not hold a bracket or a semicolon (a "[abi:cxx11]" would join the lines after
    # it into one element): they are replaced before the lines are split.
    string(REPLACE ";" "," listing "${listing}")
    string(REPLACE "[" "(" listing "${listing}")
    string(REPLACE "]" ")" listing "${listing}")
    string(REPLACE "\n" ";" lines "${listing}")
    foreach(line IN LISTS lines)
        # "<archive>:<object>:                 U <symbol>"
        if(NOT line MATCHES "^[^:]*:([^:]+):[ \t]+U[ \t]+(.+)$")
            continue()
        endif()
        set(object "${CMAKE_MATCH_1}")
        set(symbol "${CMAKE_MATCH_2}")
        string(REGEX REPLACE "@.*$" "" symbol "${symbol}") # a symbol's version (open@GLIBC_2.2.5)
        if("${archive}:${object}" IN_LIST door_objects)
            continue()
        endif()
        set(forbidden FALSE)
        if(symbol IN_LIST c_routines)
            set(forbidden TRUE)
        else()
            foreach(pattern IN LISTS cxx_routines)
                if(symbol MATCHES "${pattern}")
                    set(forbidden TRUE)
                    break()
                endif()
            endforeach()
        endif()
        if(NOT forbidden)
            continue()
        endif()
        foreach(entry IN LISTS allowed)
            string(REPLACE "|" ";" parts "${entry}")
            list(GET parts 0 allowed_object)
            list(GET parts 1 allowed_pattern)
            if("${archive}:${object}" STREQUAL allowed_object AND symbol MATCHES "${allowed_pattern}")
                set(forbidden FALSE)
                break()
            endif()
        endforeach()
        if(forbidden)
            string(APPEND problems "  ${archive}(${object}): ${symbol}\n")
        endif()
    endforeach()
endforeach()

if(problems)
    message(FATAL_ERROR "Code outside the file door (src/platform/Files.cpp) opens, locks, copies, renames or "
                        "removes a file: go through platform/Files.h (and platform/FileLocks.h) instead.\n"
                        "${problems}")
endif()
file(WRITE "${STAMP}" "")
