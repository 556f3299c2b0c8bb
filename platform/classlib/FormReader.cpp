// Form streaming: create by class name, bind by name, properties in stored order, then Loaded.
#include "platform/classlib/FormReader.h"

// Builds a live component tree from a parsed form model, with the caller's root as owner and
// starting point. ReadRoot checks the class, hands the model to the root's ReadState and finally
// calls Loaded on the components it collected. ReadProperties applies stored values in order,
// ReadChildren creates, names, binds and parents the nested objects, and FindHandler resolves
// event names. Failures surface as EFormError with a line of the description.
TFormReader::TFormReader(TComponent &root, const TPublishedTable *published, std::string source)
    : FRoot(root), FPublished(published), FSource(std::move(source)) {}

void TFormReader::Fail(int line, const std::string &message) const {
    throw EFormError(FSource, line, message);
}

void TFormReader::ReadRoot(const TFormObject &model) {
    // With a published table its class name is what the model must match; without one the root's
    // own ClassName() is used.
    const std::string_view expected =
        FPublished ? std::string_view(FPublished->ClassName()) : FRoot.ClassName();
    if (model.ClassName != expected)
        Fail(model.Line, "the form is of class '" + model.ClassName + "', expected '" +
                             std::string(expected) + "'");
    FLoaded.clear();
    FRoot.SetLoadingState(true);
    FLoaded.push_back(&FRoot);
    FRoot.SetName(model.Name);
    FCurrent = &model;
    FRoot.ReadState(*this, model);
    FCurrent = nullptr;
    // Loaded waits until the whole tree has been read, and runs in order of creation: the root
    // first, and a parent before its children.
    for (TComponent *component : FLoaded)
        component->Loaded();
    FLoaded.clear();
}

void TFormReader::ReadProperties(TComponent &component, const TFormObject &object) {
    component.SetReadingState(true);
    for (const TFormProperty &property : object.Properties) {
        bool known = false;
        try {
            known = component.SetProperty(property.Name, property.Value, *this);
        } catch (const EFormError &) {
            throw;
        } catch (const std::exception &error) {
            Fail(property.Line,
                 "setting " + property.Name + " of " + object.Name + ": " + error.what());
        }
        if (!known)
            Fail(property.Line, "unknown property '" + property.Name + "' of " + object.Name +
                                    ": " + object.ClassName);
    }
    component.SetReadingState(false);
}

void TFormReader::ReadChildren(TComponent &parent, const TFormObject &object) {
    for (const TFormObject &child : object.Children) {
        FCurrent = &child;
        const TComponentFactory factory = FindComponentClass(child.ClassName);
        if (!factory) Fail(child.Line, "unknown class '" + child.ClassName + "' of " + child.Name);
        // The name is looked up on the root, not the parent, so two parts in different containers
        // cannot share one.
        if (FRoot.FindComponent(child.Name))
            Fail(child.Line, "a component named '" + child.Name + "' already exists");
        TComponent *component = factory(&FRoot);
        component->SetLoadingState(true);
        // Recorded before its own children are read, which gives FLoaded its parent-first order.
        FLoaded.push_back(component);
        component->SetName(child.Name);
        if (FPublished) {
            // A part with no field of its name would leave the form's member null, unnoticed.
            const TPublishedTable::TFieldEntry *field = FPublished->FindField(child.Name);
            if (!field)
                Fail(child.Line, "the part '" + child.Name + "' matches no published field of " +
                                     FPublished->ClassName());
            if (!field->Bind(FRoot, component))
                Fail(child.Line, "the member " + child.Name + " of " + FPublished->ClassName() +
                                     " cannot hold a " + child.ClassName);
        }
        try {
            // The parent is set before ReadState, so the part's state is read with its place in
            // the tree already known.
            component->SetParentComponent(&parent);
        } catch (const EFormError &) {
            throw;
        } catch (const std::exception &error) {
            Fail(child.Line, child.Name + ": " + error.what());
        }
        component->ReadState(*this, child);
    }
}

// Without a published table no handler can be found, so a form that names one fails here. The
// result refers to the table's own entry.
const TPublishedTable::TMethodEntry &TFormReader::FindHandler(const TFormValue &value,
                                                              const std::type_info &eventType) {
    if (value.Kind() != TFormValueKind::Ident)
        Fail(value.Line(), std::string("an event takes a handler name, found ") +
                               TFormValue::KindName(value.Kind()));
    const std::string &name = value.AsIdent();
    const TPublishedTable::TMethodEntry *entry =
        FPublished ? FPublished->FindMethod(name) : nullptr;
    const std::string className =
        FPublished ? FPublished->ClassName() : std::string(FRoot.ClassName());
    if (!entry) Fail(value.Line(), "unknown handler '" + name + "' of " + className);
    // The types must be identical, which stops a handler from being attached to an event with
    // different parameters.
    if (entry->EventType != std::type_index(eventType))
        Fail(value.Line(), "the handler '" + name + "' of " + className +
                               " does not fit this event's parameters");
    return *entry;
}

void ReadComponentFromText(TComponent &root, const TPublishedTable *published,
                           std::string_view text, const std::string &source) {
    // The model must live through ReadRoot, since the reader keeps a pointer into it while
    // reading.
    const TFormObject model = ParseForm(text, source);
    TFormReader(root, published, source).ReadRoot(model);
}
