# Shared target helpers and the layer rules.

# Every target links this one: the warning flags live in one place.
add_library(tidora_warnings INTERFACE)
target_compile_options(tidora_warnings INTERFACE -Wall -Wextra -Wpedantic)

# The folders of each layer (cmake/CheckLayers.cmake holds the rule between
# them and runs at configure time).
set(TIDORA_CORE_FOLDERS platform model config store nntp decode tasks)
set(TIDORA_QT_FOLDERS uikit windows compose ui)
set(TIDORA_SOURCE_DIR ${CMAKE_SOURCE_DIR})
include(CheckLayers)

# tidora_core_folder(<folder> [DEPS libs...]): one static library per core
# folder (tidora_<folder>), so a folder's tests link only what they use.
function(tidora_core_folder folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp)
    set(lib tidora_${folder})
    add_library(${lib} STATIC ${srcs})
    target_include_directories(${lib} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${lib} PUBLIC tidora_warnings Threads::Threads ${ARG_DEPS})
endfunction()
