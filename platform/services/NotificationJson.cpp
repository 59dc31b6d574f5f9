/*
 * Converts the pending reminder list to JSON text and back. Reading takes two passes: a small
 * recursive parser first builds a tree of the whole document, then each array entry is checked
 * field by field and copied into a reminder. A single syntax error or bad entry rejects the whole
 * text, with a message saying where it went wrong. Writing formats numbers in the classic locale
 * with enough digits to read back to the same value. The key names used by the writer and the
 * entry reader must stay in step.
 */
#include "platform/services/NotificationJson.h"

#include "platform/core/JsonQuote.h"

#include <cmath>
#include <cstdint>
#include <locale>
#include <sstream>
#include <utility>

namespace {

// Declared early because a value holds members and each member holds a value; the vector of
// members may name the type before it is complete.
struct JsonMember;

// Just enough of a JSON document tree to read the notification file.
struct JsonValue {
    enum class Kind { Null, Bool, Number, String, Array, Object };
    // The kind says which of the fields below carries the value; the others keep their defaults.
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<JsonValue> items;
    std::vector<JsonMember> members;

    const JsonValue* Member(std::string_view key) const;
};

struct JsonMember {
    std::string key;
    JsonValue value;
};

const JsonValue* JsonValue::Member(std::string_view key) const
{
    // The last of duplicate keys wins, as in most readers.
    const JsonValue* found = nullptr;
    for (const JsonMember& member : members)
        if (member.key == key)
            found = &member.value;
    return found;
}

// Nesting deeper than this is not our format, and refusing it keeps a hostile
// file from exhausting the stack.
constexpr int MaxDepth = 32;

// A recursive descent parser with one cursor, m_pos, that moves only forward. Each parse method
// returns false on failure and its callers pass that straight up, leaving the message in m_error.
// The text is only viewed, so it must outlive the parser, and an object serves for one document.
class Parser {
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    std::optional<JsonValue> ParseDocument(std::string& error)
    {
        JsonValue value;
        SkipSpace();
        if (!ParseValue(value, 0)) {
            error = m_error;
            return std::nullopt;
        }
        SkipSpace();
        // Without this check a valid value followed by stray text, such as "[] x", would be
        // accepted.
        if (m_pos != m_text.size()) {
            error = Where("unexpected text after the end of the document");
            return std::nullopt;
        }
        return value;
    }

private:
    bool Fail(const std::string& what)
    {
        // The first message is kept, since it carries the position where parsing really stopped.
        if (m_error.empty())
            m_error = Where(what);
        return false;
    }

    std::string Where(const std::string& what) const { return what + " at byte " + std::to_string(m_pos); }

    bool AtEnd() const { return m_pos >= m_text.size(); }
    // The zero returned at the end matches none of the characters the callers look for, so they
    // can test Peek without checking for the end first.
    char Peek() const { return AtEnd() ? '\0' : m_text[m_pos]; }

    void SkipSpace()
    {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
            ++m_pos;
    }

    bool Literal(std::string_view word)
    {
        // substr clamps at the end of the text, so a cut-off word such as "tru" is reported as
        // unknown.
        if (m_text.substr(m_pos, word.size()) != word)
            return Fail("unknown word");
        m_pos += word.size();
        return true;
    }

    bool ParseValue(JsonValue& out, int depth)
    {
        // The document's root has depth 0, so depths 0 to 32 are parsed and a value at depth 33 is
        // refused.
        if (depth > MaxDepth)
            return Fail("nesting too deep");
        switch (Peek()) {
        case '{': return ParseObject(out, depth);
        case '[': return ParseArray(out, depth);
        case '"': out.kind = JsonValue::Kind::String; return ParseString(out.string);
        case 't': out.kind = JsonValue::Kind::Bool; out.boolean = true; return Literal("true");
        case 'f': out.kind = JsonValue::Kind::Bool; out.boolean = false; return Literal("false");
        case 'n': out.kind = JsonValue::Kind::Null; return Literal("null");
        default: break;
        }
        if (Peek() == '-' || (Peek() >= '0' && Peek() <= '9')) {
            out.kind = JsonValue::Kind::Number;
            return ParseNumber(out.number);
        }
        // A zero byte inside the text looks like the end to Peek, so AtEnd decides which message
        // is true.
        return Fail(AtEnd() ? "unexpected end of the document" : "expected a value");
    }

