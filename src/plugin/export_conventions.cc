// The host calls every export as stdcall on 32-bit Windows: an export
// declared there without QUILLET_API takes the C convention, leaves its
// arguments on the host's stack and brings the file manager down after the
// call. Each export's type is held against the stdcall pointer type here,
// so that such a declaration does not compile. Elsewhere the two conventions
// are one, and what is left to hold is that each name is an export declared
// in exports.h. scripts/check-exports wants this list to name exactly the
// exports of exports.def.
#include <type_traits>

#include "contract/exports.h"

#if defined(_WIN32) && !defined(_WIN64)

namespace {

// __stdcall written out, not QUILLET_API: a macro that lost its convention
// must not pass by agreeing with itself.
template <typename Function>
struct IsStdcallPointer : std::false_type {};
template <typename Result, typename... Arguments>
struct IsStdcallPointer<Result(__stdcall*)(Arguments...)> : std::true_type {};

}  // namespace

#define QUILLET_CALLED_AS_STDCALL(name) \
  static_assert(IsStdcallPointer<decltype(&name)>::value, #name " must be stdcall, as the host calls it")

#else

#define QUILLET_CALLED_AS_STDCALL(name) static_assert(std::is_function<decltype(name)>::value, #name " is no function")

#endif

QUILLET_CALLED_AS_STDCALL(ContentGetSupportedField);
QUILLET_CALLED_AS_STDCALL(ContentGetValue);
QUILLET_CALLED_AS_STDCALL(ContentGetValueW);
QUILLET_CALLED_AS_STDCALL(ContentGetDetectString);
QUILLET_CALLED_AS_STDCALL(ContentGetDetectStringW);
QUILLET_CALLED_AS_STDCALL(ContentSetDefaultParams);
QUILLET_CALLED_AS_STDCALL(ContentStopGetValue);
QUILLET_CALLED_AS_STDCALL(ContentStopGetValueW);
QUILLET_CALLED_AS_STDCALL(ContentPluginUnloading);
QUILLET_CALLED_AS_STDCALL(ContentGetSupportedFieldFlags);
QUILLET_CALLED_AS_STDCALL(ContentGetDefaultSortOrder);
QUILLET_CALLED_AS_STDCALL(ContentSendStateInformation);
QUILLET_CALLED_AS_STDCALL(ContentSendStateInformationW);
QUILLET_CALLED_AS_STDCALL(ContentSetValue);
QUILLET_CALLED_AS_STDCALL(ContentSetValueW);
QUILLET_CALLED_AS_STDCALL(ContentEditValue);
QUILLET_CALLED_AS_STDCALL(ContentEditValueW);
QUILLET_CALLED_AS_STDCALL(QuilletSetValuesW);
QUILLET_CALLED_AS_STDCALL(QuilletInspectW);
QUILLET_CALLED_AS_STDCALL(QuilletScrubW);
