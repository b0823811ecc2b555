#include "wallpaper/events/ical_scan.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace dayvane::wallpaper::events {

namespace {

// A time zone is a few kilobytes; one larger than this is not a zone a calendar program wrote.
constexpr std::size_t MaxZoneText = 256 * 1024;

// The logical lines of a text: folds undone, line ends of either kind, NUL bytes taken out.
// A line is kept to MaxKeptLine and a little more; the rest of a longer one is passed over. A line
// as it stands in the text (most are) is given where it stands, not copied.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}

    // Where the next line starts in the text.
    std::size_t At() const { return at_; }

    // The next line, valid until the next call; false at the end.
    bool Next(std::string_view& line, bool& cut) {
        cut = false;
        if (at_ >= text_.size())
            return false;
        const std::size_t stop = LineEnd(at_);
        const std::size_t content = ContentEnd(at_, stop);
        const std::size_t next = AfterBlankLines(stop);
        if (!Continues(next) && content - at_ <= MaxKeptLine + 1 &&
            text_.substr(at_, content - at_).find('\0') == std::string_view::npos) {
            line = text_.substr(at_, content - at_);
            at_ = next;
            return true;
        }
        buffer_.clear();
        for (;;) {
            const std::size_t end = LineEnd(at_);
            const std::size_t room =
                MaxKeptLine + 1 > buffer_.size() ? MaxKeptLine + 1 - buffer_.size() : 0;
            const std::size_t length = ContentEnd(at_, end) - at_;
            const std::size_t take = std::min(room, length);
            cut = cut || take < length;
            buffer_.append(text_.substr(at_, take));
            at_ = AfterBlankLines(end);
            if (!Continues(at_))
                break;
            ++at_;
        }
        std::erase(buffer_, '\0');
        line = buffer_;
        return true;
    }

private:
    std::size_t LineEnd(std::size_t from) const {
        const std::size_t end = text_.find('\n', from);
        return end == std::string_view::npos ? text_.size() : end;
    }

    std::size_t ContentEnd(std::size_t from, std::size_t stop) const {
        return stop > from && text_[stop - 1] == '\r' ? stop - 1 : stop;
    }

    // Blank lines carry nothing; one before a folded line (as an old Mozilla Calendar wrote them)
    // does not end the line it continues.
    std::size_t AfterBlankLines(std::size_t stop) const {
        std::size_t next = stop;
        while (next < text_.size() && (text_[next] == '\r' || text_[next] == '\n'))
            ++next;
        return next;
    }

