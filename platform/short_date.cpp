#include "platform/short_date.h"

#include <langinfo.h>
#include <locale.h>
#include <string>

namespace dayvane::platform {

namespace {

// The fields a date format writes, in order; composite conversions are spelled out.
std::string_view FieldsOfConversion(char conversion) {
    switch (conversion) {
    case 'd':
    case 'e':
        return "D";
    case 'm':
        return "M";
    case 'y':
    case 'Y':
    case 'C':
    case 'G':
    case 'g':
        return "Y";
    case 'D':
        return "M/D/Y";
    case 'F':
        return "Y-M-D";
    default:
        return "";
    }
}

// The format rewritten with D, M and Y for its fields and its literals kept, e.g. "D.M.Y".
std::string FieldPattern(std::string_view format) {
    std::string pattern;
    for (std::size_t at = 0; at < format.size(); ++at) {
        if (format[at] != '%') {
            pattern += format[at];
            continue;
        }
        // Skip flags and the E and O modifiers of a conversion ("%-d", "%Ey").
        ++at;
        while (at < format.size() &&
               std::string_view("-_0^#EO").find(format[at]) != std::string_view::npos)
            ++at;
        if (at < format.size())
            pattern += FieldsOfConversion(format[at]);
    }
    return pattern;
}

} // namespace

ShortDateSettings ShortDateSettings::FromFormat(std::string_view format) {
    const std::string pattern = FieldPattern(format);
    ShortDateSettings settings;

    const std::size_t first = pattern.find_first_of("DMY");
    settings.OrderKnown = first != std::string::npos;
    if (first != std::string::npos && pattern[first] == 'D')
        settings.Order = ShortDateOrder::DayMonthYear;
    else if (first != std::string::npos && pattern[first] == 'Y')
        settings.Order = ShortDateOrder::YearMonthDay;

    if (first != std::string::npos) {
        const std::size_t literal = pattern.find_first_not_of("DMY", first);
        if (literal != std::string::npos)
            settings.Separator = pattern[literal];
    }
    return settings;
}

ShortDateSettings ShortDateSettings::FromUserLocale() {
    // A locale object of our own leaves the process-wide locale untouched.
    locale_t userLocale = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (userLocale == static_cast<locale_t>(0))
        return FromFormat(nl_langinfo(D_FMT));
    const std::string format = nl_langinfo_l(D_FMT, userLocale);
    freelocale(userLocale);
    return FromFormat(format);
}

} // namespace dayvane::platform
