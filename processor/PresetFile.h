#pragma once
// Preset files: the parameter tree saved to and loaded from an ".xml" file. Called on the
// message thread by the SAVE / LOAD chooser's completion; the caller raises the error box
// when these report failure.

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace emra
{
// Preset files come from anywhere, so a file is refused before it is parsed when it is
// larger than this (a real preset is about 3 KB) ...
constexpr juce::int64 maxPresetFileBytes = 1 << 20;
// ... or holds more tags ('<' characters) than this: JUCE's XML parser recurses once per
// nested element, and the number of tags bounds the nesting whatever shape the file has,
// malformed or not. A real preset has 41.
constexpr int maxPresetFileTags = 256;

// The file a save to `chosen` writes: its extension replaced by ".xml" (added when none).
juce::File presetFileFor(const juce::File& chosen);

// Writes the current tree to presetFileFor(chosen) in JUCE's default XML text format,
// overwriting it. False when nothing could be written (no such folder, not writable, the
// target is a folder, ...).
bool savePresetFile(juce::AudioProcessorValueTreeState& state, const juce::File& chosen);

// Reads a preset file and installs its tree: parameters it names take its values, the
// others keep theirs, and "factoryProgram" is removed (listeners notified). Returns the
// name to show for it, or nothing, with no parameter changed, when the file cannot be
// read, is refused (too large, binary, too many tags, has a DTD), is not XML or its root
// is not the parameter tree.
std::optional<juce::String> loadPresetFile(juce::AudioProcessorValueTreeState& state, const juce::File& file);

// The name shown for a loaded file: the text after the last '/' up to the last '.', when
// that dot comes later; otherwise all of the text after the last '/'.
// "/home/user/my.presets/Slow" -> "Slow", "/x/Slow.wide.xml" -> "Slow.wide".
juce::String presetDisplayName(const juce::String& fullPath);
} // namespace emra