    bool ParseArray(JsonValue& out, int depth)
    {
        out.kind = JsonValue::Kind::Array;
        // Steps over the '[' that ParseValue has already seen.
        ++m_pos;
        SkipSpace();
        // An empty array is settled before the loop, because inside it a value must follow: "[1,]"
        // fails with "expected a value".
        if (Peek() == ']') {
            ++m_pos;
            return true;
        }
        for (;;) {
            SkipSpace();
            JsonValue item;
            if (!ParseValue(item, depth + 1))
                return false;
            out.items.push_back(std::move(item));
            SkipSpace();
            if (Peek() == ',') {
                ++m_pos;
                continue;
            }
            if (Peek() == ']') {
                ++m_pos;
                return true;
            }
            return Fail("expected ',' or ']' in an array");
        }
    }

    bool ParseObject(JsonValue& out, int depth)
    {
        out.kind = JsonValue::Kind::Object;
        ++m_pos;
        SkipSpace();
        if (Peek() == '}') {
            ++m_pos;
            return true;
        }
        for (;;) {
            SkipSpace();
            // This also rejects a trailing comma, as in {"a": 1,}, since a key must follow every
            // comma.
            if (Peek() != '"')
                return Fail("expected a quoted key");
            std::string key;
            if (!ParseString(key))
                return false;
            SkipSpace();
            if (Peek() != ':')
                return Fail("expected ':' after a key");
            ++m_pos;
            SkipSpace();
            JsonValue value;
            if (!ParseValue(value, depth + 1))
                return false;
            // Duplicate keys are all stored in document order, which is what lets Member pick the
            // last one.
            out.members.push_back({std::move(key), std::move(value)});
            SkipSpace();
            if (Peek() == ',') {
                ++m_pos;
                continue;
            }
            if (Peek() == '}') {
                ++m_pos;
                return true;
            }
            return Fail("expected ',' or '}' in an object");
        }
    }

    bool ParseHex4(uint32_t& out)
    {
        // Checking for all four digits up front lets the loop index the text without further
        // bounds checks.
        if (m_pos + 4 > m_text.size())
            return Fail("short \\u escape");
        out = 0;
        for (int i = 0; i < 4; ++i) {
            char c = m_text[m_pos++];
            uint32_t digit;
            if (c >= '0' && c <= '9')
                digit = static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<uint32_t>(c - 'A' + 10);
            else
                return Fail("bad hex digit in a \\u escape");
            // Each digit shifts the earlier ones up by four bits: "00e9" goes 0, 0, 14, then 14 *
            // 16 + 9 = 233, or U+00E9.
            out = out * 16 + digit;
        }
        return true;
    }

    // Takes a code point up to U+10FFFF that is not a surrogate, which ParseString ensures. The
    // lead byte marks the length and every following byte carries six bits: U+00E9 becomes C3 A9.
    static void AppendUtf8(std::string& out, uint32_t cp)
    {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            // U+1F600, for example, comes out as F0 9F 98 80.
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool ParseString(std::string& out)
    {
        // The callers have already seen the opening quote.
        ++m_pos;
        for (;;) {
            if (AtEnd())
                return Fail("unterminated string");
            char c = m_text[m_pos];
            if (c == '"') {
                ++m_pos;
                return true;
            }
            // The cast matters where char is signed: bytes from 0x80 up would be negative there,
            // and all non-ASCII text would be refused.
            if (static_cast<unsigned char>(c) < 0x20)
                return Fail("raw control character in a string");
            if (c != '\\') {
                out += c;
                ++m_pos;
                continue;
            }
            ++m_pos;
            if (AtEnd())
                return Fail("unterminated escape");
            // The cursor is now past the escape letter, so for 'u' the hex digits start right at
            // it.
            char e = m_text[m_pos++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                uint32_t cp;
                if (!ParseHex4(cp))
                    return false;
                // A low half is valid only straight after a high one, and that case consumes it
                // below.
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    return Fail("lone low surrogate in a \\u escape");
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    uint32_t low;
                    if (m_text.substr(m_pos, 2) != "\\u")
                        return Fail("high surrogate without its low half");
                    m_pos += 2;
                    if (!ParseHex4(low))
                        return false;
                    if (low < 0xDC00 || low > 0xDFFF)
                        return Fail("high surrogate without its low half");
                    // Each half supplies ten bits on top of 0x10000: for D83D DE00 that is 0x10000
                    // + (0x3D << 10) + 0x200 = 0x1F600.
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendUtf8(out, cp);
                break;
            }
            default: return Fail("unknown escape");
            }
        }
    }

