if(CMAKE_SCRIPT_MODE_FILE)
    cmake_minimum_required(VERSION 3.25)
endif()

# The layers of src/ and the folders each may not include from. A layer reaches only downwards:
# platform < data < context < widgets < procedures < shell.
set(KENBY_PROCEDURE_FOLDERS names lists calls transfer reports)
set(KENBY_FORBIDDEN_INCLUDES
    "platform: data widgets context shell procedures"
    "data: widgets context shell procedures"
    "context: widgets shell procedures"
    "procedures: shell"
    "widgets: shell procedures")
# Layers that link Qt Core, Gui and Sql only: no widget header either.
set(KENBY_NO_WIDGET_LAYERS platform data context)

function(kenby_expand_folders out)
    set(result)
    foreach(name ${ARGN})
        if(name STREQUAL "procedures")
            list(APPEND result ${KENBY_PROCEDURE_FOLDERS})
        else()
            list(APPEND result ${name})
        endif()
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# Every include in src/ that crosses a layer the wrong way; FATAL_ERROR listing all of them.
function(kenby_check_layers source_dir)
    set(problems)
    foreach(rule ${KENBY_FORBIDDEN_INCLUDES})
        string(REGEX MATCH "^([a-z]+):(.*)$" _ "${rule}")
        kenby_expand_folders(from_folders ${CMAKE_MATCH_1})
        separate_arguments(targets UNIX_COMMAND "${CMAKE_MATCH_2}")
        kenby_expand_folders(forbidden ${targets})
        foreach(from ${from_folders})
            file(GLOB_RECURSE files ${source_dir}/src/${from}/*.h ${source_dir}/src/${from}/*.cpp)
            foreach(f ${files})
                file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][a-z]+/")
                foreach(line ${includes})
                    string(REGEX MATCH "include[ \t]*[\"<]([a-z]+)/" _ "${line}")
                    if(CMAKE_MATCH_1 IN_LIST forbidden)
                        file(RELATIVE_PATH rel ${source_dir} ${f})
                        list(APPEND problems "${rel} includes ${CMAKE_MATCH_1}/: src/${from} may not use src/${CMAKE_MATCH_1}")
                    endif()
                endforeach()
            endforeach()
        endforeach()
    endforeach()
    foreach(layer ${KENBY_NO_WIDGET_LAYERS})
        file(GLOB_RECURSE files ${source_dir}/src/${layer}/*.h ${source_dir}/src/${layer}/*.cpp)
        foreach(f ${files})
            file(STRINGS ${f} widget_includes
                 REGEX "#include <(QtWidgets|QtPrintSupport|QWidget|QApplication|QDialog|QMessageBox|QPrint)")
            if(widget_includes)
                file(RELATIVE_PATH rel ${source_dir} ${f})
                list(APPEND problems "${rel} includes a widget header: src/${layer} links Qt Core, Gui and Sql only")
            endif()
        endforeach()
    endforeach()
    if(problems)
        list(JOIN problems "\n  " text)
        message(FATAL_ERROR "Includes that cross a layer the wrong way:\n  ${text}")
    endif()
endfunction()

# Run as a script (the build runs it whenever a source changes): check, then touch the stamp.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    kenby_check_layers(${KENBY_SOURCE})
    if(KENBY_STAMP)
        file(TOUCH ${KENBY_STAMP})
    endif()
endif()
