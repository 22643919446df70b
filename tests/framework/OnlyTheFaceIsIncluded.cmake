# cmake -DROOT=<source tree> -P OnlyTheFaceIsIncluded.cmake
#
# The system's code includes the framework's face only: nothing of framework/widgets/ or
# framework/accessibility/, neither itself nor through a header of the face. And no file
# of the framework includes one that includes it back. Each fault is named; any fails.

cmake_minimum_required(VERSION 3.25)

set(room_pattern "framework/(widgets|accessibility)/[^>\"]+")
set(framework ${ROOT}/platform/framework)
set(faults "")

# A source file's includes of the framework, as they are spelt.
function(framework_includes file out)
    file(STRINGS ${file} lines REGEX "#include[ \t]*[<\"][^>\"]*framework/")
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(fault text)
    message(NOTICE "${text}")
    set(faults "${faults};${text}" PARENT_SCOPE)
endfunction()

# The system's code: every tree of the source but build trees and the framework with its
# own tests, which reach its rooms by right.
file(GLOB tops LIST_DIRECTORIES true ${ROOT}/*)
foreach(top ${tops})
    get_filename_component(name ${top} NAME)
    if(NOT IS_DIRECTORY ${top} OR name MATCHES "^\\." OR EXISTS ${top}/CMakeCache.txt)
        continue()
    endif()
    file(GLOB_RECURSE sources ${top}/*.h ${top}/*.cpp ${top}/*.in)
    foreach(source ${sources})
        file(RELATIVE_PATH path ${ROOT} ${source})
        if(path MATCHES "^(platform/framework|tests/framework)/")
            continue()
        endif()
        framework_includes(${source} lines)
        foreach(line ${lines})
            if(line MATCHES "${room_pattern}")
                fault("${path} includes ${CMAKE_MATCH_0}, which only the framework may")
            endif()
        endforeach()
    endforeach()
endforeach()

# The framework's own files, each a unit by its name without extension ("face/CDialog").
file(GLOB_RECURSE units RELATIVE ${framework} ${framework}/*.h ${framework}/*.cpp)
set(edges "")
foreach(unit ${units})
    framework_includes(${framework}/${unit} lines)
    string(REGEX REPLACE "\\.(h|cpp)$" "" from ${unit})
    foreach(line ${lines})
        if(unit MATCHES "^face/.*\\.h$" AND line MATCHES "${room_pattern}")
            fault("platform/framework/${unit}, of the face, includes ${CMAKE_MATCH_0}")
        endif()
        if(line MATCHES "framework/([^>\"]+)\\.h")
            set(to ${CMAKE_MATCH_1})
            if(NOT to STREQUAL from)
                list(APPEND edges "${from}>${to}")
            endif()
        endif()
    endforeach()
endforeach()
list(REMOVE_DUPLICATES edges)
foreach(edge ${edges})
    string(REPLACE ">" ";" ends ${edge})
    list(GET ends 0 from)
    list(GET ends 1 to)
    if("${to}>${from}" IN_LIST edges AND from STRLESS to)
        fault("platform/framework: ${from} and ${to} include each other")
    endif()
endforeach()

if(faults)
    message(FATAL_ERROR "The framework's rooms are crossed; see above.")
endif()
