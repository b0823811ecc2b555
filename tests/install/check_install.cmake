# Installs a build into a fresh folder and checks that everything a desktop needs is where it
# looks for it, then validates the menu entry and the AppStream description as installed.
file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGE}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed")
endif()

set(id ${APP_ID})
foreach(file bin/dayvane
             share/applications/${id}.desktop
             share/metainfo/${id}.metainfo.xml
             share/icons/hicolor/32x32/apps/${id}.png
             share/icons/hicolor/64x64/apps/${id}.png
             share/icons/hicolor/128x128/apps/${id}.png)
    if(NOT EXISTS ${STAGE}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()

execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${STAGE}/share/applications/${id}.desktop
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "desktop-file-validate rejected the menu entry")
endif()
execute_process(COMMAND ${APPSTREAMCLI} validate --no-net
                        ${STAGE}/share/metainfo/${id}.metainfo.xml
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "appstreamcli rejected the AppStream description")
endif()
file(REMOVE_RECURSE ${STAGE})
