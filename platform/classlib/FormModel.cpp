// The form description parser: text to TFormObject, with the line of every object, property and
// value.
#include "platform/classlib/FormModel.h"
#include "platform/text/Utf8.h"

#include <cctype>
#include <charconv>
#include <limits>

namespace {

// Turns form description text into a tree of TFormObject values and reports problems by source and
// line. ParseForm runs a recursive-descent TParser, which pulls tokens from a TLexer with one
// token of lookahead; the first error throws EFormError and ends the parse. Parsed values carry
// their source and line, so the typed accessors, called later when the model is used, can report a
// wrong kind at the place it was written. Class and property names are not checked here, only
// their syntax.
std::string Prefix(std::string_view source, int line) {
    std::string text(source);
    if (line > 0) text += " line " + std::to_string(line);
    return text + ": ";
}

enum class TTokenKind { End, Ident, Integer, String, Symbol, Binary };

// Kind decides which of the other fields holds the content; Line is where the token starts. A
// default-constructed token is the End token.
struct TToken {
    TTokenKind Kind = TTokenKind::End;
    std::string Text; ///< identifier, string contents (UTF-8) or the symbol
    std::int64_t Integer = 0;
    std::vector<std::uint8_t> Bytes;
    int Line = 0;
};

bool IsIdentStart(char c) {
    // The cast matters because char may be signed, and isalpha is undefined for negative values
    // such as the bytes of non-ASCII UTF-8.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits the text into tokens on demand. It keeps views, not copies, so the text and the source
// name must outlive it.
class TLexer {
public:
    TLexer(std::string_view text, std::string_view source) : FText(text), FSource(source) {
        // A UTF-8 byte order mark is allowed and skipped.
        if (FText.substr(0, 3) == "\xEF\xBB\xBF") FPos = 3;
    }

    [[noreturn]] void Fail(int line, const std::string &message) const {
        throw EFormError(FSource, line, message);
    }

    // The reference points at the single lookahead slot, so its content is good only until the
    // next call of Next().
    const TToken &Peek() {
        if (!FHasPeek) {
            FPeek = Lex();
            FHasPeek = true;
        }
        return FPeek;
    }

    TToken Next() {
        Peek();
        FHasPeek = false;
        // The slot is left moved-from, which is harmless because the cleared flag makes the next
        // Peek() refill it.
        return std::move(FPeek);
    }

    std::string_view Source() const { return FSource; }

private:
    void SkipBlanks() {
        while (FPos < FText.size()) {
            const char c = FText[FPos];
            if (c == '\n') {
                ++FLine;
                ++FPos;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++FPos;
            } else if (c == '/' && FPos + 1 < FText.size() && FText[FPos + 1] == '/') {
                // Stops in front of the newline so that the branch above counts it; otherwise the
                // lines after a comment would be numbered too low.
                while (FPos < FText.size() && FText[FPos] != '\n')
                    ++FPos;
            } else {
                break;
            }
        }
    }

    TToken Lex() {
        SkipBlanks();
        TToken token;
        token.Line = FLine;
        // At the end of the text this returns an End token, and does so again on further calls, so
        // the parser can look there repeatedly.
        if (FPos >= FText.size()) return token;
        const char c = FText[FPos];
        if (IsIdentStart(c)) {
            // Dotted names ("Font.Height") are one token.
            const std::size_t start = FPos;
            // A dot belongs to the name only when an identifier start follows. In "Font.Height" it
            // is taken; in "Font." the token is "Font" and the dot then fails as an unexpected
            // character.
            while (FPos < FText.size() &&
                   (IsIdentChar(FText[FPos]) || (FText[FPos] == '.' && FPos + 1 < FText.size() &&
                                                 IsIdentStart(FText[FPos + 1]))))
                ++FPos;
            token.Kind = TTokenKind::Ident;
            token.Text = std::string(FText.substr(start, FPos - start));
            return token;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '$')
            return LexInteger(token);
        if (c == '\'' || c == '#') return LexString(token);
        if (c == '{') return LexBinary(token);
        if (std::string_view("=:[],()+").find(c) != std::string_view::npos) {
            ++FPos;
            token.Kind = TTokenKind::Symbol;
            token.Text = std::string(1, c);
            return token;
        }
        Fail(FLine, std::string("unexpected character '") + c + "'");
    }

    // Reads an optional minus, then an optional '$' for hexadecimal: "$FF" gives 255 and "-$10"
    // gives -16.
    TToken LexInteger(TToken &token) {
        bool negative = false;
        if (FText[FPos] == '-') {
            negative = true;
            ++FPos;
        }
        int base = 10;
        if (FPos < FText.size() && FText[FPos] == '$') {
            base = 16;
            ++FPos;
        }
        const std::size_t start = FPos;
        // Hex digits are collected in decimal numbers too, so "12AB" is taken whole. from_chars
        // then stops at 'A', end falls short, and the number is reported as malformed instead of
        // splitting into 12 and AB.
        while (FPos < FText.size() && std::isxdigit(static_cast<unsigned char>(FText[FPos])))
            ++FPos;
        const std::string_view digits = FText.substr(start, FPos - start);
        std::uint64_t value = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
        // Also catches a lone '-' or '$', a value too large for 64 unsigned bits, and a letter or
        // underscore stuck to the digits, as in "12x".
        if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
            (FPos < FText.size() && IsIdentChar(FText[FPos])))
            Fail(token.Line, "malformed number");
        // The magnitude is limited before the sign is applied, so neither the cast nor the
        // negation can overflow.
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            Fail(token.Line, "number out of range");
        token.Kind = TTokenKind::Integer;
        token.Integer =
            negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
        return token;
    }

    // 'text' with '' for a quote, #nnn for a character by its code point; pieces may follow each
    // other directly ('a'#13'b'), '+' joins strings on separate lines (done by the parser).
    TToken LexString(TToken &token) {
        token.Kind = TTokenKind::String;
        // Each turn reads one quoted piece or one character code, and the token ends at the first
        // character that starts neither. A blank between pieces therefore ends the string.
        while (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#')) {
            if (FText[FPos] == '#') {
                ++FPos;
                const std::size_t start = FPos;
                while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos])))
                    ++FPos;
                std::uint32_t cp = 0;
                const auto [end, error] =
                    std::from_chars(FText.data() + start, FText.data() + FPos, cp);
                // Rejects a '#' without digits, values beyond the last Unicode code point, and
                // surrogates, which have no valid UTF-8 form. An accepted #8364 is appended as
                // three bytes.
                if (start == FPos || error != std::errc() || cp > 0x10FFFF ||
                    (cp >= 0xD800 && cp <= 0xDFFF))
                    Fail(FLine, "malformed character code after '#'");
                AppendUtf8(token.Text, cp);
                continue;
            }
            ++FPos;
            for (;;) {
                // A string may not cross a line end, so no newline is consumed here and FLine
                // needs no update.
                if (FPos >= FText.size() || FText[FPos] == '\n')
                    Fail(token.Line, "unterminated string");
                if (FText[FPos] == '\'') {
                    // One character of lookahead tells a doubled quote from the closing one:
                    // 'it''s' yields it's, and '''' yields a single quote.
                    if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
                        token.Text += '\'';
                        FPos += 2;
                        continue;
                    }
                    ++FPos;
                    break;
                }
                token.Text += FText[FPos++];
            }
        }
        return token;
    }

    // Pairs hex digits into bytes, high digit first: {0A 1F} gives 10 and 31. The pending high
    // digit survives blanks and newlines, so a byte may even be split across two lines.
    TToken LexBinary(TToken &token) {
        token.Kind = TTokenKind::Binary;
        ++FPos;
        int high = -1;
        for (;;) {
            if (FPos >= FText.size()) Fail(token.Line, "unterminated binary block");
            const char c = FText[FPos++];
            if (c == '}') break;
            if (c == '\n') {
                // SkipBlanks does not run inside the block, so newlines have to be counted here to
                // keep later line numbers right.
                ++FLine;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r') continue;
            const int digit = HexDigit(c);
            if (digit < 0)
                Fail(FLine, std::string("non-hex character '") + c + "' in binary block");
            if (high < 0) {
                high = digit;
            } else {
                token.Bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
                high = -1;
            }
        }
        if (high >= 0) Fail(FLine, "odd number of hex digits in binary block");
        return token;
    }

    std::string_view FText;
    std::string_view FSource;
    std::size_t FPos = 0;
    int FLine = 1;
    TToken FPeek;
    bool FHasPeek = false;
};

