// What the tool needs of the terminal it runs in. Implemented in
// library-posix.cc and library-win32.cc.
#pragma once

#include <string>

/// Makes standard output and error carry UTF-8 to a console.
void PrepareConsole();

/// The two streams the tool writes to.
enum class Stream { kOutput, kError };

/// Makes standard output carry bytes exactly as written: no line-end
/// translation of a Windows text stream (CSV has its own CRLF).
void UseBinaryOutput();

/// Writes UTF-8 text to standard output or error. A Windows console is
/// given the text as UTF-16 (WriteConsoleW), whatever its code page; a
/// pipe, a file or a POSIX terminal gets the UTF-8 bytes.
void WriteText(Stream stream, const std::string& text);

/// Records that a write to standard output or error failed (full disk,
/// closed pipe, ...) with the system's error number.
void NoteOutputFailure(int error);

/// Flushes a stream, noting a failure as NoteOutputFailure does: the
/// system's reason is known only at that moment.
void FlushStream(Stream stream);

/// Flushes both streams and says whether any write to them failed during
/// the run, and why; a script must not take a cut-short output for all of it.
bool OutputFailed(std::string* reason);

/// Whether standard error is a terminal (progress is shown only there).
bool StandardErrorIsTerminal();

/// Whether standard input is a terminal.
bool StandardInputIsTerminal();

/// Reads one line from the terminal on standard input without echoing it,
/// after writing `prompt` to standard error. False when the terminal gives
/// nothing (end of input) or cannot be switched to no-echo.
bool ReadHiddenLine(const std::string& prompt, std::u16string* line);

/// Reads one byte of standard input from its descriptor, with no buffer of
/// the C library's that would keep a copy; false at the end of input.
bool ReadInputByte(char* c);

/// Reads one line of standard input (without its line end) byte by byte;
/// false at the end of input before any byte.
bool ReadInputLine(std::string* line);

/// Keeps the process's memory out of core dumps (and other users' debuggers)
/// for the rest of the run, while a password is in it. POSIX only.
void KeepMemoryOutOfDumps();

/// A narrow text that the plug-in produced (its ANSI code page) in UTF-8.
std::string HostNarrowToUtf8(const std::string& text);
