# The one door through which the program opens, writes, copies, renames and removes files is
# src/platform/Files.cpp (platform/Files.h): every file is opened there once (never waiting on a FIFO, a
# regular file only, no link followed at a name of the program's own, no file of a second name written in
# place) and used through its descriptor; a new file is made and written through one descriptor and renamed
# into place relative to its folder. The build checks that no other code of the
# program's libraries reaches the routines that do such things: after the libraries are built, the symbols
# each object file needs from outside (nm --undefined-only) are read, and any of those routines named there
# outside the door fails the build (cmake/CheckFileDoor.cmake), whatever the spelling of the call in the
# source (a member call, an unqualified name, a mode given in any form).
#
# lu_file_door_library(<target>): a static library whose objects the check reads (lu_add_library calls it).
function(lu_file_door_library target)
    set_property(GLOBAL APPEND PROPERTY LU_FILE_DOOR_LIBRARIES ${target})
endfunction()

# lu_file_door_check(<target that needs the check>): the check, run whenever one of the libraries was built
# again, before that target is built (and by every build of all).
function(lu_file_door_check before)
    get_property(libraries GLOBAL PROPERTY LU_FILE_DOOR_LIBRARIES)
    # The libraries' files joined by "|": one argument, whatever the generator makes of a list.
    set(files "")
    foreach(library IN LISTS libraries)
        string(APPEND files "$<TARGET_FILE:${library}>|")
    endforeach()
    set(stamp "${CMAKE_BINARY_DIR}/file-door-check.stamp")
    add_custom_command(OUTPUT "${stamp}"
        COMMAND "${CMAKE_COMMAND}" "-DNM=${CMAKE_NM}" "-DSTAMP=${stamp}" "-DLIBRARIES=${files}"
                -P "${CMAKE_SOURCE_DIR}/cmake/CheckFileDoor.cmake"
        DEPENDS ${libraries} "${CMAKE_SOURCE_DIR}/cmake/CheckFileDoor.cmake"
        COMMENT "Checking that only the file door (platform/Files.cpp) opens, locks, renames or removes files"
        VERBATIM)
    add_custom_target(file_door_check ALL DEPENDS "${stamp}")
    add_dependencies(${before} file_door_check)
endfunction()
