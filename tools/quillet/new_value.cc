/*
 * Turns the text a user typed for a field into a NewValue in the form the plug-in's set-value
 * export reads, and tells whether a field's current reading already equals such a value.
 * PrepareNewValue first refuses the protection field and any text that ValueTextProblem objects
 * to, then branches on the field's type: text is widened to UTF-16, dates pass through
 * ParseDateTime into two 32-bit halves, numbers and switches are parsed with range checks, and
 * choices are matched loosely against the field's list. Every refusal is reported here, so callers
 * act only on the returned bool. Data then hands out the member that fieldType selects, and
 * IsCurrentValue compares that same member.
 */
#include "quillet/new_value.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "contract/field_index.h"
#include "quillet/file_time.h"
#include "quillet/report.h"
#include "quillet/utf16.h"
#include "quillet/value_text.h"

namespace {

// With no subject the reason stands alone; otherwise the subject heads the message.
void ReportAbout(const std::string& subject, const std::string& reason) {
  if (subject.empty()) {
    ReportMessage(reason);
  } else {
    ReportProblem(subject, reason);
  }
}

bool ParseWholeNumber(const std::string& text, long long low, long long high, long long* number) {
  // Leading whitespace is refused here because strtoll would skip it silently.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  // Cleared first so that an ERANGE from strtoll is told apart from an errno left over from an
  // earlier call.
  errno = 0;
  char* end = nullptr;
  long long value = std::strtoll(text.c_str(), &end, 10);
  // The whole text must be used and lie in [low, high]: "12abc" stops at 'a' and fails, and
  // "3000000000" exceeds INT32_MAX for a 32-bit field.
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  *number = value;
  return true;
}

bool ParseYesNo(const std::string& text, bool* value) {
  // Folding first lets "Yes", "TRUE" and "O-n" count as yes.
  std::string folded = Folded(text);
  if (folded == "yes" || folded == "true" || folded == "1" || folded == "on") return *value = true, true;
  if (folded == "no" || folded == "false" || folded == "0" || folded == "off") return *value = false, true;
  return false;
}

}  // namespace

// Every character that is not a letter or digit, such as spaces and dashes, is dropped, so "Read
// only" becomes "readonly".
std::string Folded(const std::string& text) {
  std::string out;
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c)))
      out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

std::string ChoiceList(const FieldInfo& field) {
  std::string text;
  // Quoted, since a choice text may hold a comma itself.
  for (const std::string& choice : field.choices) text += (text.empty() ? "\"" : ", \"") + choice + "\"";
  return text;
}

// The pointer leads into this object, so it is valid only while the NewValue lives unchanged;
// ft_numeric_32, ft_boolean and any other type not listed use int32.
void* NewValue::Data() {
  switch (fieldType) {
    case ft_stringw:
      return text.data();
    case ft_multiplechoice:
      return choice.data();
    case ft_datetime:
      return &date;
    case ft_numeric_64:
      return &int64;
    case ft_numeric_floating:
      return &floating;
    default:
      return &int32;
  }
}

