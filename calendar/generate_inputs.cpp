/*
 * Converts the inputs of a page to a single text and back. Serialize writes a signature line and
 * then the fields one after another, leaving out days without a message. ParseInputs first splits
 * the whole text into a map by name, then takes the fields it knows from the map, so their order
 * in the text does not matter. Both sides must use the same field names. Problems found in the
 * text are raised through Damaged.
 */
#include "calendar/generate_inputs.h"

#include <charconv>
#include <map>
#include <stdexcept>

namespace dayvane::calendar {

namespace {

// The line feed belongs to the signature, so a first line ending in "12" is not taken for one
// ending in "1".
constexpr std::string_view Signature = "dayvane-generate-inputs 1\n";

// The year 2024 becomes "year 4", a line feed, "2024" and another line feed. The length counts the
// value's bytes without the closing line feed, so a value may itself hold line feeds.
void Field(std::string& text, std::string_view name, std::string_view value) {
    text.append(name).append(" ").append(std::to_string(value.size())).append("\n");
    text.append(value).append("\n");
}

template <class Choice> std::string ChoiceText(Choice choice) {
    return std::to_string(IndexOf(choice));
}

// Says what is wrong; the caller says whose inputs they are.
std::runtime_error Damaged(const std::string& why) {
    return std::runtime_error(why);
}

// The fields of a text, by name; each day's message under "day N".
std::map<std::string, std::string> Fields(std::string_view text) {
    if (text.size() > MaxInputsBytes)
        throw Damaged("too long");
    if (!text.starts_with(Signature))
        throw Damaged("not a text of a page's inputs");
    text.remove_prefix(Signature.size());
    std::map<std::string, std::string> fields;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        // The last blank of the line separates name and length, because a name may hold a blank
        // itself: "day 7 5" is the field "day 7" with five bytes.
        const std::size_t blank = text.rfind(' ', end);
        if (end == std::string_view::npos || blank == std::string_view::npos)
            throw Damaged("a field has no length");
        std::size_t length = 0;
        const std::string_view number = text.substr(blank + 1, end - blank - 1);
        const auto [at, error] =
            std::from_chars(number.data(), number.data() + number.size(), length);
        // The order of these tests matters: the length is compared with the bytes left before it
        // is subtracted or used as an index. For "year 4" and "2024", five bytes follow the first
        // line feed, four for the value and one for the line feed that must close it.
        if (error != std::errc() || at != number.data() + number.size() ||
            length > text.size() - end - 1 || text.size() - end - 1 - length < 1 ||
            text[end + 1 + length] != '\n')
            throw Damaged("a field is cut short");
        // If a name occurs twice, emplace keeps the first value. Names that ParseInputs does not
        // ask for stay in the map unused.
        fields.emplace(text.substr(0, blank), text.substr(end + 1, length));
        text.remove_prefix(end + 1 + length + 1);
    }
    return fields;
}

template <class Choice>
Choice ChoiceOf(const std::map<std::string, std::string>& fields, const std::string& name) {
    const auto found = fields.find(name);
    // Stands for a missing field as well as for one that is not wholly a number, so that the range
    // test below reports both. For the month, "11" is December, while "12" and "3x" are refused.
    int index = -1;
    if (found != fields.end()) {
        const std::string& value = found->second;
        const auto [at, error] = std::from_chars(value.data(), value.data() + value.size(), index);
        if (error != std::errc() || at != value.data() + value.size())
            index = -1;
    }
    if (index < 0 || index >= ChoiceCount<Choice>)
        throw Damaged("the " + name + " is missing or out of range");
    return static_cast<Choice>(index);
}

} // namespace

std::string Serialize(const GenerateInputs& inputs) {
    const CalendarSettings& settings = inputs.Settings;
    std::string text(Signature);
    Field(text, "destination", settings.DestinationText);
    Field(text, "year", settings.YearText);
    Field(text, "position", ChoiceText(settings.PositionIndex));
    Field(text, "resolution", ChoiceText(settings.ResolutionIndex));
    Field(text, "month", ChoiceText(settings.MonthIndex));
    Field(text, "date-order", ChoiceText(settings.DateOrder));
    Field(text, "standard-color", settings.StandardColor);
    Field(text, "date-color", settings.DateColor);
    Field(text, "message-color", settings.MessageColor);
    Field(text, "background-image", settings.BackgroundImage);
    Field(text, "font-face", settings.FontFace);
    Field(text, "short-date-order", std::to_string(static_cast<int>(inputs.Dates.Order)));
    Field(text, "short-date-separator", std::string(1, inputs.Dates.Separator));
    // An empty text is not written; on reading, a day without a field means the same, no message.
    for (int day = DayMessages::FirstDay; day <= DayMessages::LastDay; ++day) {
        if (inputs.Messages.HasMessage(day))
            Field(text, "day " + std::to_string(day), inputs.Messages.Text(day));
    }
    return text;
}

GenerateInputs ParseInputs(std::string_view text) {
    const std::map<std::string, std::string> fields = Fields(text);
    // Used for fields that must be present; an empty value is accepted, since only the name is
    // looked up.
    const auto value = [&](const std::string& name) {
        const auto found = fields.find(name);
        if (found == fields.end())
            throw Damaged("the " + name + " is missing");
        return found->second;
    };
    GenerateInputs inputs;
    CalendarSettings& settings = inputs.Settings;
    settings.DestinationText = value("destination");
    settings.YearText = value("year");
    settings.PositionIndex = ChoiceOf<Position>(fields, "position");
    settings.ResolutionIndex = ChoiceOf<Resolution>(fields, "resolution");
    settings.MonthIndex = ChoiceOf<Month>(fields, "month");
    settings.DateOrder = ChoiceOf<DateOrder>(fields, "date-order");
    settings.StandardColor = value("standard-color");
    settings.DateColor = value("date-color");
    settings.MessageColor = value("message-color");
    settings.BackgroundImage = value("background-image");
    settings.FontFace = value("font-face");
    const std::string order = value("short-date-order");
    // Checked by hand because this enum has no ChoiceCount; a single digit from 0 to 2 is what the
    // cast below relies on.
    if (order.size() != 1 || order[0] < '0' || order[0] > '2')
        throw Damaged("the short-date order is out of range");
    inputs.Dates.Order = static_cast<platform::ShortDateOrder>(order[0] - '0');
    const std::string separator = value("short-date-separator");
    if (separator.size() != 1)
        throw Damaged("the short-date separator is not one character");
    inputs.Dates.Separator = separator[0];
    for (int day = DayMessages::FirstDay; day <= DayMessages::LastDay; ++day) {
        // The messages start out empty, so appending sets the text, and it also brings the
        // non-ASCII flag up to date.
        if (const auto found = fields.find("day " + std::to_string(day)); found != fields.end())
            inputs.Messages.Append(day, found->second);
    }
    return inputs;
}

} // namespace dayvane::calendar
