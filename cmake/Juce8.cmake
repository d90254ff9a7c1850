# Finds JUCE and adds the modules EMRA uses, compiled from a patched copy.
#
# The JUCE version EMRA is built and tested against, here and nowhere else. It is an exact
# pin (any Debian revision of it is taken): the fixes in cmake/juce-patches are written
# against this version's plug-in wrapper and the test suite proves them on it; another
# release may move the code a patch touches, mend the fault itself or bring new ones, so
# a new JUCE is taken by changing this line and re-checking the patches in the same commit.
set(EMRA_JUCE_VERSION 8.0.6)
#
# Where the JUCE tree comes from, first match wins:
# 1. -DJUCE_DIR=<prefix>/lib/cmake/JUCE-8.0.6: a JUCE installed from its own release
#    (cmake --install), modules in <prefix>/include/JUCE-8.0.6/modules.
# 2. -DEMRA_JUCE_ROOT=<folder>: Debian's juce-modules-source packages unpacked there (fetched
#    into it by scripts/fetch-juce.sh when it is empty).
# 3. The system's own juce-modules-source (Debian 13 and later), when it is the pinned version.
# 4. Otherwise Debian trixie's juce-modules-source, fetched into <build>/_juce.
# Only the module sources and JUCE's CMake helper scripts are used: Debian's JUCEConfig.cmake
# imports prebuilt helper tools that need a newer C library than Debian 12 has, so the VST3
# manifest helper is built from source instead (the LV2 plug-in is the project's own client,
# processor/lv2, and needs none).
#
# The modules are compiled from a copy, <build>/_juce_patched, with cmake/juce-patches/*.patch
# applied in name order (each one mends one fault of JUCE's own plug-in wrapper that the
# plug-in cannot avoid; its header says why). The copy is keyed by the source tree (its path
# and a listing of its files with sizes and times), its version and the patches' contents, and
# made again when any of them changes. -DEMRA_JUCE_UNPATCHED=ON builds from the tree as it is,
# without those fixes; nothing else does.

set(EMRA_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
    juce_gui_extra juce_audio_basics juce_audio_processors juce_audio_plugin_client)

set(EMRA_JUCE_ROOT "" CACHE PATH "Debian's juce-modules-source packages unpacked (empty: the system's, or fetched)")
option(EMRA_JUCE_UNPATCHED "Build with JUCE's plug-in wrapper as it is, without cmake/juce-patches" OFF)

# The version the modules in $1 declare, as 8.0.6.
function(emra_juce_tree_version modules out_var)
    set(_header "${modules}/juce_core/system/juce_StandardHeader.h")
    set(_version "")
    if(EXISTS "${_header}")
        file(STRINGS "${_header}" _lines REGEX "^#define JUCE_(MAJOR_VERSION|MINOR_VERSION|BUILDNUMBER) ")
        foreach(_part MAJOR_VERSION MINOR_VERSION BUILDNUMBER)
            string(REGEX MATCH "JUCE_${_part} +([0-9]+)" _match "${_lines}")
            list(APPEND _version "${CMAKE_MATCH_1}")
        endforeach()
        list(JOIN _version "." _version)
    endif()
    set(${out_var} "${_version}" PARENT_SCOPE)
endfunction()

# The Debian layout under ROOT: usr/share/juce/modules and usr/lib/<arch>/cmake/JUCE-<version>.
function(emra_debian_juce_tree root modules_var cmake_var)
    file(GLOB _cmake_dirs "${root}/usr/lib/*/cmake/JUCE-*")
    set(_modules "${root}/usr/share/juce/modules")
    if(_cmake_dirs AND EXISTS "${_modules}/juce_core")
        list(GET _cmake_dirs 0 _cmake_dir)
        set(${modules_var} "${_modules}" PARENT_SCOPE)
        set(${cmake_var} "${_cmake_dir}" PARENT_SCOPE)
    else()
        set(${modules_var} "" PARENT_SCOPE)
        set(${cmake_var} "" PARENT_SCOPE)
    endif()
endfunction()

set(_emra_fetch_root "")
if(JUCE_DIR)
    get_filename_component(_emra_juce_cmake_dir "${JUCE_DIR}" ABSOLUTE)
    get_filename_component(_emra_juce_name "${_emra_juce_cmake_dir}" NAME)
    get_filename_component(_emra_juce_modules "${_emra_juce_cmake_dir}/../../../include/${_emra_juce_name}/modules" ABSOLUTE)
    set(_emra_juce_from "the JUCE installed at ${_emra_juce_cmake_dir}")
