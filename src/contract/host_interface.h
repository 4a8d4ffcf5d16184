// Constants and records of the host's content-plug-in interface, and the
// calling convention of its exports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "contract/ini_name_size.h"

// Exports use WINAPI (stdcall) on 32-bit Windows and the C convention
// elsewhere. Which symbols leave the library is decided by exports.def and
// exports.map, not here.
#if defined(_WIN32) && !defined(_WIN64)
#define QUILLET_API __stdcall
#else
#define QUILLET_API
#endif
#if defined(_WIN32)
#define QUILLET_EXPORT extern "C"
#else
#define QUILLET_EXPORT extern "C" __attribute__((visibility("default")))
#endif

/// Wide strings cross the interface as 16-bit UTF-16 units on every platform.
using HostChar = char16_t;

// Field types.
constexpr int ft_nomorefields = 0;
constexpr int ft_numeric_32 = 1;
constexpr int ft_numeric_64 = 2;
constexpr int ft_numeric_floating = 3;
constexpr int ft_date = 4;
constexpr int ft_time = 5;
constexpr int ft_boolean = 6;
constexpr int ft_multiplechoice = 7;
constexpr int ft_string = 8;
constexpr int ft_fulltext = 9;
constexpr int ft_datetime = 10;
constexpr int ft_stringw = 11;
constexpr int ft_fulltextw = 12;

// Results of value and set-value calls.
constexpr int ft_nosuchfield = -1;
constexpr int ft_fileerror = -2;
constexpr int ft_fieldempty = -3;
constexpr int ft_ondemand = -4;
constexpr int ft_notsupported = -5;
constexpr int ft_setcancel = -6;
constexpr int ft_delayed = 0;
constexpr int ft_setsuccess = 0;

// Field flags.
constexpr int contflags_edit = 1;
constexpr int contflags_fieldedit = 16;

// Set-value flags.
constexpr int setflags_first_attribute = 1;
constexpr int setflags_last_attribute = 2;

// Request flags of value calls.
constexpr int CONTENT_DELAYIFSLOW = 1;

// States of ContentSendStateInformation.
constexpr int contst_readnewdir = 1;
constexpr int contst_refreshpressed = 2;
constexpr int contst_showhint = 4;

#if defined(_WIN32)
/// The whole record as a Windows host passes it.
constexpr size_t kHostParamsSize = 272;
#else
constexpr size_t kHostParamsSize = 4108;
#endif

/// The record of ContentSetDefaultParams, as long as this platform's hosts
/// pass it. A caller may still pass a shorter one: only `size` tells how much
/// of the name may be read.
struct ContentDefaultParamStruct {
  int32_t size;
  uint32_t PluginInterfaceVersionLow;
  uint32_t PluginInterfaceVersionHi;
  char DefaultIniName[kHostIniNameSize];
};

/// Offset of DefaultIniName inside the record.
constexpr int kDefaultIniNameOffset = 12;

/// The Win32 FILETIME layout: 100 ns since 1601-01-01 UTC, low half first.
struct HostFileTime {
  uint32_t dwLowDateTime;
  uint32_t dwHighDateTime;
};

// The hosts lay these out as C structures of their own: the same sizes and
// offsets on every target, or values land in the wrong bytes.
static_assert(offsetof(ContentDefaultParamStruct, size) == 0, "the record begins with its size");
static_assert(offsetof(ContentDefaultParamStruct, PluginInterfaceVersionLow) == 4, "version low at 4");
static_assert(offsetof(ContentDefaultParamStruct, PluginInterfaceVersionHi) == 8, "version high at 8");
static_assert(offsetof(ContentDefaultParamStruct, DefaultIniName) == kDefaultIniNameOffset, "the name at 12");
static_assert(sizeof(ContentDefaultParamStruct) == kHostParamsSize, "272 bytes on Windows, 4108 on Linux");
static_assert(sizeof(HostFileTime) == 8 && offsetof(HostFileTime, dwHighDateTime) == 4, "FILETIME is two halves");
static_assert(sizeof(HostChar) == 2, "wide strings are 16-bit units");
static_assert(sizeof(int) == 4, "the exports' int arguments and numeric values are 32-bit");
