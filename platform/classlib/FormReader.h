// Form streaming: builds a form's components from the parsed model, binding parts and handlers by
// name.
#pragma once

#include "platform/classlib/Component.h"
#include "platform/classlib/FormModel.h"

#include <string>
#include <typeinfo>
#include <vector>

/// Builds components from a TFormObject into a root component (the form):
/// each object is created by class name with the root as owner, given its parent, bound to the
/// root's published member of its name, and has its properties assigned in stored order; then
/// Loaded() runs on the root and every created component in creation order.
/// Anything unknown (class, property, handler, a member of another type) throws EFormError
/// naming the source, the line and the name.
class TFormReader {
public:
    /// published may be null: then no member is bound and no handler can be named.
    TFormReader(TComponent &root, const TPublishedTable *published, std::string source = "form");

    /// Reads the whole model into the root. The root object's class must be the published
    /// table's class (or the root's ClassName() without a table).
    void ReadRoot(const TFormObject &model);

    /// The event that an event property's value names, bound to the root. Throws EFormError when
    /// the value is not an identifier, names no published handler, or one of another signature.
    template <typename TEventType> TEventType Handler(const TFormValue &value) {
        const TPublishedTable::TMethodEntry &entry = FindHandler(value, typeid(TEventType));
        return std::any_cast<TEventType>(entry.Make(FRoot));
    }

    TComponent &Root() const { return FRoot; }
    const std::string &Source() const { return FSource; }
    /// The object being read; its line and name go into messages.
    const TFormObject *CurrentObject() const { return FCurrent; }

    [[noreturn]] void Fail(int line, const std::string &message) const;

    /// Assigns object's properties to component in stored order (TComponent::ReadState).
    void ReadProperties(TComponent &component, const TFormObject &object);
    /// Creates, binds and reads object's nested objects with component as their parent.
    void ReadChildren(TComponent &parent, const TFormObject &object);

private:
    const TPublishedTable::TMethodEntry &FindHandler(const TFormValue &value,
                                                     const std::type_info &eventType);

    TComponent &FRoot;
    const TPublishedTable *FPublished;
    std::string FSource;
    const TFormObject *FCurrent = nullptr;
    std::vector<TComponent *> FLoaded;
};

/// Parses text and reads it into root; the steps of TFormReader. Throws EFormError.
void ReadComponentFromText(TComponent &root, const TPublishedTable *published,
                           std::string_view text, const std::string &source);
