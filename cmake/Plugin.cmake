# The EMRA plug-in: the LV2 bundle EMRA.lv2 (the plug-in's own LV2 client, processor/lv2,
# around the same processor and editor), the VST3 bundle EMRA.vst3 (JUCE's VST3 client, whose
# SDK headers come with the module sources) and their shared-code target EMRA, which the
# tests link instead of compiling the JUCE modules a second time.

# Hosts key saved sessions by this URI: it never changes. Written here only: the offline
# host takes it as its default and the host tests get it as EMRA_URI.
set(EMRA_URI "https://zumbrelix.audio/lv2/EmrA")

juce_add_plugin(EMRA
    PRODUCT_NAME "EMRA"
    VERSION "1.0.0"
    COMPANY_NAME "zumbrelix"
    COMPANY_WEBSITE "https://zumbrelix.audio/"
    DESCRIPTION "EMRA"
    PLUGIN_MANUFACTURER_CODE Zmbx
    PLUGIN_CODE EmrA
    FORMATS VST3
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE)

# The VST3 SDK that JUCE's VST3 client compiles in spells its chunk IDs as four-character
# constants ('FxCk'); GCC warns of each one in the lexer, where JUCE's pragmas cannot reach.
target_compile_options(EMRA_VST3 PRIVATE -Wno-multichar)

# The VST3 client refuses a host's sample rate outside the range the processor runs at
# (cmake/juce-patches/0042): the numbers are those of processor/SampleRateLimits.h.
file(STRINGS "${PROJECT_SOURCE_DIR}/processor/SampleRateLimits.h" _emra_rate_limits
     REGEX "^#define EMRA_(MIN|MAX)_SAMPLE_RATE ")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/processor/SampleRateLimits.h")
list(LENGTH _emra_rate_limits _emra_rate_count)
if(NOT _emra_rate_count EQUAL 2)
    message(FATAL_ERROR "EMRA: processor/SampleRateLimits.h defines no EMRA_MIN/MAX_SAMPLE_RATE")
endif()
foreach(_line IN LISTS _emra_rate_limits)
    string(REGEX REPLACE "^#define EMRA_(MIN|MAX)_SAMPLE_RATE +([0-9.]+).*$" "JUCE_VST3_\\1_SAMPLE_RATE=\\2" _definition "${_line}")
    target_compile_definitions(EMRA_VST3 PRIVATE "${_definition}")
endforeach()

# In the fuzz build the fuzz targets load the bundles: the sanitizers' and the fuzzer's
# runtime lives in the loading program (clang links it into executables only), so the
# modules leave those symbols to it instead of refusing every undefined one.
if(EMRA_FUZZ)
    target_link_options(EMRA_VST3 PRIVATE -Wl,-z,undefs)
endif()

file(GLOB EMRA_PLUGIN_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/processor/*.cpp"
    "${PROJECT_SOURCE_DIR}/editor/*.cpp"
    "${PROJECT_SOURCE_DIR}/style/*.cpp")
target_sources(EMRA PRIVATE ${EMRA_PLUGIN_SOURCES})
target_include_directories(EMRA PUBLIC "${PROJECT_SOURCE_DIR}")

target_compile_definitions(EMRA
    PUBLIC
        # The LV2 client and the tool that describes it take the URI from here.
        JucePlugin_LV2URI="${EMRA_URI}"
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_PLUGINHOST_LV2=0
        JUCE_PLUGINHOST_VST3=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_STRICT_REFCOUNTEDPOINTER=1)

target_link_libraries(EMRA
    PRIVATE
        soldra_engine
        emra_warnings
    PUBLIC
        juce::juce_recommended_config_flags)
target_link_libraries(EMRA PRIVATE juce::juce_gui_extra juce::juce_audio_processors)

# Programs beside the plug-in (tests, benchmarks, fuzzers, the preset exporter) link its
# shared code instead of compiling the JUCE modules again; the module headers and
# settings come along with it, and the project's warnings.
function(emra_use_plugin_code target)
    target_link_libraries(${target} PRIVATE EMRA soldra_engine emra_warnings)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:EMRA,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:EMRA,COMPILE_DEFINITIONS>)
endfunction()

# The LV2 bundle: <build>/EMRA_artefacts/<config>/LV2/EMRA.lv2 with libEMRA.so, as hosts and
# the tests find it. Its description (manifest.ttl, dsp.ttl, ui.ttl, presets) is written by
# emra-export-presets after every link, from the same parameter table the plug-in runs on.
find_package(X11 REQUIRED)
file(GLOB EMRA_LV2_SOURCES CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/processor/lv2/*.cpp")
add_library(EMRA_LV2 MODULE ${EMRA_LV2_SOURCES})
emra_use_plugin_code(EMRA_LV2)
target_link_libraries(EMRA_LV2 PRIVATE X11::X11 juce::juce_recommended_config_flags)
set_target_properties(EMRA_LV2 PROPERTIES
    OUTPUT_NAME EMRA
    PREFIX lib
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/EMRA_artefacts/$<CONFIG>/LV2/EMRA.lv2"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
# Only lv2_descriptor and lv2ui_descriptor are exported (not even the C++ library's template
# code, which would bind to a host's own copies); every symbol must resolve at link time.
file(WRITE "${CMAKE_BINARY_DIR}/EMRA_LV2.exports" "{ global: lv2_descriptor; lv2ui_descriptor; local: *; };\n")
target_link_options(EMRA_LV2 PRIVATE -Wl,--no-undefined "-Wl,--version-script=${CMAKE_BINARY_DIR}/EMRA_LV2.exports")
set_property(TARGET EMRA_LV2 APPEND PROPERTY LINK_DEPENDS "${CMAKE_BINARY_DIR}/EMRA_LV2.exports")
# In the fuzz build the runtime's symbols stay for the fuzz target to give (see above).
if(EMRA_FUZZ)
    target_link_options(EMRA_LV2 PRIVATE -Wl,-z,undefs)
endif()
add_custom_command(TARGET EMRA_LV2 POST_BUILD
    COMMAND emra-export-presets "$<TARGET_FILE_DIR:EMRA_LV2>"
    COMMENT "Writing the description and factory presets of EMRA.lv2"
    VERBATIM)