    bool ParseNumber(double& out)
    {
        size_t start = m_pos;
        // Skips a run of digits and tells whether there was at least one, so "-", "1." and "1e"
        // are all refused.
        auto digits = [this] {
            size_t from = m_pos;
            while (!AtEnd() && Peek() >= '0' && Peek() <= '9')
                ++m_pos;
            return m_pos > from;
        };
        if (Peek() == '-')
            ++m_pos;
        // A leading zero stands alone, as JSON requires. For "012" the number ends after the 0,
        // and the caller then fails on the "12" that follows.
        if (Peek() == '0')
            ++m_pos;
        else if (!digits())
            return Fail("bad number");
        if (Peek() == '.') {
            ++m_pos;
            if (!digits())
                return Fail("bad number");
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++m_pos;
            if (Peek() == '+' || Peek() == '-')
                ++m_pos;
            if (!digits())
                return Fail("bad number");
        }
        // The grammar is checked above; the stream only converts, in the
        // classic locale so a user's decimal comma cannot change the result.
        std::istringstream stream(std::string(m_text.substr(start, m_pos - start)));
        stream.imbue(std::locale::classic());
        stream >> out;
        // Text such as 1e999 fits the grammar but not a double, and is refused here so that no
        // infinity gets into the tree.
        if (stream.fail() || !std::isfinite(out))
            return Fail("number out of range");
        return true;
    }

    std::string_view m_text;
    size_t m_pos = 0;
    std::string m_error;
};

double ParseClassic(const std::string& text)
{
    std::istringstream stream(text);
    // Converts the same way as ParseNumber, so the round-trip checks below predict what a later
    // read will give.
    stream.imbue(std::locale::classic());
    double value = 0;
    stream >> value;
    return value;
}

std::string FormatWithPrecision(double value, int precision)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream.precision(precision);
    // The stream's default notation drops trailing zeros, so 0.6f at six digits is written as
    // "0.6".
    stream << value;
    return stream.str();
}

// The shortest of 15 or 17 significant digits that reads back exactly.
std::string FormatDouble(double value)
{
    // JSON cannot express infinity or NaN, so they are written as zero to keep the file readable.
    if (!std::isfinite(value))
        return "0";
    std::string shortText = FormatWithPrecision(value, 15);
    if (ParseClassic(shortText) == value)
        return shortText;
    // 17 significant digits are enough for any double. The sum 0.1 + 0.2 needs them: at 15 digits
    // it prints as 0.3, which reads back as a different number.
    return FormatWithPrecision(value, 17);
}

// A float in as few digits as read back to the same float, so 0.6f is "0.6".
std::string FormatFloat(float value)
{
    if (!std::isfinite(value))
        return "0";
    // The check narrows to float before comparing, because the widened value has digits beyond a
    // float's precision that need not be kept. Nine digits are enough for any float, so the last
    // attempt needs no check.
    for (int precision = 6; precision < 9; ++precision) {
        std::string text = FormatWithPrecision(static_cast<double>(value), precision);
        if (static_cast<float>(ParseClassic(text)) == value)
            return text;
    }
    return FormatWithPrecision(static_cast<double>(value), 9);
}

const char* Bool(bool value) { return value ? "true" : "false"; }

bool ReadString(const JsonValue& object, std::string_view key, std::string& out, std::string& error)
{
    const JsonValue* value = object.Member(key);
    // A missing key and a value of the wrong kind share one message, as strings have no optional
    // form here.
    if (!value || value->kind != JsonValue::Kind::String) {
        error = "\"" + std::string(key) + "\" must be a string";
        return false;
    }
    out = value->string;
    return true;
}

bool ReadNumber(const JsonValue& object, std::string_view key, bool required, double& out, std::string& error)
{
    const JsonValue* value = object.Member(key);
    // An absent optional number leaves out untouched, so the caller's default stands. An explicit
    // null is not absent and fails below.
    if (!value && !required)
        return true;
    if (!value || value->kind != JsonValue::Kind::Number) {
        error = "\"" + std::string(key) + "\" must be a number";
        return false;
    }
    out = value->number;
    return true;
}

bool ReadBool(const JsonValue& object, std::string_view key, bool& out, std::string& error)
{
    const JsonValue* value = object.Member(key);
    // As with optional numbers, a missing key keeps the value already in out.
    if (!value)
        return true;
    if (value->kind != JsonValue::Kind::Bool) {
        error = "\"" + std::string(key) + "\" must be true or false";
        return false;
    }
    out = value->boolean;
    return true;
}

