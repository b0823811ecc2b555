# Installs a build under a staging root, as a package build does, and checks that everything a
# desktop needs is where it looks for it, then validates the menu entry and the AppStream
# description as installed. Files outside the prefix (/etc) land under the root too.
file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE}
                        ${CMAKE_COMMAND} --install ${BUILD_DIR}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed")
endif()

set(id ${APP_ID})
set(files bin/dayvane
          share/applications/${id}.desktop
          share/metainfo/${id}.metainfo.xml
          share/icons/hicolor/32x32/apps/${id}.png
          share/icons/hicolor/64x64/apps/${id}.png
          share/icons/hicolor/128x128/apps/${id}.png)
set(background ${APP_ID}.Background)
if(WALLPAPER)
    list(APPEND files bin/dayvane-wallpaper
                      bin/dayvane-background
                      bin/dayvane-calendar-reader
                      share/applications/${background}.desktop
                      share/metainfo/${background}.metainfo.xml
                      share/icons/hicolor/64x64/apps/${background}.png
                      lib/systemd/user/dayvane-wallpaper.service
                      lib/systemd/user/dayvane-wallpaper.timer
                      share/fontconfig/conf.avail/60-dayvane-aliases.conf)
endif()
foreach(file ${files})
    if(NOT EXISTS ${STAGE}${PREFIX}/${file})
        message(FATAL_ERROR "not installed: ${PREFIX}/${file}")
    endif()
endforeach()

if(WALLPAPER)
    # The service starts the installed program, and fontconfig reads the aliases from its
    # configuration folder through a link to the installed file.
    file(READ ${STAGE}${PREFIX}/lib/systemd/user/dayvane-wallpaper.service service)
    if(NOT service MATCHES "\nExecStart=${PREFIX}/bin/dayvane-wallpaper --refresh\n")
        message(FATAL_ERROR "the service does not start ${PREFIX}/bin/dayvane-wallpaper")
    endif()
    set(link ${STAGE}${SYSCONFDIR}/fonts/conf.d/60-dayvane-aliases.conf)
    file(READ_SYMLINK ${link} target)
    if(NOT target STREQUAL "${PREFIX}/share/fontconfig/conf.avail/60-dayvane-aliases.conf")
        message(FATAL_ERROR "${link} does not lead to the installed aliases: ${target}")
    endif()
endif()

set(ids ${id})
if(WALLPAPER)
    list(APPEND ids ${background})
endif()
foreach(each ${ids})
    execute_process(COMMAND ${DESKTOP_FILE_VALIDATE}
                            ${STAGE}${PREFIX}/share/applications/${each}.desktop
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "desktop-file-validate rejected the menu entry ${each}")
    endif()
    execute_process(COMMAND ${APPSTREAMCLI} validate --no-net
                            ${STAGE}${PREFIX}/share/metainfo/${each}.metainfo.xml
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "appstreamcli rejected the AppStream description ${each}")
    endif()
endforeach()
file(REMOVE_RECURSE ${STAGE})
