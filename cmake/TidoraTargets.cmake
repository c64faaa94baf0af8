# Shared target helpers.

# Every target links this one: the warning flags live in one place.
add_library(tidora_warnings INTERFACE)
target_compile_options(tidora_warnings INTERFACE -Wall -Wextra -Wpedantic)

# Core source files of a folder that belong to the Qt layer (dialogs and
# windows living beside the core code of their subsystem).
set(TIDORA_UI_FILES_IN_CORE_FOLDERS
    unitOptions.cpp unitServerProperties.cpp unitSubscribedGroups.cpp
    unitTasksProgress.cpp unitPlatformQt.cpp)

# The core must never see Qt: a Qt include in a core file stops the configure.
function(tidora_check_no_qt files)
    foreach(f IN LISTS files)
        file(STRINGS "${f}" qt_lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]Q[A-Za-z]*[>/\"]")
        if(qt_lines)
            message(FATAL_ERROR "Qt include in core file ${f}: ${qt_lines}")
        endif()
    endforeach()
endfunction()

# tidora_core_folder(<folder> [DEPS libs...]): one static library per core
# folder (tidora_<folder>), so a folder's tests link only what they use.
# Libraries may depend on each other in a cycle; CMake repeats them on the
# link line.
function(tidora_core_folder folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
    file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.h)
    set(core_srcs "")
    foreach(f IN LISTS srcs)
        get_filename_component(n "${f}" NAME)
        if(NOT n IN_LIST TIDORA_UI_FILES_IN_CORE_FOLDERS)
            list(APPEND core_srcs "${f}")
        endif()
    endforeach()
    tidora_check_no_qt("${core_srcs};${hdrs}")
    set(lib tidora_${folder})
    if(core_srcs)
        add_library(${lib} STATIC ${core_srcs})
        target_include_directories(${lib} PUBLIC ${CMAKE_SOURCE_DIR}/src)
        target_link_libraries(${lib} PUBLIC tidora_warnings Threads::Threads ${ARG_DEPS})
    else()
        add_library(${lib} INTERFACE)
        target_include_directories(${lib} INTERFACE ${CMAKE_SOURCE_DIR}/src)
        target_link_libraries(${lib} INTERFACE tidora_warnings Threads::Threads ${ARG_DEPS})
    endif()
endfunction()

# Source files of a core folder that belong to the Qt layer.
function(tidora_ui_files_of folder out)
    set(result "")
    foreach(n IN LISTS TIDORA_UI_FILES_IN_CORE_FOLDERS)
        if(EXISTS ${CMAKE_SOURCE_DIR}/src/${folder}/${n})
            list(APPEND result ${CMAKE_SOURCE_DIR}/src/${folder}/${n})
        endif()
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()