// Each parse method consumes exactly its own construct and leaves the token after it unread, which
// lets the methods call each other recursively.
class TParser {
public:
    TParser(std::string_view text, std::string_view source) : FLex(text, source) {}

    // The text must hold exactly one outermost object; blanks and comments may follow it, but no
    // further token.
    TFormObject ParseRoot() {
        TFormObject root = ParseObject();
        const TToken &rest = FLex.Peek();
        if (rest.Kind != TTokenKind::End) FLex.Fail(rest.Line, "text after the final 'end'");
        return root;
    }

private:
    static std::string Describe(const TToken &token) {
        switch (token.Kind) {
        case TTokenKind::End:
            return "the end of the text";
        case TTokenKind::Ident:
            return "'" + token.Text + "'";
        case TTokenKind::Integer:
            return "a number";
        case TTokenKind::String:
            return "a string";
        case TTokenKind::Binary:
            return "a binary block";
        case TTokenKind::Symbol:
            return "'" + token.Text + "'";
        }
        return "?";
    }

    [[noreturn]] void Expected(const char *what, const TToken &got) {
        FLex.Fail(got.Line, std::string("expected ") + what + ", found " + Describe(got));
    }

    // Keywords are ordinary identifiers compared with exact case, so "End" inside an object is
    // read as a property name and then fails for lack of '='.
    bool IsKeyword(const TToken &token, std::string_view word) {
        return token.Kind == TTokenKind::Ident && token.Text == word;
    }

