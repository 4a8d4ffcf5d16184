// Every entry point the host calls, and the one hosts never call. Bodies
// live in this folder, beside the decoding of the host's values:
// entry_points.cc (catalogue, detect, notices), value_retrieval.cc,
// set_value.cc, set_values.cc, default_params.cc, and in
// ../dialogs/edit_value.cc for the dialogs.
#pragma once

#include "contract/field_change_record.h"
#include "contract/host_interface.h"

QUILLET_EXPORT int QUILLET_API ContentGetSupportedField(int FieldIndex, char* FieldName, char* Units, int maxlen);
QUILLET_EXPORT int QUILLET_API ContentGetValue(const char* FileName, int FieldIndex, int UnitIndex, void* FieldValue,
                                               int maxlen, int flags);
QUILLET_EXPORT int QUILLET_API ContentGetValueW(const HostChar* FileName, int FieldIndex, int UnitIndex,
                                                void* FieldValue, int maxlen, int flags);
QUILLET_EXPORT int QUILLET_API ContentGetDetectString(char* DetectString, int maxlen);
QUILLET_EXPORT int QUILLET_API ContentGetDetectStringW(HostChar* DetectString, int maxlen);
QUILLET_EXPORT void QUILLET_API ContentSetDefaultParams(ContentDefaultParamStruct* dps);
QUILLET_EXPORT void QUILLET_API ContentStopGetValue(const char* FileName);
QUILLET_EXPORT void QUILLET_API ContentStopGetValueW(const HostChar* FileName);
QUILLET_EXPORT void QUILLET_API ContentPluginUnloading(void);
QUILLET_EXPORT int QUILLET_API ContentGetSupportedFieldFlags(int FieldIndex);
QUILLET_EXPORT int QUILLET_API ContentGetDefaultSortOrder(int FieldIndex);
QUILLET_EXPORT void QUILLET_API ContentSendStateInformation(int state, const char* path);
QUILLET_EXPORT void QUILLET_API ContentSendStateInformationW(int state, const HostChar* path);
QUILLET_EXPORT int QUILLET_API ContentSetValue(const char* FileName, int FieldIndex, int UnitIndex, int FieldType,
                                               void* FieldValue, int flags);
QUILLET_EXPORT int QUILLET_API ContentSetValueW(const HostChar* FileName, int FieldIndex, int UnitIndex, int FieldType,
                                                void* FieldValue, int flags);
QUILLET_EXPORT int QUILLET_API ContentEditValue(void* ParentWin, int FieldIndex, int UnitIndex, int FieldType,
                                                void* FieldValue, int maxlen, int flags, const char* langidentifier);
QUILLET_EXPORT int QUILLET_API ContentEditValueW(void* ParentWin, int FieldIndex, int UnitIndex, int FieldType,
                                                 void* FieldValue, int maxlen, int flags, const char* langidentifier);

// The library's own extension, exported beside the host's entry points with
// the same convention: several changes of one document in one rewrite.
// A file manager does not know it; quillet scrub calls it. set_values.cc
// describes the call.
QUILLET_EXPORT int QUILLET_API QuilletSetValuesW(const HostChar* FileName, QuilletFieldChange* Changes, int Count,
                                                 int flags);

// The library's own personal-data extension: the inventory of a document,
// and a scrub that removes it with the field changes in one rewrite.
// personal_data_exports.cc describes both calls.
constexpr int kScrubOptionDates = 1;          // the dates themselves
constexpr int kScrubOptionProperties = 2;     // Title, Subject, Keywords and the other free-form properties
constexpr int kScrubOptionComments = 4;       // every comment, with its ranges and references
constexpr int kScrubOptionAcceptChanges = 8;  // every tracked change accepted
constexpr int kScrubOptionsKnown =
    kScrubOptionDates | kScrubOptionProperties | kScrubOptionComments | kScrubOptionAcceptChanges;
QUILLET_EXPORT int QUILLET_API QuilletInspectW(const HostChar* FileName, HostChar* Json, int MaxLen);
QUILLET_EXPORT int QUILLET_API QuilletScrubW(const HostChar* FileName, QuilletFieldChange* Changes, int Count,
                                             int Options, const HostChar* Initials, HostChar* Report, int MaxLen);
