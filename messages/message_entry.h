#pragma once

#include "calendar/day_messages.h"

#include <string>
#include <string_view>
#include <vector>

namespace dayvane::messages {

// The length of the memo's UTF-8 text as the user knows it: characters, with every line break
// counted as two (carriage return and line feed).
std::size_t MemoLength(std::string_view memoText);

// "Message : (n/600 chars)".
std::string CountCaption(std::string_view memoText);

// Appends each memo line followed by "<BR>" to the day read from the day field. An empty memo
// reads no day and appends nothing. A day field that is not a whole number raises ConvertError;
// a whole number outside 1..31 raises "'<text>' is not a day of the month (1-31)". Either way
// nothing is appended.
void AddMessage(const std::vector<std::string>& memoLines, std::string_view dayText,
                calendar::DayMessages& messages);

} // namespace dayvane::messages