    void ExpectSymbol(char symbol, const char *what) {
        TToken token = FLex.Next();
        if (token.Kind != TTokenKind::Symbol || token.Text[0] != symbol) Expected(what, token);
    }

    // Dotted names are refused here, which covers object names, class names and set elements;
    // property names take another path and may be dotted.
    std::string ExpectIdent(const char *what) {
        TToken token = FLex.Next();
        if (token.Kind != TTokenKind::Ident || token.Text.find('.') != std::string::npos)
            Expected(what, token);
        return token.Text;
    }

    TFormObject ParseObject() {
        TToken head = FLex.Next();
        if (!IsKeyword(head, "object")) Expected("'object'", head);
        TFormObject object;
        object.Line = head.Line;
        object.Name = ExpectIdent("an object name");
        ExpectSymbol(':', "':' after the object name");
        object.ClassName = ExpectIdent("a class name");
        for (;;) {
            const TToken &token = FLex.Peek();
            if (IsKeyword(token, "end")) {
                FLex.Next();
                return object;
            }
            if (IsKeyword(token, "object")) {
                // Nested objects and properties may be mixed in the text, but they go to separate
                // lists, so their order relative to each other is not kept.
                object.Children.push_back(ParseObject());
                continue;
            }
            // The end of the text lands here as well, so a missing 'end' is reported as an
            // unexpected token.
            if (token.Kind != TTokenKind::Ident) Expected("a property, 'object' or 'end'", token);
            TFormProperty property;
            // The line is copied before Next(), because token refers to the lexer's lookahead
            // slot, which Next() empties.
            property.Line = token.Line;
            property.Name = FLex.Next().Text;
            ExpectSymbol('=', "'=' after the property name");
            property.Value = ParseValue();
            object.Properties.push_back(std::move(property));
        }
    }

    TFormValue ParseValue() {
        TToken token = FLex.Next();
        const int line = token.Line;
        TFormValue value;
        switch (token.Kind) {
        case TTokenKind::Integer:
            value = TFormValue::Integer(token.Integer, line);
            break;
        case TTokenKind::Ident:
            value = TFormValue::Ident(token.Text, line);
            break;
        case TTokenKind::Binary:
            value = TFormValue::Binary(std::move(token.Bytes), line);
            break;
        case TTokenKind::String: {
            std::string text = std::move(token.Text);
            // 'ab' + 'cd' becomes abcd, with the line of the first piece kept for the whole value.
            // A '+' must be followed by another string.
            while (FLex.Peek().Kind == TTokenKind::Symbol && FLex.Peek().Text == "+") {
                FLex.Next();
                TToken more = FLex.Next();
                if (more.Kind != TTokenKind::String) Expected("a string after '+'", more);
                text += more.Text;
            }
            value = TFormValue::String(std::move(text), line);
            break;
        }
        case TTokenKind::Symbol:
            if (token.Text == "[") {
                value = TFormValue::Set(ParseSetItems(), line);
                break;
            }
            if (token.Text == "(") {
                std::vector<TFormValue> items;
                // Items are separated by blanks, not commas: (1 2 3) gives three integers. They
                // may be of any kind, including further lists.
                while (!(FLex.Peek().Kind == TTokenKind::Symbol && FLex.Peek().Text == ")")) {
                    // Reports the line of the opening parenthesis, which is more helpful than the
                    // end of the text.
                    if (FLex.Peek().Kind == TTokenKind::End)
                        FLex.Fail(line, "unterminated item list");
                    items.push_back(ParseValue());
                }
                FLex.Next();
                value = TFormValue::List(std::move(items), line);
                break;
            }
            Expected("a value", token);
        case TTokenKind::End:
            Expected("a value", token);
        }
        // List items received their own origin in the nested calls, so an error about an item
        // names that item's line.
        value.SetOrigin(std::string(FLex.Source()), line);
        return value;
    }

    // The opening bracket has already been consumed. An empty [] is accepted, but a comma must be
    // followed by another element, so [a,] fails.
    std::vector<std::string> ParseSetItems() {
        std::vector<std::string> items;
        if (FLex.Peek().Kind == TTokenKind::Symbol && FLex.Peek().Text == "]") {
            FLex.Next();
            return items;
        }
        for (;;) {
            items.push_back(ExpectIdent("a set element"));
            TToken token = FLex.Next();
            if (token.Kind == TTokenKind::Symbol && token.Text == "]") return items;
            if (token.Kind != TTokenKind::Symbol || token.Text != ",")
                Expected("',' or ']'", token);
        }
    }

