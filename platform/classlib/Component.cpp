// Components, the class registry and the published tables.
#include "platform/classlib/Component.h"

#include "platform/classlib/FormModel.h"
#include "platform/classlib/FormReader.h"
#include "platform/classlib/Properties.h"

#include <algorithm>
#include <cctype>

namespace {

// Keeps the ownership tree of components and the name lookups through which a stored form becomes
// objects. A component joins its owner's list in its constructor and leaves it in its destructor,
// and an owner that dies deletes its parts from the last to the first. ReadState hands a component
// to the form reader, and SetProperty resolves a stored name in the table that the virtual
// Properties returns. Apart from the tree, one process-wide table maps class names to factories;
// it is case-sensitive, while FindComponent ignores case.
bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::map<std::string, TComponentFactory, std::less<>> &ClassTable() {
    // Built on first use, so a registration that runs during static initialisation finds it ready.
    static std::map<std::string, TComponentFactory, std::less<>> table;
    return table;
}

} // namespace

TComponent::TComponent(TComponent *owner) {
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
    DestroyComponents();
    // FOwner is already null when the owner itself is deleting this part, so its list is not
    // searched again.
    if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::DestroyComponents() {
    FState |= csDestroying;
    // Deleting a part may delete others with it (a widget takes its children); each one leaves
    // this list in its destructor, so take the last one still present every time.
    while (!FComponents.empty()) {
        TComponent *last = FComponents.back();
        FComponents.pop_back();
        last->FOwner = nullptr;
        delete last;
    }
}

void TComponent::SetName(const std::string &name) {
    FName = name;
}

TComponent *TComponent::FindComponent(std::string_view name) const {
    // Unnamed components have an empty name too, so without this test an empty search would return
    // the first of them.
    if (name.empty()) return nullptr;
    for (TComponent *component : FComponents)
        if (SameText(component->Name(), name)) return component;
    return nullptr;
}

void TComponent::Loaded() {
    FState &= ~csLoading;
}

const TComponentProperties &TComponent::Properties() const {
    using P = TPublish<TComponent>;
    // The null base ends the chain that derived classes' tables continue.
    static const TComponentProperties table(nullptr, {P::Of("Tag", &TComponent::SetTag),
                                                      // Components without a window store where the
                                                      // designer showed them; it has no effect.
                                                      P::Of("Left", &TComponent::FDesignLeft),
                                                      P::Of("Top", &TComponent::FDesignTop)});
    return table;
}

bool TComponent::SetProperty(std::string_view name, const TFormValue &value, TFormReader &reader) {
    return Properties().Set(*this, name, value, reader);
}

void TComponent::SetParentComponent(TComponent *) {}

void TComponent::ReadState(TFormReader &reader, const TFormObject &object) {
    // Own properties come before the nested objects, so children are read into a component that is
    // already set up.
    reader.ReadProperties(*this, object);
    reader.ReadChildren(*this, object);
}

void TComponent::SetLoadingState(bool loading) {
    FState = loading ? (FState | csLoading) : (FState & ~csLoading);
}

void TComponent::SetReadingState(bool reading) {
    FState = reading ? (FState | csReading) : (FState & ~csReading);
}

void TComponent::InsertComponent(TComponent *component) {
    // A component has one owner at a time. Inserting it again under the same owner moves it to the
    // end of the list, which makes it the first to be deleted.
    if (component->FOwner) component->FOwner->RemoveComponent(component);
    FComponents.push_back(component);
    component->FOwner = this;
}

void TComponent::RemoveComponent(TComponent *component) {
    const auto it = std::find(FComponents.begin(), FComponents.end(), component);
    if (it != FComponents.end()) FComponents.erase(it);
    component->FOwner = nullptr;
}

void RegisterComponentClassFactory(std::string_view className, TComponentFactory factory) {
    auto &table = ClassTable();
    const auto it = table.find(className);
    if (it != table.end())
        it->second = std::move(factory);
    else
        table.emplace(std::string(className), std::move(factory));
}

TComponentFactory FindComponentClass(std::string_view className) {
    auto &table = ClassTable();
    const auto it = table.find(className);
    // An unknown class gives an empty function, so test the result before calling it.
    return it == table.end() ? TComponentFactory() : it->second;
}

const TPublishedTable::TFieldEntry *TPublishedTable::FindField(std::string_view name) const {
    const auto it = FFields.find(name);
    return it == FFields.end() ? nullptr : &it->second;
}

const TPublishedTable::TMethodEntry *TPublishedTable::FindMethod(std::string_view name) const {
    const auto it = FMethods.find(name);
    return it == FMethods.end() ? nullptr : &it->second;
}
