/*
 * Turns what the user typed into a day's stored messages, and measures the memo for its length
 * caption.
 */
#include "messages/message_entry.h"

#include "platform/integer_text.h"
#include "platform/runtime_error.h"

namespace dayvane::messages {

std::size_t MemoLength(std::string_view memoText) {
    // Characters, not bytes: UTF-8 continuation bytes do not count.
    std::size_t length = 0;
    for (const char c : memoText) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++length;
        // The line feed was counted above; this adds the carriage return, so "a\n" measures 3.
        if (c == '\n')
            ++length;
    }
    return length;
}

std::string CountCaption(std::string_view memoText) {
    // The 600 is only shown; no limit is applied here.
    return "Message : (" + std::to_string(MemoLength(memoText)) + "/600 chars)";
}

void AddMessage(const std::vector<std::string>& memoLines, std::string_view dayText,
                calendar::DayMessages& messages) {
    if (memoLines.empty())
        return;
    // Reading and range check both precede the first Append, so a refused day leaves the messages
    // untouched.
    const int day = platform::StrToInt(dayText);
    if (!calendar::DayMessages::IsDayNumber(day))
        throw platform::RuntimeError(
            platform::FormatMessage("'%s' is not a day of the month (1-31)", dayText));
    for (const std::string& line : memoLines) {
        messages.Append(day, line);
        messages.Append(day, "<BR>");
    }
}

} // namespace dayvane::messages
