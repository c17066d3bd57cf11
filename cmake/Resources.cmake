# The embedded resources: the factory presets (committed JSON) and the three poster fonts, which
# are fetched from npm into the build tree and converted to TrueType here. No font is committed.

set(ZORVANE_NPM_DIR "${CMAKE_BINARY_DIR}/npm")
set(ZORVANE_FONTSOURCE "${ZORVANE_NPM_DIR}/node_modules/@fontsource")
set(ZORVANE_FONT_MANIFEST "${CMAKE_SOURCE_DIR}/scripts/fonts/package.json")

find_program(NPM_PROGRAM npm REQUIRED)
find_program(SYSTEM_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT SYSTEM_PYTHON)
    find_program(SYSTEM_PYTHON python3 REQUIRED)
endif()

# Fetch (or refresh) the pinned font packages whenever the manifest is newer than the install.
set(_stamp "${ZORVANE_NPM_DIR}/.installed")
if(NOT EXISTS "${_stamp}" OR "${ZORVANE_FONT_MANIFEST}" IS_NEWER_THAN "${_stamp}")
    file(MAKE_DIRECTORY "${ZORVANE_NPM_DIR}")
    file(COPY "${CMAKE_SOURCE_DIR}/scripts/fonts/package.json" "${CMAKE_SOURCE_DIR}/scripts/fonts/package-lock.json"
        DESTINATION "${ZORVANE_NPM_DIR}")
    message(STATUS "Fetching the poster fonts from npm")
    execute_process(COMMAND "${NPM_PROGRAM}" ci --no-audit --no-fund --loglevel=error
        WORKING_DIRECTORY "${ZORVANE_NPM_DIR}"
        RESULT_VARIABLE _npm_result)
    if(NOT _npm_result EQUAL 0)
        message(FATAL_ERROR "npm could not fetch the font packages (is the npm registry reachable?)")
    endif()
    file(TOUCH "${_stamp}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ZORVANE_FONT_MANIFEST}")

set(ZORVANE_GENERATED_RESOURCES "${CMAKE_BINARY_DIR}/resources")
file(MAKE_DIRECTORY "${ZORVANE_GENERATED_RESOURCES}")

set(ZORVANE_FONT_FILES)
set(ZORVANE_FONT_LICENSES)
set(ZORVANE_FONT_PACKAGES)
function(zorvane_add_font package output)
    file(GLOB _subsets "${ZORVANE_FONTSOURCE}/${package}/files/*-400-normal.woff")
    list(SORT _subsets)
    if(NOT _subsets)
        message(FATAL_ERROR "No web-font files found for @fontsource/${package}")
    endif()
    set(_out "${ZORVANE_GENERATED_RESOURCES}/${output}")
    add_custom_command(OUTPUT "${_out}"
        COMMAND "${SYSTEM_PYTHON}" "${CMAKE_SOURCE_DIR}/scripts/make_font.py" "${_out}" ${_subsets}
        DEPENDS ${_subsets} "${CMAKE_SOURCE_DIR}/scripts/make_font.py"
        COMMENT "Converting ${package} to TrueType"
        VERBATIM)
    set(_licence "${ZORVANE_GENERATED_RESOURCES}/licenses/${package}-LICENSE.txt")
    configure_file("${ZORVANE_FONTSOURCE}/${package}/LICENSE" "${_licence}" COPYONLY)
    set(ZORVANE_FONT_FILES ${ZORVANE_FONT_FILES} "${_out}" PARENT_SCOPE)
    set(ZORVANE_FONT_LICENSES ${ZORVANE_FONT_LICENSES} "${_licence}" PARENT_SCOPE)
    set(ZORVANE_FONT_PACKAGES ${ZORVANE_FONT_PACKAGES} ${package} PARENT_SCOPE)
endfunction()

zorvane_add_font(bangers Bangers-Regular.ttf)
zorvane_add_font(creepster Creepster-Regular.ttf)
zorvane_add_font(special-elite SpecialElite-Regular.ttf)

file(GLOB ZORVANE_PRESET_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/resources/presets/*.json")
list(SORT ZORVANE_PRESET_FILES)

# JUCE's binary-data rule only depends on its file list; this one also rebuilds when a preset or a
# font changes, and accepts files that are generated during the build.
function(zorvane_add_binary_data target)
    set(_folder "${CMAKE_BINARY_DIR}/juce_binarydata_${target}/JuceLibraryCode")
    file(MAKE_DIRECTORY "${_folder}")
    set(_outputs)
    set(_list "")
    set(_index 1)
    foreach(_file IN LISTS ARGN)
        list(APPEND _outputs "${_folder}/BinaryData${_index}.cpp")
        string(APPEND _list "${_file}\n")
        math(EXPR _index "${_index} + 1")
    endforeach()
    list(APPEND _outputs "${_folder}/BinaryData.h")
    file(WRITE "${_folder}/input_file_list.new" "${_list}")
    file(COPY_FILE "${_folder}/input_file_list.new" "${_folder}/input_file_list" ONLY_IF_DIFFERENT)
    add_custom_command(OUTPUT ${_outputs}
        COMMAND juce::juceaide binarydata BinaryData BinaryData.h "${_folder}" "${_folder}/input_file_list"
        DEPENDS "${_folder}/input_file_list" ${ARGN}
        COMMENT "Embedding resources"
        VERBATIM)
    add_library(${target} STATIC ${_outputs})
    target_include_directories(${target} PUBLIC "${_folder}")
    target_compile_definitions(${target} INTERFACE JUCE_TARGET_HAS_BINARY_DATA=1)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
endfunction()

zorvane_add_binary_data(ZorvaneResources ${ZORVANE_FONT_FILES} ${ZORVANE_PRESET_FILES})
