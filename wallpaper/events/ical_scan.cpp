#include "wallpaper/events/ical_scan.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace dayvane::wallpaper::events {

namespace {

// A time zone is a few kilobytes; one larger than this is not a zone a calendar program wrote.
constexpr std::size_t MaxZoneText = 256 * 1024;

// The logical lines of a text: folds undone, line ends of either kind, NUL bytes taken out.
// A line is kept to MaxKeptLine and a little more; the rest of a longer one is passed over.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}

    bool Next(std::string& line, bool& cut) {
        line.clear();
        cut = false;
        if (at_ >= text_.size())
            return false;
        for (;;) {
            const std::size_t end = text_.find('\n', at_);
            const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
            std::size_t content = stop;
            if (content > at_ && text_[content - 1] == '\r')
                --content;
            const std::size_t room =
                MaxKeptLine + 1 > line.size() ? MaxKeptLine + 1 - line.size() : 0;
            const std::size_t take = std::min(room, content - at_);
            cut = cut || take < content - at_;
            line.append(text_.substr(at_, take));
            at_ = stop == text_.size() ? stop : stop + 1;
            // Blank lines carry nothing; one before a folded line (as an old Mozilla Calendar
            // wrote them) does not end the line it continues.
            std::size_t next = at_;
            while (next < text_.size() && (text_[next] == '\r' || text_[next] == '\n'))
                ++next;
            if (next < text_.size() && (text_[next] == ' ' || text_[next] == '\t')) {
                at_ = next + 1;
                continue;
            }
            at_ = next;
            std::erase(line, '\0');
            return true;
        }
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// The property's name, in capitals.
std::string NameOf(std::string_view line) {
    return Upper(line.substr(0, line.find_first_of(";:")));
}

// The date a DTSTART or DTEND value begins with, as yyyymmdd; 0 for anything else.
int DateOf(std::string_view value) {
    int date = 0;
    if (value.size() < 8 ||
        !std::all_of(value.begin(), value.begin() + 8, [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    std::from_chars(value.data(), value.data() + 8, date);
    return date;
}

// A TEXT value as it reads: its escaped backslashes, semicolons, commas and line breaks undone
// (RFC 5545 3.3.11).
std::string UnescapedText(std::string_view value) {
    std::string text;
    for (std::size_t at = 0; at < value.size(); ++at) {
        if (value[at] == '\\' && at + 1 < value.size()) {
            const char escaped = value[++at];
            text += escaped == 'n' || escaped == 'N' ? '\n' : escaped;
        } else {
            text += value[at];
        }
    }
    return text;
}

// A summary cut to its bound at a whole character, without a lone escaping backslash at its end.
std::string CutSummary(std::string line) {
    std::size_t at = std::min(line.size(), MaxKeptLine);
    while (at > 0 && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80)
        --at;
    line.resize(at);
    const std::size_t backslashes = line.size() - (line.find_last_not_of('\\') + 1);
    if (backslashes % 2 == 1)
        line.pop_back();
    return line;
}

class Scanner {
public:
    ScannedCalendar Scan(std::string_view text) {
        Lines lines(text);
        std::string line;
        bool cut = false;
        while (lines.Next(line, cut)) {
            const std::string name = NameOf(line);
            if (name == "BEGIN")
                Begin(Upper(ValueOf(line)), line);
            else if (name == "END")
                End(line);
            else if (inEvent_ && depth_ == partDepth_)
                KeepProperty(name, line, cut);
            else if (inZone_)
                AddToZone(line);
        }
        if (inEvent_)
            ++found_.Unfinished;
        return std::move(found_);
    }

private:
    void Begin(const std::string& component, const std::string& line) {
        ++depth_;
        found_.Deepest = std::max(found_.Deepest, depth_);
        if (inZone_) {
            AddToZone(line);
        } else if (!inEvent_ && component == "VCALENDAR") {
            found_.IsCalendar = true;
        } else if (!inEvent_ && component == "VEVENT") {
            found_.IsCalendar = true;
            inEvent_ = true;
            partDepth_ = depth_;
            event_ = ScannedEvent{};
            event_.Text = "BEGIN:VEVENT\r\n";
        } else if (!inEvent_ && component == "VTIMEZONE") {
            inZone_ = true;
            partDepth_ = depth_;
            zone_ = line + "\r\n";
            zoneId_.clear();
        }
    }

    void End(const std::string& line) {
        if (inEvent_ && depth_ == partDepth_) {
            event_.Text += "END:VEVENT\r\n";
            found_.Events.push_back(std::move(event_));
            inEvent_ = false;
        } else if (inZone_) {
            AddToZone(line);
            if (depth_ == partDepth_) {
                if (!zoneId_.empty() && zone_.size() <= MaxZoneText)
                    KeepZone();
                inZone_ = false;
            }
        }
        depth_ = std::max(0, depth_ - 1);
    }

    // A zone by its name, the TZID's TEXT value unescaped ("Pacific Standard Time\\, US" is
    // named "Pacific Standard Time, US" where it is used), and as written besides.
    void KeepZone() {
        const std::string name = UnescapedText(zoneId_);
        if (name != zoneId_)
            found_.Zones.emplace(zoneId_, zone_);
        found_.Zones.emplace(name, std::move(zone_));
    }

    void AddToZone(const std::string& line) {
        if (depth_ == partDepth_ && NameOf(line) == "TZID")
            zoneId_ = ValueOf(line);
        if (zone_.size() <= MaxZoneText)
            zone_.append(line).append("\r\n");
    }

    void KeepProperty(const std::string& name, std::string line, bool cut) {
        const std::string_view value = ValueOf(line);
        if (name == "UID") {
            event_.Uid = value;
        } else if (name == "SEQUENCE") {
            std::from_chars(value.data(), value.data() + value.size(), event_.Sequence);
        } else if (name == "DTSTAMP") {
            event_.Stamp = value;
        } else if (name == "RECURRENCE-ID" || name == "DTSTART" || name == "DTEND" ||
                   name == "DURATION" || name == "RRULE" || name == "RDATE" || name == "EXDATE" ||
                   name == "SUMMARY" || name == "STATUS") {
            if (name == "RECURRENCE-ID") {
                event_.RecurrenceId = value;
                event_.ThisAndFuture = Upper(line.substr(0, line.size() - value.size()))
                                           .find(";RANGE=THISANDFUTURE") != std::string::npos;
            }
            event_.Recurring = event_.Recurring || name == "RRULE" || name == "RDATE";
            if (name == "DTSTART")
                event_.StartDate = DateOf(value);
            if (name == "DTEND")
                event_.EndDate = DateOf(value);
            event_.HasDuration = event_.HasDuration || name == "DURATION";
            if (cut && name == "SUMMARY")
                line = CutSummary(std::move(line));
            else if (cut && (name == "RRULE" || name == "RDATE" || name == "EXDATE"))
                line = name + ":"; // unreadable: said as a recurrence that cannot be read
            else if (cut)
                return;
            event_.Text.append(line).append("\r\n");
        }
    }

    ScannedCalendar found_;
    int depth_ = 0;
    int partDepth_ = 0;
    bool inEvent_ = false;
    bool inZone_ = false;
    ScannedEvent event_;
    std::string zone_;
    std::string zoneId_;
};

} // namespace

std::string_view ValueOf(std::string_view line) {
    bool quoted = false;
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (line[at] == '"')
            quoted = !quoted;
        else if (line[at] == ':' && !quoted)
            return line.substr(at + 1);
    }
    return {};
}

ScannedCalendar ScanCalendar(std::string_view text) {
    return Scanner().Scan(text);
}

} // namespace dayvane::wallpaper::events
