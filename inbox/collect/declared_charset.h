#pragma once
// A mail part's text in the character set it declares, made ready for the
// report reader (inbox/report_recognition.h): a set the reader knows is left
// as it is; any other (ISO-8859-1, ISO-8859-15, windows-1252, whatever
// iconv converts) is decoded into UTF-8 with iconv, through GMime, which
// knows the sets' names as mail writes them. A byte that is not a character
// of the set, or a set this system cannot decode, leaves the text as it came
// and says why.
#include <string>
#include <string_view>

#include "inbox/report_recognition.h"

namespace tyx::inbox {

struct DeclaredText {
  std::string text;
  TextForm form;  // its charset, and whether it was decoded (flowed and DelSp left to the caller)
};

DeclaredText InDeclaredCharset(std::string bytes, const std::string& charset);

}  // namespace tyx::inbox