elseif(EMRA_JUCE_ROOT)
    set(_emra_fetch_root "${EMRA_JUCE_ROOT}")
else()
    emra_debian_juce_tree("" _emra_juce_modules _emra_juce_cmake_dir)
    emra_juce_tree_version("${_emra_juce_modules}" _emra_system_version)
    if(_emra_juce_modules AND _emra_system_version STREQUAL EMRA_JUCE_VERSION)
        set(EMRA_JUCE_ROOT "/")
        set(_emra_juce_from "the system's juce-modules-source")
    else()
        if(_emra_juce_modules)
            message(STATUS "EMRA: the system's JUCE is ${_emra_system_version}, not ${EMRA_JUCE_VERSION}; not used")
        endif()
        set(_emra_fetch_root "${CMAKE_BINARY_DIR}/_juce")
        set(EMRA_JUCE_ROOT "${_emra_fetch_root}")
    endif()
endif()

if(_emra_fetch_root)
    emra_debian_juce_tree("${_emra_fetch_root}" _emra_juce_modules _emra_juce_cmake_dir)
    if(NOT _emra_juce_modules)
        message(STATUS "EMRA: fetching Debian trixie's JUCE ${EMRA_JUCE_VERSION} module sources into ${_emra_fetch_root}")
        execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/fetch-juce.sh" "${_emra_fetch_root}" "${EMRA_JUCE_VERSION}"
                        RESULT_VARIABLE _emra_fetch_result)
        if(NOT _emra_fetch_result EQUAL 0)
            message(FATAL_ERROR "EMRA: JUCE ${EMRA_JUCE_VERSION} was not found and could not be fetched (see above). "
                                "Install JUCE ${EMRA_JUCE_VERSION} and pass -DJUCE_DIR=<prefix>/lib/cmake/JUCE-${EMRA_JUCE_VERSION}")
        endif()
        emra_debian_juce_tree("${_emra_fetch_root}" _emra_juce_modules _emra_juce_cmake_dir)
    endif()
    set(_emra_juce_from "Debian's juce-modules-source in ${_emra_fetch_root}")
endif()

emra_juce_tree_version("${_emra_juce_modules}" _emra_juce_version)
if(NOT EXISTS "${_emra_juce_cmake_dir}/JUCEUtils.cmake" OR NOT _emra_juce_version)
    message(FATAL_ERROR "EMRA: no JUCE tree in ${_emra_juce_from} (modules ${_emra_juce_modules}, "
                        "CMake helpers ${_emra_juce_cmake_dir})")
endif()
if(NOT _emra_juce_version STREQUAL EMRA_JUCE_VERSION)
    message(FATAL_ERROR "EMRA: ${_emra_juce_from} is JUCE ${_emra_juce_version}; EMRA is built and tested against "
                        "JUCE ${EMRA_JUCE_VERSION} (cmake/Juce8.cmake says why the version is pinned)")
endif()

file(GLOB EMRA_JUCE_PATCHES CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/juce-patches/*.patch")
list(SORT EMRA_JUCE_PATCHES)
if(EMRA_JUCE_UNPATCHED)
    set(_emra_modules_dir "${_emra_juce_modules}")
    message(STATUS "EMRA: JUCE's plug-in wrapper unpatched, as EMRA_JUCE_UNPATCHED asks: the host faults "
                   "that cmake/juce-patches mends are in this build")
else()
    include("${CMAKE_CURRENT_LIST_DIR}/JucePatches.cmake")
    emra_patched_juce_modules("${_emra_juce_modules}" "${_emra_juce_version}" "${CMAKE_BINARY_DIR}/_juce_patched"
                              "${EMRA_JUCE_PATCHES}" _emra_modules_dir)
endif()

set(JUCE_MODULES_DIR "${_emra_modules_dir}" CACHE INTERNAL "The path to JUCE modules" FORCE)
include("${_emra_juce_cmake_dir}/JUCEModuleSupport.cmake")
include("${_emra_juce_cmake_dir}/JUCEUtils.cmake")
foreach(_emra_module IN LISTS EMRA_JUCE_MODULES)
    juce_add_module("${JUCE_MODULES_DIR}/${_emra_module}" ALIAS_NAMESPACE juce)
endforeach()
message(STATUS "EMRA: JUCE ${_emra_juce_version} from ${_emra_juce_from}; modules compiled from ${JUCE_MODULES_DIR}")
