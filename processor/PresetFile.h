#pragma once
// Preset files: the parameter tree saved to and loaded from an ".xml" file. Called on the
// message thread by the SAVE / LOAD chooser's completion; the caller raises the error box
// when these report failure.

#include "ParameterState.h"
#include "XmlGate.h"

#include <optional>

namespace emra
{
// Preset files come from anywhere: one larger than this is not even read (a real preset
// is about 2 KB); what is read passes the XML gate before it is parsed.
constexpr juce::int64 maxPresetFileBytes = (juce::int64) maxOutsideXmlBytes;

// The file a save to `chosen` writes: its extension replaced by ".xml" (added when none).
// Leading dots belong to the name: ".hidden" -> ".hidden.xml".
juce::File presetFileFor(const juce::File& chosen);

// Writes the current tree to presetFileFor(chosen) in JUCE's default XML text format,
// replacing it in one step: until the new file is complete on disk the old one stays as it
// was, so a crash or a full disk mid-save loses nothing. A link is followed: the file it
// names gets the new content and keeps its owner and permissions. False when nothing could
// be written (no such folder, not writable, marked read-only, the target is a folder, the
// disk is full, ...).
bool savePresetFile(ParameterState& state, const juce::File& chosen);

// Reads a preset file and installs its tree: parameters it names take its values, the
// others keep theirs, and "factoryProgram" is removed (listeners notified). Returns the
// name to show for it, or nothing, with no parameter changed, when the file cannot be
// read, is refused by the XML gate, is not XML or its root
// is not the parameter tree.
std::optional<juce::String> loadPresetFile(ParameterState& state, const juce::File& file);

// The user's own presets, in a folder no install touches: $XDG_DATA_HOME/EMRA/Presets, or
// ~/.local/share/EMRA/Presets when XDG_DATA_HOME is unset or not an absolute path. The
// factory preset files stay in the plug-in's bundle.
juce::File userPresetFolder();

// The name shown for a loaded file: the text after the last '/' up to the last '.', when
// that dot comes later; otherwise all of the text after the last '/'.
// "/home/user/my.presets/Slow" -> "Slow", "/x/Slow.wide.xml" -> "Slow.wide".
juce::String presetDisplayName(const juce::String& fullPath);
} // namespace emra
