/*
 * Holds switch texts as compile-time views of string literals, which need no construction at
 * start-up and stay valid for the whole run.
 */
#pragma once

#include <string_view>

// The texts of the switches that messages name besides their rows
// (core/session/SwitchTable.cpp), which take them from here.
namespace switches {
// Being inline, each constant has one definition however many sources include the header. A colon
// is part of the text, so kFill followed by 255 reads -fill:255; kLiteral and kStatic have none,
// as they take no value.
inline constexpr std::string_view kInput = "-input:";
inline constexpr std::string_view kFill = "-fill:";
inline constexpr std::string_view kRange = "-range:";
inline constexpr std::string_view kLiteral = "-literal";
inline constexpr std::string_view kAsm = "-asm:";
inline constexpr std::string_view kObj = "-obj:";
inline constexpr std::string_view kStatic = "-static";
inline constexpr std::string_view kAlign = "-align:";
inline constexpr std::string_view kSection = "-section:";
inline constexpr std::string_view kType = "-type:";
inline constexpr std::string_view kMerge = "-merge:";
inline constexpr std::string_view kOverlap = "-overlap:";
inline constexpr std::string_view kCrc = "-crc:";
inline constexpr std::string_view kWrite = "-write:";
inline constexpr std::string_view kValues = "-values:";
inline constexpr std::string_view kWord = "-word:";
inline constexpr std::string_view kPut = "-put:";
inline constexpr std::string_view kPad = "-pad:";
inline constexpr std::string_view kSwap = "-swap:";
inline constexpr std::string_view kFamily = "-family:";
inline constexpr std::string_view kKeep = "-keep:";
inline constexpr std::string_view kDrop = "-drop:";
}  // namespace switches
