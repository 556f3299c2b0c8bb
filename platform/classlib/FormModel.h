// The text form description parsed into a plain model: objects, their properties in stored order,
// values.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

/// A form description that cannot be read or cannot be built. what() names the source and the line.
class EFormError : public std::runtime_error {
public:
    EFormError(std::string_view source, int line, const std::string &message);
    int Line() const { return FLine; }
    /// The message without the source and line prefix.
    const std::string &Reason() const { return FReason; }

private:
    int FLine;
    std::string FReason;
};

class TFormValue;

enum class TFormValueKind { Integer, String, Ident, Set, Binary, List };

/// One property value as stored: integer, string (UTF-8), identifier, set, binary block or item
/// list.
class TFormValue {
public:
    struct TIdent {
        std::string Name;
    };
    struct TSet {
        std::vector<std::string> Items;
    };
    struct TList {
        std::vector<TFormValue> Items;
    };

    TFormValue() = default;
    static TFormValue Integer(std::int64_t v, int line = 0);
    static TFormValue String(std::string utf8, int line = 0);
    static TFormValue Ident(std::string name, int line = 0);
    static TFormValue Set(std::vector<std::string> items, int line = 0);
    static TFormValue Binary(std::vector<std::uint8_t> bytes, int line = 0);
    static TFormValue List(std::vector<TFormValue> items, int line = 0);

    TFormValueKind Kind() const { return static_cast<TFormValueKind>(FValue.index()); }
    int Line() const { return FLine; }
    /// The source the value came from, for error messages.
    std::string_view Source() const { return FSource; }
    void SetOrigin(std::string source, int line) {
        FSource = std::move(source);
        FLine = line;
    }

    // Each accessor throws EFormError naming the line when the value is of another kind.
    std::int64_t AsInt64() const;
    int AsInt() const;                   ///< also checks the range of int
    const std::string &AsString() const; ///< UTF-8
    const std::string &AsIdent() const;
    bool AsBool() const; ///< the identifiers True / False
    const std::vector<std::string> &AsSet() const;
    const std::vector<std::uint8_t> &AsBinary() const;
    const std::vector<TFormValue> &AsList() const;

    /// A short description for messages: "integer", "string", ...
    static const char *KindName(TFormValueKind kind);

private:
    [[noreturn]] void WrongKind(TFormValueKind wanted) const;

    std::variant<std::int64_t, std::string, TIdent, TSet, std::vector<std::uint8_t>, TList> FValue;
    int FLine = 0;
    std::string FSource;
};

struct TFormProperty {
    std::string Name; ///< may be dotted: "Font.Height"
    TFormValue Value;
    int Line = 0;
};

struct TFormObject {
    std::string Name;
    std::string ClassName;
    int Line = 0;
    std::vector<TFormProperty> Properties; ///< in stored order
    std::vector<TFormObject> Children;     ///< in stored order, which is the order of creation
};

/// Parses one form description (`object Name: TClass` ... `end`). source names the text in
/// messages. Throws EFormError with the line of the first problem.
TFormObject ParseForm(std::string_view text, std::string_view source = "form");
