// Published properties as tables: one row a property (its stored name and its setter), each
// class's table chained to its base class's, walked by the form reader in stored order.
#pragma once

#include "platform/classlib/Component.h"
#include "platform/classlib/FormModel.h"
#include "platform/classlib/FormReader.h"

#include <QString>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

/// The layout error for a stored value: names the value's source, its line and message.
[[noreturn]] void FailFormValue(const TFormValue &value, const std::string &message);

/// One identifier of an enumeration as a stored layout spells it.
template <typename E> struct TIdentName {
    std::string_view Name;
    E Value;
};

template <typename E> using TIdentNames = std::span<const TIdentName<std::type_identity_t<E>>>;

template <typename E> std::optional<E> FindIdent(TIdentNames<E> names, std::string_view ident) {
    for (const TIdentName<E> &name : names)
        if (ident == name.Name) return name.Value;
    return std::nullopt;
}

/// The value an identifier names, found by find (returning an optional); otherwise the layout
/// error "unknown <what> '<identifier>'".
template <typename Find>
auto IdentFromForm(const TFormValue &value, Find find, std::string_view what) {
    const std::string &ident = value.AsIdent();
    const auto found = find(std::string_view(ident));
    if (!found) FailFormValue(value, "unknown " + std::string(what) + " '" + ident + "'");
    return *found;
}

template <typename E>
E IdentFromForm(const TFormValue &value, TIdentNames<E> names, std::string_view what) {
    return IdentFromForm(
        value, [names](std::string_view ident) { return FindIdent<E>(names, ident); }, what);
}

/// Calls add with each item of a stored set, in stored order; an unknown name is the layout error
/// "unknown <what> '<name>'".
template <typename Find, typename Add>
void ReadSetFromForm(const TFormValue &value, Find find, std::string_view what, Add add) {
    for (const std::string &item : value.AsSet()) {
        const auto found = find(std::string_view(item));
        if (!found) FailFormValue(value, "unknown " + std::string(what) + " '" + item + "'");
        add(*found);
    }
}

/// A set of bits (an integer or flags type that takes |=) from a stored set.
template <typename S, typename E>
S SetFromForm(const TFormValue &value, TIdentNames<E> names, std::string_view what) {
    S set{};
    ReadSetFromForm(
        value, [names](std::string_view item) { return FindIdent<E>(names, item); }, what,
        [&set](E bit) { set |= bit; });
    return set;
}

namespace PropertiesDetail {
template <typename> struct IsEvent : std::false_type {};
template <typename... Args> struct IsEvent<TEvent<Args...>> : std::true_type {};
template <typename> inline constexpr bool AlwaysFalse = false;
} // namespace PropertiesDetail

/// A stored value as a setter's parameter: a number, a truth value, a text or an event (bound to
/// the handler it names).
template <typename V> V FromFormValue(const TFormValue &value, TFormReader &reader) {
    if constexpr (std::is_same_v<V, int>)
        return value.AsInt();
    else if constexpr (std::is_same_v<V, unsigned>)
        return static_cast<unsigned>(value.AsInt());
    else if constexpr (std::is_same_v<V, bool>)
        return value.AsBool();
    else if constexpr (std::is_same_v<V, std::string>)
        return value.AsString();
    else if constexpr (std::is_same_v<V, QString>)
        return QString::fromStdString(value.AsString());
    else if constexpr (PropertiesDetail::IsEvent<V>::value)
        return reader.Handler<V>(value);
    else
        static_assert(PropertiesDetail::AlwaysFalse<V>, "no stored form for this type");
}

/// One row of a table. A prefix row ("Font.") takes every name that starts with it and hands the
/// rest of the name on.
template <typename Root> struct TPropertyRow {
    std::string Name;
    bool Prefix = false;
    std::function<bool(Root &, std::string_view rest, const TFormValue &, TFormReader &)> Set;
    /// Whether a layout written from the object would hold the property (it is away from its
    /// default); an event is stored when it is assigned. Empty: never asked.
    std::function<bool(const Root &)> Stored = {};

    TPropertyRow StoredWhen(std::function<bool(const Root &)> stored) && {
        Stored = std::move(stored);
        return std::move(*this);
    }
};

