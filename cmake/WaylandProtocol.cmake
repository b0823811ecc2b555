pkg_get_variable(wayland_scanner wayland-scanner wayland_scanner)

# Links `target` with a protocol's client code, made from its XML by wayland-scanner, and gives it
# the client header. The code is wayland-scanner's, built apart without our warnings. The header's
# arguments named "namespace" (the layer shell has one), a keyword in C++, are renamed.
function(add_wayland_protocol target xml)
    get_filename_component(name ${xml} NAME_WE)
    set(header ${CMAKE_CURRENT_BINARY_DIR}/${name}-client-protocol.h)
    set(code ${CMAKE_CURRENT_BINARY_DIR}/${name}-protocol.c)
    add_custom_command(OUTPUT ${header}
                       COMMAND ${wayland_scanner} client-header ${xml} ${header}.scanned
                       COMMAND sed "s/\\bnamespace)/namespace_)/" ${header}.scanned > ${header}
                       DEPENDS ${xml} VERBATIM)
    add_custom_command(OUTPUT ${code} COMMAND ${wayland_scanner} private-code ${xml} ${code}
                       DEPENDS ${xml} VERBATIM)
    if(NOT TARGET ${name}-protocol)
        add_library(${name}-protocol OBJECT ${code} ${header})
        target_include_directories(${name}-protocol INTERFACE ${CMAKE_CURRENT_BINARY_DIR})
        target_link_libraries(${name}-protocol PUBLIC PkgConfig::WaylandClient)
    endif()
    target_link_libraries(${target} PRIVATE ${name}-protocol)
endfunction()
