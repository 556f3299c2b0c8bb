// Components: name, owner, Tag, published properties set by name, Loaded; the class registry and
// the published table through which a form's parts and handlers are bound by name.
#pragma once

#include "platform/classlib/Events.h"

#include <any>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

class TFormReader;
class TFormValue;
struct TFormObject;
class TComponent;
template <typename Root> class TPropertyTable;
using TComponentProperties = TPropertyTable<TComponent>;

enum TComponentStateFlag : unsigned {
    csLoading = 1,    ///< between creation by the form reader and Loaded
    csReading = 2,    ///< while the reader assigns the component's properties
    csDestroying = 4, ///< while the component destroys what it owns
};

/// The base of every part of a form. Not a QObject: controls add their Qt widget by inheritance.
class TComponent : public TObject {
public:
    /// The owner (may be null) takes the component and deletes it with itself.
    explicit TComponent(TComponent *owner = nullptr);
    /// Deletes the owned components, last first, and leaves the owner's list.
    ~TComponent() override;
    TComponent(const TComponent &) = delete;
    TComponent &operator=(const TComponent &) = delete;

    const std::string &Name() const { return FName; }
    virtual void SetName(const std::string &name);
    TComponent *Owner() const { return FOwner; }
    int Tag() const { return FTag; }
    void SetTag(int tag) { FTag = tag; }

    /// The owned components in the order they were inserted.
    const std::vector<TComponent *> &Components() const { return FComponents; }
    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    /// The owned component of that name (letter case ignored, as names are identifiers); null if
    /// none.
    TComponent *FindComponent(std::string_view name) const;

    unsigned ComponentState() const { return FState; }
    bool IsLoading() const { return (FState & csLoading) != 0; }
    bool IsDestroying() const { return (FState & csDestroying) != 0; }

    /// Called on every component once the whole layout has been read. Clears the Loading flag.
    virtual void Loaded();

    /// The class's published properties (platform/classlib/Properties.h): each class's table
    /// holds its own rows and is chained to its base class's.
    virtual const TComponentProperties &Properties() const;
    /// Sets one stored property through the table. Returns false for a name the class does not
    /// publish. Dotted names arrive whole.
    bool SetProperty(std::string_view name, const TFormValue &value, TFormReader &reader);

    /// The class name as the form description spells it ("TLabel").
    virtual std::string_view ClassName() const { return "TComponent"; }

    /// Reads the component's stored properties and then its nested objects (the form reader calls
    /// this for the root and for every created component). A form overrides it to scale itself
    /// once everything is read.
    virtual void ReadState(TFormReader &reader, const TFormObject &object);

    /// The form reader gives each created component the component it is nested in.
    /// Controls take it as their parent; components without a window ignore it.
    virtual void SetParentComponent(TComponent *parent);

    /// Deletes the owned components now, last first. Classes that are also Qt widgets call this
    /// in their own destructor, so the owned parts go while the widget is still whole.
    void DestroyComponents();

    // The form reader's hooks.
    void SetLoadingState(bool loading);
    void SetReadingState(bool reading);

    /// The design position of a component without a window ("Left"/"Top" of a timer).
    int DesignLeft() const { return FDesignLeft; }
    int DesignTop() const { return FDesignTop; }

protected:
    void InsertComponent(TComponent *component);
    void RemoveComponent(TComponent *component);

private:
    std::string FName;
    TComponent *FOwner = nullptr;
    std::vector<TComponent *> FComponents;
    int FTag = 0;
    unsigned FState = 0;
    int FDesignLeft = 0;
    int FDesignTop = 0;
};

/// Creates a component of one class with its owner.
using TComponentFactory = std::function<TComponent *(TComponent *owner)>;

/// Registers a class under its name for the form reader. A later registration replaces an earlier
/// one.
void RegisterComponentClassFactory(std::string_view className, TComponentFactory factory);

template <typename T> void RegisterComponentClass(std::string_view className) {
    RegisterComponentClassFactory(className,
                                  [](TComponent *owner) -> TComponent * { return new T(owner); });
}

/// The registered factory for a class name; an empty function if none.
TComponentFactory FindComponentClass(std::string_view className);

/// Registers the class library's own classes (TLabel, TEdit, ...) in one table. Idempotent.
void RegisterStandardClasses();

/// What a form class publishes: its parts (member pointers bound to components by name) and its
/// handlers (methods bound to events by name). One static table per form class.
class TPublishedTable {
public:
    explicit TPublishedTable(std::string className) : FClassName(std::move(className)) {}

    /// Publishes a member that the part of that name is bound to while the layout loads.
    template <typename TRoot, typename TPart>
    TPublishedTable &Field(const std::string &name, TPart *TRoot::*member) {
        FFields.insert_or_assign(
            name, TFieldEntry{typeid(TPart).name(), [member](TComponent &root, TComponent *part) {
                                  auto *typed = dynamic_cast<TPart *>(part);
                                  if (part && !typed) return false;
                                  dynamic_cast<TRoot &>(root).*member = typed;
                                  return true;
                              }});
        return *this;
    }

    /// Publishes a handler method; an event property naming it gets the method bound to the root.
    template <typename TRoot, typename... Args>
    TPublishedTable &Method(const std::string &name, void (TRoot::*method)(Args...)) {
        FMethods.insert_or_assign(
            name,
            TMethodEntry{typeid(TEvent<Args...>), [method](TComponent &root) {
                             return std::any(TEvent<Args...>(&dynamic_cast<TRoot &>(root), method));
                         }});
        return *this;
    }

    /// The same for a handler that answers with a value (an event TEvent<R(Args...)>).
    template <typename TRoot, typename R, typename... Args>
    requires(!std::is_void_v<R>) TPublishedTable &Method(const std::string &name,
                                                         R (TRoot::*method)(Args...)) {
        FMethods.insert_or_assign(
            name, TMethodEntry{typeid(TEvent<R(Args...)>), [method](TComponent &root) {
                                   return std::any(
                                       TEvent<R(Args...)>(&dynamic_cast<TRoot &>(root), method));
                               }});
        return *this;
    }

    const std::string &ClassName() const { return FClassName; }

    struct TFieldEntry {
        const char *TypeName;
        /// Assigns part to the member (null resets it); false when the part has another class.
        std::function<bool(TComponent &root, TComponent *part)> Bind;
    };
    struct TMethodEntry {
        std::type_index EventType;
        std::function<std::any(TComponent &root)> Make;
    };

    const TFieldEntry *FindField(std::string_view name) const;
    const TMethodEntry *FindMethod(std::string_view name) const;
    const std::map<std::string, TFieldEntry, std::less<>> &Fields() const { return FFields; }

private:
    std::string FClassName;
    std::map<std::string, TFieldEntry, std::less<>> FFields;
    std::map<std::string, TMethodEntry, std::less<>> FMethods;
};