/// A class's published properties, chained to its base class's table.
template <typename Root> class TPropertyTable {
public:
    TPropertyTable(const TPropertyTable *base, std::vector<TPropertyRow<Root>> rows)
        : FBase(base), FRows(std::move(rows)) {}

    /// Sets the property name on self through the nearest class's row that holds it. False for a
    /// name that no class of the chain publishes.
    bool Set(Root &self, std::string_view name, const TFormValue &value,
             TFormReader &reader) const {
        for (const TPropertyTable *table = this; table; table = table->FBase)
            for (const TPropertyRow<Root> &row : table->FRows)
                if (row.Prefix ? name.starts_with(row.Name) : name == row.Name)
                    return row.Set(self, name.substr(row.Prefix ? row.Name.size() : 0), value,
                                   reader);
        return false;
    }

    /// The names of this class's own properties (not its base's) that self would store, in the
    /// table's order.
    std::vector<std::string> StoredNames(const Root &self) const {
        std::vector<std::string> names;
        for (const TPropertyRow<Root> &row : FRows)
            if (row.Stored && row.Stored(self)) names.push_back(row.Name);
        return names;
    }

    /// Whether some class of the chain publishes name (prefix rows answer for all they take).
    bool Publishes(std::string_view name) const {
        for (const TPropertyTable *table = this; table; table = table->FBase)
            for (const TPropertyRow<Root> &row : table->FRows)
                if (row.Prefix ? name.starts_with(row.Name) : name == row.Name) return true;
        return false;
    }

private:
    const TPropertyTable *FBase;
    std::vector<TPropertyRow<Root>> FRows;
};

using TComponentProperties = TPropertyTable<TComponent>;

/// The rows of class T's table. Its setters are member functions of T (or of a base), its fields
/// members, or a function of (T &, value, reader) for anything else.
template <typename T> struct TPublish {
    using Root = std::conditional_t<std::is_base_of_v<TComponent, T>, TComponent, T>;
    using Row = TPropertyRow<Root>;
    using Setter = std::function<void(T &, const TFormValue &, TFormReader &)>;

    static Row Of(std::string_view name, Setter set) {
        return {std::string(name), false,
                [set = std::move(set)](Root &self, std::string_view, const TFormValue &value,
                                       TFormReader &reader) {
                    set(static_cast<T &>(self), value, reader);
                    return true;
                }};
    }

    /// A setter taking the value as a number, a truth value, a text or an event.
    template <typename C, typename V>
    requires std::is_base_of_v<C, T>
    static Row Of(std::string_view name, void (C::*setter)(V)) {
        return Of(name, [setter](T &self, const TFormValue &value, TFormReader &reader) {
            (self.*setter)(FromFormValue<std::remove_cvref_t<V>>(value, reader));
        });
    }

    /// A setter taking one identifier of an enumeration.
    template <typename C, typename E>
    requires std::is_base_of_v<C, T>
    static Row Of(std::string_view name, void (C::*setter)(E), TIdentNames<E> names,
                  std::string_view what) {
        return Of(name, [setter, names, what](T &self, const TFormValue &value, TFormReader &) {
            (self.*setter)(IdentFromForm<E>(value, names, what));
        });
    }

    /// A field assigned the value as it stands (events included).
    template <typename C, typename V>
    requires(std::is_base_of_v<C, T> && !std::is_function_v<V>) static Row
        Of(std::string_view name, V C::*field) {
        Row row = Of(name, [field](T &self, const TFormValue &value, TFormReader &reader) {
            self.*field = FromFormValue<V>(value, reader);
        });
        if constexpr (PropertiesDetail::IsEvent<V>::value)
            row.Stored = [field](const Root &self) {
                return (static_cast<const T &>(self).*field).Assigned();
            };
        return row;
    }

    /// A property the layout may hold that takes no effect here; its value is still checked.
    template <typename V> static Row Ignored(std::string_view name) {
        return Of(name, [](T &, const TFormValue &value, TFormReader &reader) {
            (void)FromFormValue<V>(value, reader);
        });
    }

    /// Every name that starts with prefix, handed on without it.
    static Row
    Nested(std::string_view prefix,
           std::function<bool(T &, std::string_view, const TFormValue &, TFormReader &)> set) {
        return {std::string(prefix), true,
                [set = std::move(set)](Root &self, std::string_view rest, const TFormValue &value,
                                       TFormReader &reader) {
                    return set(static_cast<T &>(self), rest, value, reader);
                }};
    }
};