    bool Continues(std::size_t next) const {
        return next < text_.size() && (text_[next] == ' ' || text_[next] == '\t');
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::string buffer_;
};

std::string Upper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// The property's name as written.
std::string_view NameOf(std::string_view line) {
    std::size_t end = 0;
    while (end < line.size() && line[end] != ';' && line[end] != ':')
        ++end;
    return line.substr(0, end);
}

// Whether a name is `upper`, whatever the case of its ASCII letters.
bool Is(std::string_view name, std::string_view upper) {
    return name.size() == upper.size() &&
           std::equal(name.begin(), name.end(), upper.begin(),
                      [](char a, char b) { return (a >= 'a' && a <= 'z' ? a - 32 : a) == b; });
}

// A DTSTAMP's UTC time as one number that orders as the time does; 0 where it is not one.
long long StampOf(std::string_view value) {
    if (value.size() < 15 || value[8] != 'T')
        return 0;
    long long stamp = 0;
    for (const char c : std::string(value.substr(0, 8)) + std::string(value.substr(9, 6))) {
        if (c < '0' || c > '9')
            return 0;
        stamp = stamp * 10 + (c - '0');
    }
    return stamp;
}

// The properties that bear on when an event happens and what it is called.
bool IsKept(std::string_view name) {
    for (const std::string_view kept : {"RECURRENCE-ID", "DTSTART", "DTEND", "DURATION", "RRULE",
                                        "RDATE", "EXDATE", "SUMMARY", "STATUS"}) {
        if (Is(name, kept))
            return true;
    }
    return false;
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
        std::string_view line;
        bool cut = false;
        for (std::size_t start = 0; lines.Next(line, cut); start = lines.At()) {
            const std::string_view name = NameOf(line);
            if (Is(name, "BEGIN"))
                Begin(Upper(ValueOf(line)), line, text, lines.At());
            else if (Is(name, "END"))
                End(line, text, start);
            else if (inEvent_ && depth_ == partDepth_)
                NoteProperty(name, line);
            else if (inZone_)
                AddToZone(line);
        }
        if (inEvent_)
            ++found_.Unfinished;
        return std::move(found_);
    }

private:
    void Begin(const std::string& component, std::string_view line, std::string_view text,
               std::size_t after) {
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
            event_.Lines = text.substr(after, 0);
        } else if (!inEvent_ && component == "VTIMEZONE") {
            inZone_ = true;
            partDepth_ = depth_;
            zone_.assign(line).append("\r\n");
            zoneId_.clear();
        }
    }

    void End(std::string_view line, std::string_view text, std::size_t start) {
        if (inEvent_ && depth_ == partDepth_) {
            const std::size_t from = static_cast<std::size_t>(event_.Lines.data() - text.data());
            event_.Lines = text.substr(from, start - from);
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

    void AddToZone(std::string_view line) {
        if (depth_ == partDepth_ && Is(NameOf(line), "TZID"))
            zoneId_ = ValueOf(line);
        if (zone_.size() <= MaxZoneText)
            zone_.append(line).append("\r\n");
    }

    // What the grouping of revisions and the month's first sieve need; the rest is read from
    // the event's lines when it is read.
    void NoteProperty(std::string_view name, std::string_view line) {
        const std::string_view value = ValueOf(line);
        if (Is(name, "UID")) {
            event_.Uid = value;
        } else if (Is(name, "SEQUENCE")) {
            std::from_chars(value.data(), value.data() + value.size(), event_.Sequence);
        } else if (Is(name, "DTSTAMP")) {
            event_.Stamp = StampOf(value);
        } else if (Is(name, "RECURRENCE-ID")) {
            event_.RecurrenceId = value;
            event_.ThisAndFuture =
                Upper(line.substr(0, line.size() - value.size())).find(";RANGE=THISANDFUTURE") !=
                std::string::npos;
        } else if (Is(name, "RRULE") || Is(name, "RDATE")) {
            event_.Recurring = true;
        } else if (Is(name, "DTSTART")) {
            event_.StartDate = DateOf(value);
        } else if (Is(name, "DTEND")) {
            event_.EndDate = DateOf(value);
        } else if (Is(name, "DURATION")) {
            event_.HasDuration = true;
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

// A kept line as libical reads it: a summary longer than the bound cut, a recurrence too long to
// read left empty (said as one that cannot be read), anything else too long left out.
void AppendKept(std::string& text, std::string_view name, std::string_view line, bool cut) {
    if (!cut) {
        text.append(line).append("\r\n");
    } else if (Is(name, "SUMMARY")) {
        text.append(CutSummary(std::string(line))).append("\r\n");
    } else if (Is(name, "RRULE") || Is(name, "RDATE") || Is(name, "EXDATE")) {
        text.append(Upper(name)).append(":\r\n");
    }
}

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

std::string EventText(const ScannedEvent& event) {
    std::string text = "BEGIN:VEVENT\r\n";
    Lines lines(event.Lines);
    std::string_view line;
    bool cut = false;
    // The event's own properties, not those of the parts it holds (its alarms).
    for (int depth = 0; lines.Next(line, cut);) {
        const std::string_view name = NameOf(line);
        if (Is(name, "BEGIN"))
            ++depth;
        else if (Is(name, "END"))
            depth = std::max(0, depth - 1);
        else if (depth == 0 && IsKept(name))
            AppendKept(text, name, line, cut);
    }
    return text + "END:VEVENT\r\n";
}

} // namespace dayvane::wallpaper::events
