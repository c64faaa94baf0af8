# The layer rule of the source tree: a folder includes only its own headers
# and those of folders on a lower level; folders on one level (store, nntp,
# decode) do not use each other; the core folders never see Qt.
#
#   cmake -DTIDORA_SOURCE_DIR=<project> -P cmake/CheckLayers.cmake
#
# Run at configure time and again as the ctest test "layers".
if(CMAKE_SCRIPT_MODE_FILE)
    cmake_minimum_required(VERSION 3.25)
endif()

# From the bottom up; folders joined by "|" share a level.
set(TIDORA_LAYERS platform model config "store|nntp|decode" tasks uikit windows compose ui app)
set(TIDORA_CORE_FOLDERS platform model config store nntp decode tasks)

function(tidora_level_of folder out)
    set(level 0)
    foreach(entry IN LISTS TIDORA_LAYERS)
        if(folder MATCHES "^(${entry})$")
            set(${out} ${level} PARENT_SCOPE)
            return()
        endif()
        math(EXPR level "${level} + 1")
    endforeach()
    set(${out} -1 PARENT_SCOPE)
endfunction()

# Appends "file: include line" for every include of <file> (in <folder>) that
# breaks the rule.
function(tidora_check_file file folder level problems_var)
    set(problems ${${problems_var}})
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
        if(line MATCHES "include[ \t]*\"([a-z]+)/" AND NOT CMAKE_MATCH_1 STREQUAL folder)
            tidora_level_of(${CMAKE_MATCH_1} used_level)
            if(used_level GREATER_EQUAL level)
                list(APPEND problems "${file}: ${line}")
            endif()
        elseif(folder IN_LIST TIDORA_CORE_FOLDERS AND line MATCHES "include[ \t]*[<\"]Q[A-Za-z]*[>/\"]")
            list(APPEND problems "${file}: ${line} (Qt in a core folder)")
        endif()
    endforeach()
    set(${problems_var} ${problems} PARENT_SCOPE)
endfunction()

set(problems "")
foreach(entry IN LISTS TIDORA_LAYERS)
    string(REPLACE "|" ";" folders "${entry}")
    foreach(folder IN LISTS folders)
        tidora_level_of(${folder} level)
        file(GLOB_RECURSE files ${TIDORA_SOURCE_DIR}/src/${folder}/*.cpp ${TIDORA_SOURCE_DIR}/src/${folder}/*.h)
        foreach(f IN LISTS files)
            tidora_check_file("${f}" ${folder} ${level} problems)
        endforeach()
    endforeach()
endforeach()
if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "Includes that run up or across a layer:\n  ${text}")
endif()