bool PrepareNewValue(const FieldInfo& field, const std::string& valueText, const std::string& subject,
                     NewValue* value) {
  if (field.index == FIELD_DOCUMENT_PROTECTION) {
    // A password never travels on the command line, where other users and
    // the shell history can see it.
    ReportProblem(field.name, "use 'quillet protect PATH... KIND'; the password is read from standard input");
    return false;
  }
  // Checked for every kind of field, so that no value is ever passed on
  // with bytes replaced.
  const std::string problem = ValueTextProblem(valueText);
  if (!problem.empty()) {
    ReportAbout(subject, field.name + ": " + problem);
    return false;
  }
  // The default message for a refusal by the plug-in; the number and choice branches replace it
  // with a more specific one.
  value->rejected = "the value was not accepted";
  switch (field.fieldType) {
    case ft_string:
    case ft_stringw:
    case ft_fulltext:
    case ft_fulltextw:
      // All four text kinds are sent as ft_stringw, so Data hands out the UTF-16 text.
      value->fieldType = ft_stringw;
      value->text = Utf8ToUtf16(valueText);
      return true;
    case ft_datetime: {
      if (valueText.empty()) {
        // The plug-in writes a date only from a date value; it has no way to
        // empty one, and a made-up date would be worse than the old one.
        ReportAbout(subject, field.name +
                                 ": a date cannot be removed (the plug-in only writes dates); "
                                 "the document is unchanged");
        return false;
      }
      uint64_t fileTime = 0;
      switch (ParseDateTime(valueText, &fileTime)) {
        case DateReading::kRead:
          break;
        case DateReading::kNotADate:
          ReportProblem(valueText,
                        "not a date (for example 2019-03-05, 2019-03-05T11:22:33, 2019-03-05T11:22:33Z, "
                        "2019-03-05T11:22:33+01:00 or 2019:03:05 11:22:33)");
          return false;
        case DateReading::kInGap:
          ReportProblem(valueText,
                        "this local time does not exist: the clocks skip it when daylight saving time begins "
                        "(give the time with an offset, such as +01:00, or in UTC with Z)");
          return false;
        case DateReading::kAmbiguous:
          ReportProblem(valueText,
                        "this local time occurs twice, when daylight saving time ends; give an offset, such as "
                        "+01:00, or Z for UTC, to say which is meant");
          return false;
      }
      value->fieldType = ft_datetime;
      // The 64-bit file time is split into low and high words: 0x0000000100000002 becomes low 2,
      // high 1.
      value->date = HostFileTime{static_cast<uint32_t>(fileTime & 0xFFFFFFFFu), static_cast<uint32_t>(fileTime >> 32)};
      return true;
    }
    case ft_numeric_32:
    case ft_numeric_64: {
      long long number = 0;
      const bool is64 = field.fieldType == ft_numeric_64;
      if (!ParseWholeNumber(valueText, is64 ? INT64_MIN : INT32_MIN, is64 ? INT64_MAX : INT32_MAX, &number)) {
        ReportProblem(valueText, "not a whole number");
        return false;
      }
      value->fieldType = field.fieldType;
      // Both members are filled; Data picks one by fieldType, and the range check above keeps the
      // 32-bit cast exact for 32-bit fields.
      value->int32 = static_cast<int32_t>(number);
      value->int64 = number;
      value->rejected = "the value is out of range for this field";
      return true;
    }
    case ft_numeric_floating: {
      char* end = nullptr;
      double number = std::strtod(valueText.c_str(), &end);
      // Empty text leaves end at the first character, which is already '\0', so emptiness is
      // tested on its own.
      if (valueText.empty() || *end != '\0') {
        ReportProblem(valueText, "not a number");
        return false;
      }
      value->fieldType = ft_numeric_floating;
      value->floating = number;
      return true;
    }
    case ft_boolean: {
      bool yes = false;
      if (!ParseYesNo(valueText, &yes)) {
        ReportProblem(valueText, "not yes or no");
        return false;
      }
      value->fieldType = ft_boolean;
      value->int32 = yes ? 1 : 0;
      return true;
    }
    case ft_multiplechoice: {
      // The plug-in takes the exact choice text; letter case and spacing
      // typed by the user are mapped onto it.
      for (const std::string& known : field.choices)
        if (Folded(known) == Folded(valueText)) value->choice = known;
      if (value->choice.empty() && !field.choices.empty()) {
        ReportAbout(subject, field.name + ": not one of the choices: " + ChoiceList(field));
        return false;
      }
      // A field that lists no choices takes the text as typed.
      if (value->choice.empty()) value->choice = valueText;
      value->fieldType = ft_multiplechoice;
      value->rejected = "not one of the choices: " + ChoiceList(field);
      return true;
    }
    default:
      ReportProblem(field.name, "cannot be set from the command line");
      return false;
  }
}

bool IsCurrentValue(const FieldReading& current, const NewValue& value) {
  switch (value.fieldType) {
    case ft_stringw:
      // An empty reading matches only empty new text.
      return current.kind == ValueKind::Empty
                 ? value.text.empty()
                 : current.kind == ValueKind::Text && Utf8ToUtf16(current.text) == value.text;
    case ft_multiplechoice:
      // Compared exactly, since value.choice already holds the plug-in's own spelling of the
      // choice.
      return (current.kind == ValueKind::Choice || current.kind == ValueKind::Text) && current.text == value.choice;
    case ft_datetime: {
      const uint64_t wanted = (static_cast<uint64_t>(value.date.dwHighDateTime) << 32) | value.date.dwLowDateTime;
      // File times count 100-nanosecond units, ten million to the second, so 11:22:33.4 and
      // 11:22:33.9 compare equal.
      return current.kind == ValueKind::DateTime && current.fileTime / 10000000 == wanted / 10000000;
    }
    case ft_numeric_32:
      return current.kind == ValueKind::Integer && current.integer == value.int32;
    case ft_numeric_64:
      return current.kind == ValueKind::Integer && current.integer == value.int64;
    case ft_numeric_floating:
      // Exact equality: a reading that differs only in its last bits counts as a change.
      return current.kind == ValueKind::Floating && current.floating == value.floating;
    case ft_boolean:
      return current.kind == ValueKind::Boolean && current.boolean == (value.int32 != 0);
    default:
      return false;
  }
}
