# Installs a build into a folder of its own and checks the tree: every file in place, the desktop
# entry and the AppStream data valid, the entry's program installed.
#   cmake -DBUILD=dir -DPREFIX=dir "-DFILES=a;b" -DAPP_ID=id -P InstallCheck.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE code OUTPUT_QUIET)
if(NOT code EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${code})")
endif()

set(missing)
foreach(f ${FILES})
    if(NOT EXISTS ${PREFIX}/${f})
        list(APPEND missing ${f})
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "missing from the install tree: ${missing}")
endif()

set(desktop ${PREFIX}/share/applications/${APP_ID}.desktop)
file(STRINGS ${desktop} exec REGEX "^Exec=")
string(REGEX REPLACE "^Exec=([^ ]+).*" "\\1" program "${exec}")
if(NOT EXISTS ${PREFIX}/bin/${program})
    message(FATAL_ERROR "the desktop entry starts ${program}, which is not installed")
endif()
file(STRINGS ${desktop} icon REGEX "^Icon=")
string(REGEX REPLACE "^Icon=" "" icon "${icon}")
if(NOT EXISTS ${PREFIX}/share/icons/hicolor/scalable/apps/${icon}.svg)
    message(FATAL_ERROR "the desktop entry's icon ${icon} is not installed")
endif()

foreach(check "desktop-file-validate;${desktop}"
              "appstreamcli;validate;--no-net;${PREFIX}/share/metainfo/${APP_ID}.metainfo.xml")
    list(GET check 0 tool)
    find_program(found ${tool})
    if(NOT found)
        message(FATAL_ERROR "${tool} is needed to check the install tree (make deps installs it)")
    endif()
    execute_process(COMMAND ${check} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT code EQUAL 0)
        message(FATAL_ERROR "${tool} refuses the installed file:\n${out}")
    endif()
    unset(found CACHE)
    unset(found)
endforeach()
message(STATUS "install tree under ${PREFIX} complete and valid")
# The programs of a sanitizer build are large: keep no second copy of them.
file(REMOVE_RECURSE ${PREFIX})
