# Finds JUCE 8 and adds the modules EMRA uses.
#
# 1. A JUCE 8 that CMake finds on its own (installed from JUCE's release, or pointed at
#    with -DJUCE_DIR=<prefix>/lib/cmake/JUCE-8.x.y) is used as it is.
# 2. Otherwise the module sources and CMake helper files are taken from a folder
#    holding Debian's juce-modules-source packages unpacked (-DEMRA_JUCE_ROOT=...),
#    by default <build>/_juce, which scripts/fetch-juce.sh fills when it is empty.
#    Debian's JUCEConfig.cmake is not used there: it imports prebuilt helpers that need
#    a newer C library than Debian 12 has. The VST3 manifest helper is built from source.
#    (The LV2 plug-in is the project's own client, processor/lv2, and needs none.)
#
# In case 2 the modules are compiled from a copy, <build>/_juce_patched, with the small fixes
# in cmake/juce-patches/*.patch applied in name order (each one mends one fault of the
# framework's own plug-in wrapper that the plug-in cannot avoid; its header says why). The
# copy is made again whenever the set of patches changes. An installed JUCE (case 1) is used
# unpatched, with a warning.

set(EMRA_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
    juce_gui_extra juce_audio_basics juce_audio_processors juce_audio_plugin_client)

option(EMRA_USE_INSTALLED_JUCE "Use a JUCE 8 that find_package finds" ON)
set(EMRA_JUCE_ROOT "${CMAKE_BINARY_DIR}/_juce" CACHE PATH "Unpacked juce-modules-source packages")

if(EMRA_USE_INSTALLED_JUCE)
    find_package(JUCE 8 CONFIG QUIET)
endif()

file(GLOB EMRA_JUCE_PATCHES CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/juce-patches/*.patch")
list(SORT EMRA_JUCE_PATCHES)

if(JUCE_FOUND)
    message(STATUS "EMRA: using the installed JUCE ${JUCE_VERSION} (${JUCE_DIR})")
    if(EMRA_JUCE_PATCHES)
        message(WARNING "EMRA: the installed JUCE is used without the wrapper fixes in "
                        "cmake/juce-patches; use the fetched modules (-DEMRA_USE_INSTALLED_JUCE=OFF) "
                        "for a plug-in that is safe in every host")
    endif()
    return()
endif()

file(GLOB _emra_juce_cmake_dirs "${EMRA_JUCE_ROOT}/usr/lib/*/cmake/JUCE-8*")
if(NOT _emra_juce_cmake_dirs)
    message(STATUS "EMRA: no JUCE 8 found; fetching Debian's JUCE 8 module sources")
    execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/fetch-juce.sh" "${EMRA_JUCE_ROOT}"
                    RESULT_VARIABLE _emra_fetch_result)
    if(NOT _emra_fetch_result EQUAL 0)
        message(FATAL_ERROR "EMRA: JUCE 8 was not found and could not be fetched. "
                            "Install JUCE 8 and pass -DJUCE_DIR=<prefix>/lib/cmake/JUCE-8.x.y")
    endif()
    file(GLOB _emra_juce_cmake_dirs "${EMRA_JUCE_ROOT}/usr/lib/*/cmake/JUCE-8*")
endif()
list(GET _emra_juce_cmake_dirs 0 _emra_juce_cmake_dir)

include("${CMAKE_CURRENT_LIST_DIR}/JucePatches.cmake")
emra_patched_juce_modules("${EMRA_JUCE_ROOT}/usr/share/juce/modules" "${CMAKE_BINARY_DIR}/_juce_patched"
                          "${EMRA_JUCE_PATCHES}" _emra_modules_dir)
set(JUCE_MODULES_DIR "${_emra_modules_dir}" CACHE INTERNAL "The path to JUCE modules" FORCE)
include("${_emra_juce_cmake_dir}/JUCEModuleSupport.cmake")
include("${_emra_juce_cmake_dir}/JUCEUtils.cmake")
foreach(_emra_module IN LISTS EMRA_JUCE_MODULES)
    juce_add_module("${JUCE_MODULES_DIR}/${_emra_module}" ALIAS_NAMESPACE juce)
endforeach()
message(STATUS "EMRA: using JUCE 8 modules from ${JUCE_MODULES_DIR}")
