#pragma once
// The plug-in state as LV2 hosts store it: the processor's state blob as JUCE's base64
// text, "<byte count>.<characters>" (MemoryBlock::toBase64Encoding), as every earlier build
// stored it.

#include <juce_core/juce_core.h>

#include <cstddef>

namespace emra::lv2
{
juce::String encodeStateText(const juce::MemoryBlock& blob);

// False, with `blob` untouched, for text that is not of that form: no '.', a count that
// is not plain decimal digits, larger than INT_MAX or than the characters after the '.'
// can hold (a cut-off text). `size` bytes at most are read; a NUL ends the text earlier.
bool decodeStateText(const char* text, size_t size, juce::MemoryBlock& blob);
} // namespace emra::lv2
