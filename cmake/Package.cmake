# The Debian package (`make package`): the Release build's plug-ins and programs laid out as a
# Linux system keeps them, with a desktop entry, icons, manual pages and the copyright file.
# Its install rules belong to the component "package", which `make install` (into the home
# folder) leaves out; CPack installs that component alone under /usr.

set(ZORVANE_PACKAGE_NAME zorvane-zaderav)
set(ZORVANE_PACKAGE_FILES "${CMAKE_BINARY_DIR}/package-files")
set(ZORVANE_PACKAGE_DOC "share/doc/${ZORVANE_PACKAGE_NAME}")
set(_packaging "${CMAKE_SOURCE_DIR}/packaging")
file(MAKE_DIRECTORY "${ZORVANE_PACKAGE_FILES}")

find_program(HELP2MAN_PROGRAM help2man REQUIRED)
find_program(GZIP_PROGRAM gzip REQUIRED)

#-------------------------------------------------------------------------------
# Files made by the build: the manual pages, the changelog (both compressed as Debian wants them)
# and the copyright file with the embedded fonts' notices and licence texts.

# gzip -n leaves out the name and time, so the same text always gives the same file.
function(zorvane_gzip_command source output)
    add_custom_command(OUTPUT "${output}"
        COMMAND "${GZIP_PROGRAM}" -9nc "${source}" > "${output}"
        DEPENDS "${source}" ${ARGN}
        VERBATIM)
endfunction()

set(_render_page "${ZORVANE_PACKAGE_FILES}/zorvane-render.1")
add_custom_command(OUTPUT "${_render_page}"
    COMMAND "${HELP2MAN_PROGRAM}" --no-info --section=1 --version-string=${PROJECT_VERSION}
            "--name=render the Zorvane Zaderav synthesizer to WAV files"
            --output=${_render_page} $<TARGET_FILE:zorvane_render>
    DEPENDS zorvane_render
    COMMENT "Writing the manual page of zorvane-render from its --help"
    VERBATIM)
zorvane_gzip_command("${_render_page}" "${_render_page}.gz")
zorvane_gzip_command("${_packaging}/${ZORVANE_PACKAGE_NAME}.1" "${ZORVANE_PACKAGE_FILES}/${ZORVANE_PACKAGE_NAME}.1.gz")

configure_file("${_packaging}/changelog.in" "${ZORVANE_PACKAGE_FILES}/changelog" @ONLY)
zorvane_gzip_command("${ZORVANE_PACKAGE_FILES}/changelog" "${ZORVANE_PACKAGE_FILES}/changelog.gz")

# Licence text in the copyright file's form: every line indented by one space, empty lines as " .".
function(zorvane_copyright_text text outVar)
    string(REGEX REPLACE "\n+$" "" text "${text}")
    string(REGEX REPLACE "\n[ \t]*(\n|$)" "\n.\\1" text "${text}")
    string(REGEX REPLACE "\n[ \t]*(\n|$)" "\n.\\1" text "${text}")
    string(REPLACE "\n" "\n " text " ${text}")
    set(${outVar} "${text}" PARENT_SCOPE)
endfunction()

# One paragraph per embedded font, from its npm package's notice; each licence's text once.
set(ZORVANE_FONT_PARAGRAPHS "")
set(ZORVANE_FONT_LICENCES "")
set(_licences_written "")
foreach(package IN LISTS ZORVANE_FONT_PACKAGES)
    file(READ "${ZORVANE_FONTSOURCE}/${package}/metadata.json" _metadata)
    string(JSON _family GET "${_metadata}" family)
    string(JSON _licence GET "${_metadata}" license type)
    string(JSON _notice GET "${_metadata}" license attribution)
    string(APPEND ZORVANE_FONT_PARAGRAPHS
        "Files: @fontsource/${package}/*\nCopyright: ${_notice}\nLicense: ${_licence}\n"
        "Comment: The poster font ${_family}, embedded in every program and plug-in.\n\n")

    if(NOT _licence IN_LIST _licences_written)
        list(APPEND _licences_written "${_licence}")
        if(EXISTS "/usr/share/common-licenses/${_licence}")
            set(_body " On Debian systems, the complete text of this licence can be found in\n \"/usr/share/common-licenses/${_licence}\".")
        else()
            # The licence file opens with the font's own notice, given above.
            file(READ "${ZORVANE_FONTSOURCE}/${package}/LICENSE" _text)
            string(REGEX REPLACE "^[^\n]*[Cc]opyright[^\n]*\n+" "" _text "${_text}")
            zorvane_copyright_text("${_text}" _body)
        endif()
        string(APPEND ZORVANE_FONT_LICENCES "\nLicense: ${_licence}\n${_body}\n")
    endif()
endforeach()
configure_file("${_packaging}/copyright.in" "${ZORVANE_PACKAGE_FILES}/copyright" @ONLY)