    TLexer FLex;
};

} // namespace

EFormError::EFormError(std::string_view source, int line, const std::string &message)
    : std::runtime_error(Prefix(source, line) + message), FLine(line), FReason(message) {}

// Assigning to FValue selects the variant alternative, and Kind() is its index cast to the enum.
// The alternatives and TFormValueKind must therefore stay in the same order.
TFormValue TFormValue::Integer(std::int64_t v, int line) {
    TFormValue value;
    value.FValue = v;
    value.FLine = line;
    return value;
}
TFormValue TFormValue::String(std::string utf8, int line) {
    TFormValue value;
    value.FValue = std::move(utf8);
    value.FLine = line;
    return value;
}
TFormValue TFormValue::Ident(std::string name, int line) {
    TFormValue value;
    // The wrapper type keeps an identifier apart from a string in the variant, so True and 'True'
    // remain different values.
    value.FValue = TIdent{std::move(name)};
    value.FLine = line;
    return value;
}
TFormValue TFormValue::Set(std::vector<std::string> items, int line) {
    TFormValue value;
    value.FValue = TSet{std::move(items)};
    value.FLine = line;
    return value;
}
TFormValue TFormValue::Binary(std::vector<std::uint8_t> bytes, int line) {
    TFormValue value;
    value.FValue = std::move(bytes);
    value.FLine = line;
    return value;
}
TFormValue TFormValue::List(std::vector<TFormValue> items, int line) {
    TFormValue value;
    value.FValue = TList{std::move(items)};
    value.FLine = line;
    return value;
}

const char *TFormValue::KindName(TFormValueKind kind) {
    switch (kind) {
    case TFormValueKind::Integer:
        return "an integer";
    case TFormValueKind::String:
        return "a string";
    case TFormValueKind::Ident:
        return "an identifier";
    case TFormValueKind::Set:
        return "a set";
    case TFormValueKind::Binary:
        return "a binary block";
    case TFormValueKind::List:
        return "an item list";
    }
    return "?";
}

void TFormValue::WrongKind(TFormValueKind wanted) const {
    // FSource is empty for a value built by a factory without SetOrigin; the message then falls
    // back to "form".
    throw EFormError(FSource.empty() ? "form" : FSource, FLine,
                     std::string("expected ") + KindName(wanted) + ", found " + KindName(Kind()));
}

std::int64_t TFormValue::AsInt64() const {
    if (const auto *v = std::get_if<std::int64_t>(&FValue)) return *v;
    WrongKind(TFormValueKind::Integer);
}

int TFormValue::AsInt() const {
    const std::int64_t v = AsInt64();
    // 3000000000 passes AsInt64 but exceeds a 32-bit int and throws here instead of being cut off
    // by the cast.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw EFormError(FSource.empty() ? "form" : FSource, FLine, "integer out of range");
    return static_cast<int>(v);
}

const std::string &TFormValue::AsString() const {
    if (const auto *v = std::get_if<std::string>(&FValue)) return *v;
    WrongKind(TFormValueKind::String);
}

const std::string &TFormValue::AsIdent() const {
    if (const auto *v = std::get_if<TIdent>(&FValue)) return v->Name;
    WrongKind(TFormValueKind::Ident);
}

bool TFormValue::AsBool() const {
    // A quoted 'True' or the number 1 already fails here as the wrong kind; the names below are
    // matched with exact case.
    const std::string &name = AsIdent();
    if (name == "True") return true;
    if (name == "False") return false;
    throw EFormError(FSource.empty() ? "form" : FSource, FLine,
                     "expected True or False, found '" + name + "'");
}

// The reference points into this value, so it must not be used after the value is destroyed or
// reassigned.
const std::vector<std::string> &TFormValue::AsSet() const {
    if (const auto *v = std::get_if<TSet>(&FValue)) return v->Items;
    WrongKind(TFormValueKind::Set);
}

const std::vector<std::uint8_t> &TFormValue::AsBinary() const {
    if (const auto *v = std::get_if<std::vector<std::uint8_t>>(&FValue)) return *v;
    WrongKind(TFormValueKind::Binary);
}

const std::vector<TFormValue> &TFormValue::AsList() const {
    if (const auto *v = std::get_if<TList>(&FValue)) return v->Items;
    WrongKind(TFormValueKind::List);
}

// The returned model owns copies of its strings, so text and source need not outlive this call.
TFormObject ParseForm(std::string_view text, std::string_view source) {
    return TParser(text, source).ParseRoot();
}
