#pragma once

// Text at the boundary to the Windows API, for the two Windows files of the
// seam.

#include <windows.h>

#include <string>

namespace sys::win32 {

// UTF-8 where the text is valid UTF-8, else the ANSI code page (names kept
// from older files or typed in that page).
std::wstring Wide(const std::string& text);
std::string Utf8(const std::wstring& text);

// A name as the file functions take it: long names (a deep folder, a name
// of 250 letters) get the \\?\ form, which has no MAX_PATH limit.
std::wstring FileName(const std::string& name);
// The same, always from the drive or server down: the store names files
// beside it and hands both names to calls that want them whole.
std::wstring FullFileName(const std::string& name);
// A whole name in the \\?\ form (kept as it is when it has it).
std::wstring LongForm(const std::wstring& full);

}  // namespace sys::win32