add_custom_target(zorvane_package_files ALL DEPENDS
    "${_render_page}.gz"
    "${ZORVANE_PACKAGE_FILES}/${ZORVANE_PACKAGE_NAME}.1.gz"
    "${ZORVANE_PACKAGE_FILES}/changelog.gz")

#-------------------------------------------------------------------------------
# Where everything goes, below /usr.

# Every symbol bound at load time, so the relocation table can be made read-only (Debian's
# hardening); loading takes a few milliseconds longer.
foreach(target ZorvaneZaderav_VST3 ZorvaneZaderav_LV2 ZorvaneZaderav_Standalone zorvane_render)
    target_link_options(${target} PRIVATE "LINKER:-z,now")
endforeach()

set(_artefacts "${CMAKE_BINARY_DIR}/ZorvaneZaderav_artefacts/$<CONFIG>")
set(_package_rule COMPONENT package EXCLUDE_FROM_ALL)
# A plug-in's library is loaded, never run.
set(_library_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

install(DIRECTORY "${_artefacts}/VST3/Zorvane Zaderav.vst3" DESTINATION lib/vst3
    FILE_PERMISSIONS ${_library_permissions} ${_package_rule})
install(DIRECTORY "${_artefacts}/LV2/Zorvane Zaderav.lv2" DESTINATION lib/lv2
    FILE_PERMISSIONS ${_library_permissions} ${_package_rule})
install(PROGRAMS "$<TARGET_FILE:ZorvaneZaderav_Standalone>" DESTINATION bin RENAME ${ZORVANE_PACKAGE_NAME} ${_package_rule})
install(PROGRAMS "$<TARGET_FILE:zorvane_render>" DESTINATION bin ${_package_rule})

install(FILES "${_packaging}/${ZORVANE_PACKAGE_NAME}.desktop" DESTINATION share/applications ${_package_rule})
foreach(size IN LISTS ZORVANE_ICON_SIZES)
    install(FILES "${ZORVANE_ICON_DIR}/${size}x${size}/${ZORVANE_PACKAGE_NAME}.png"
        DESTINATION share/icons/hicolor/${size}x${size}/apps ${_package_rule})
endforeach()
install(FILES "${ZORVANE_ICON_DIR}/scalable/${ZORVANE_PACKAGE_NAME}.svg" DESTINATION share/icons/hicolor/scalable/apps ${_package_rule})
install(FILES "${_render_page}.gz" "${ZORVANE_PACKAGE_FILES}/${ZORVANE_PACKAGE_NAME}.1.gz"
    DESTINATION share/man/man1 ${_package_rule})
install(FILES "${ZORVANE_PACKAGE_FILES}/copyright" "${ZORVANE_PACKAGE_FILES}/changelog.gz"
    DESTINATION "${ZORVANE_PACKAGE_DOC}" ${_package_rule})

# Stripped as Debian ships binaries (the symbol tables are a third of their size). The plug-ins
# are installed as whole bundles, so this runs over what was installed rather than per target.
install(CODE "
    set(_root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    file(GLOB_RECURSE _binaries \"\${_root}/lib/vst3/*.so\" \"\${_root}/lib/lv2/*.so\")
    list(APPEND _binaries \"\${_root}/bin/${ZORVANE_PACKAGE_NAME}\" \"\${_root}/bin/zorvane-render\")
    foreach(_binary IN LISTS _binaries)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment --remove-section=.note \"\${_binary}\"
                        RESULT_VARIABLE _stripped)
        if(NOT _stripped EQUAL 0)
            message(FATAL_ERROR \"Could not strip \${_binary}\")
        endif()
    endforeach()
" ${_package_rule})

#-------------------------------------------------------------------------------
# The package itself.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZORVANE_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zorvane Audio")
set(CPACK_PACKAGE_CONTACT "Zorvane Audio <info@zorvane.audio>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};package;/")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zorvane.audio")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "monster-movie synthesizer (VST3, LV2, standalone)
Zorvane Zaderav is a polyphonic software synthesizer dressed as a 1950s
drive-in monster-movie poster. It plays theremins, flying saucers,
radiophonic bleeps, roaring monsters, a horror organ with brass and whole
atmospheres, through a rack of period effects: saturation, an AM radio, a
tape echo, a spring reverb, wow and flutter, and film aging.
.
This package holds the VST3 and LV2 plug-ins, the standalone application
(ALSA or JACK) with a desktop entry, and zorvane-render, which renders notes
or a MIDI file to a WAV file from the command line.")
# The dependencies come from the libraries the binaries link (dpkg-shlibdeps), and the X11
# libraries the framework opens itself when a window is shown, which no link names. JACK is
# opened the same way, but only when chosen, so it is a suggestion.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2, libxrender1")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2")

include(CPack)
