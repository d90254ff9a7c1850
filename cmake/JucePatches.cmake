# emra_patched_juce_modules(SOURCE VERSION DEST PATCHES OUT_VAR)
#
# Copies the JUCE module folder SOURCE (JUCE VERSION) to DEST/modules and applies PATCHES
# (paths relative to the modules folder, -p1) in order. The copy is keyed by the source
# tree (its real path and a listing of every file with its size and modification time), the
# version and the patches' names and contents: DEST is made again when any of them changes,
# so another JUCE tree never reuses a copy patched from an old one, and an unchanged tree
# keeps its timestamps so nothing recompiles. Without patches SOURCE is used as it is.
# OUT_VAR receives the modules folder to compile from.
function(emra_patched_juce_modules source version dest patches out_var)
    if(NOT patches)
        set(${out_var} "${source}" PARENT_SCOPE)
        return()
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patches})
    get_filename_component(_real "${source}" REALPATH)
    execute_process(COMMAND find "${_real}/" -type f -printf "%P %s %T@\\n"
                    COMMAND env LC_ALL=C sort
                    OUTPUT_VARIABLE _listing RESULT_VARIABLE _result)
    if(NOT _result EQUAL 0 OR NOT _listing)
        message(FATAL_ERROR "EMRA: cannot list the JUCE modules in ${_real}")
    endif()
    string(SHA256 _tree "${_listing}")
    set(_key "source ${_real}\nversion ${version}\ntree ${_tree}\n")
    foreach(_patch IN LISTS patches)
        file(SHA256 "${_patch}" _sum)
        get_filename_component(_name "${_patch}" NAME)
        string(APPEND _key "patch ${_name} ${_sum}\n")
    endforeach()
    set(_stamp "${dest}/patches.applied")
    if(EXISTS "${_stamp}")
        file(READ "${_stamp}" _old)
        if(_old STREQUAL _key)
            set(${out_var} "${dest}/modules" PARENT_SCOPE)
            return()
        endif()
    endif()

    message(STATUS "EMRA: patching a copy of JUCE ${version} from ${_real}")
    find_program(EMRA_PATCH_TOOL patch REQUIRED)
    file(REMOVE_RECURSE "${dest}")
    file(MAKE_DIRECTORY "${dest}")
    file(COPY "${_real}/" DESTINATION "${dest}/modules")
    foreach(_patch IN LISTS patches)
        get_filename_component(_name "${_patch}" NAME)
        execute_process(COMMAND "${EMRA_PATCH_TOOL}" -p1 --forward --batch --silent -i "${_patch}"
                        WORKING_DIRECTORY "${dest}/modules"
                        RESULT_VARIABLE _result OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
        if(NOT _result EQUAL 0)
            file(REMOVE_RECURSE "${dest}")
            message(FATAL_ERROR "EMRA: the JUCE patch ${_name} does not apply to ${_real}:\n${_out}"
                                "-DEMRA_JUCE_UNPATCHED=ON builds without the patches, and without the fixes they carry.")
        endif()
        message(STATUS "EMRA: applied JUCE patch ${_name}")
    endforeach()
    file(WRITE "${_stamp}" "${_key}")
    set(${out_var} "${dest}/modules" PARENT_SCOPE)
endfunction()