bool ReadColor(const JsonValue& object, std::string_view key, Color& out, std::string& error)
{
    const JsonValue* value = object.Member(key);
    if (!value)
        return true;
    bool shapeOk = value->kind == JsonValue::Kind::Array && (value->items.size() == 3 || value->items.size() == 4);
    // The loop condition stops at the first item that is not a number; the channels may be read
    // only after this whole check has passed.
    for (size_t i = 0; shapeOk && i < value->items.size(); ++i)
        shapeOk = value->items[i].kind == JsonValue::Kind::Number;
    if (!shapeOk) {
        error = "\"" + std::string(key) + "\" must be [r, g, b] or [r, g, b, a]";
        return false;
    }
    auto channel = [&](size_t i) { return static_cast<float>(value->items[i].number); };
    // With three items the color is opaque: [1, 0, 0] gives an alpha of 1.
    out = Color(channel(0), channel(1), channel(2), value->items.size() == 4 ? channel(3) : 1.0f);
    return true;
}

bool ReadEntry(const JsonValue& object, PendingNotification& out, std::string& error)
{
    if (object.kind != JsonValue::Kind::Object) {
        error = "entry is not an object";
        return false;
    }
    // The icon is read as a double so that a fraction can still be noticed before the conversion;
    // starting from the default covers a missing key.
    double icon = out.smallIcon;
    // The chain stops at the first failing field, so error describes that one. Title, message and
    // due are required; the other fields keep the defaults of PendingNotification when absent.
    bool ok = ReadString(object, "title", out.title, error) && ReadString(object, "message", out.message, error)
        && ReadNumber(object, "due", true, out.due, error) && ReadNumber(object, "delaySeconds", false, out.delaySeconds, error)
        && ReadNumber(object, "smallIcon", false, icon, error) && ReadColor(object, "smallIconColor", out.smallIconColor, error)
        && ReadBool(object, "sound", out.sound, error) && ReadBool(object, "vibrate", out.vibrate, error)
        && ReadBool(object, "light", out.light, error) && ReadBool(object, "largeIconIsAppIcon", out.largeIconIsAppIcon, error);
    if (!ok)
        return false;
    // The check must precede the cast: 2.5 would silently become 2, and converting a double too
    // large for an int is undefined.
    if (icon != std::floor(icon) || icon < NotificationIcon::Bell || icon > NotificationIcon::Star) {
        error = "\"smallIcon\" must be a whole number from 0 to 5";
        return false;
    }
    out.smallIcon = static_cast<int>(icon);
    return true;
}

}

std::string NotificationJson::Write(const std::vector<PendingNotification>& notifications)
{
    if (notifications.empty())
        return "[]\n";
    std::string out = "[\n";
    for (size_t i = 0; i < notifications.size(); ++i) {
        const PendingNotification& n = notifications[i];
        const Color& c = n.smallIconColor;
        // One entry goes on each line. A key renamed here must be renamed in ReadEntry too, or
        // older files lose that field or are refused.
        out += "  {\"title\": " + JsonQuote(n.title) + ", \"message\": " + JsonQuote(n.message) + ", \"due\": " + FormatDouble(n.due)
            + ", \"delaySeconds\": " + FormatDouble(n.delaySeconds) + ", \"smallIcon\": " + std::to_string(n.smallIcon)
            + ", \"smallIconColor\": [" + FormatFloat(c.r) + ", " + FormatFloat(c.g) + ", " + FormatFloat(c.b) + ", "
            + FormatFloat(c.a) + "], \"sound\": " + Bool(n.sound) + ", \"vibrate\": " + Bool(n.vibrate) + ", \"light\": "
            + Bool(n.light) + ", \"largeIconIsAppIcon\": " + Bool(n.largeIconIsAppIcon) + "}";
        // The last entry gets no comma, because the parser accepts none before the closing
        // bracket.
        out += i + 1 < notifications.size() ? ",\n" : "\n";
    }
    out += "]\n";
    return out;
}

std::optional<std::vector<PendingNotification>> NotificationJson::Read(std::string_view text, std::string& error)
{
    // The temporary parser can go at once, since the tree holds its own copies of the strings.
    std::optional<JsonValue> root = Parser(text).ParseDocument(error);
    if (!root)
        return std::nullopt;
    if (root->kind != JsonValue::Kind::Array) {
        error = "the document is not an array";
        return std::nullopt;
    }
    std::vector<PendingNotification> result;
    result.reserve(root->items.size());
    for (size_t i = 0; i < root->items.size(); ++i) {
        PendingNotification entry;
        // One bad entry discards the ones already read, so the caller gets the full list or
        // nothing.
        if (!ReadEntry(root->items[i], entry, error)) {
            // Entries are numbered from zero, so a third entry without a due time gives: entry 2:
            // "due" must be a number.
            error = "entry " + std::to_string(i) + ": " + error;
            return std::nullopt;
        }
        result.push_back(std::move(entry));
    }
    return result;
}
