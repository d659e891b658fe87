// Observer pair: an observable keeps a counted list of observers and calls them
// in registration order when it has changed.
#pragma once
#include "JObject.h"
#include "JVector.h"

class JObservable;

class JObserver : public virtual JObject {
public:
    virtual void update(JObservable* source) = 0;
};

class JObservable : public virtual JObject {
public:
    JObservable();
    explicit JObservable(const HashCode& identity);
    ~JObservable() override;

    virtual void addObserver(JObserver* o);
    virtual void deleteObserver(JObserver* o);
    virtual JEnumeration* observers();   // new count; null without observers
    virtual void notifyObservers();
    virtual void deleteObservers();
    virtual void setChanged() { changed = true; }
    virtual void clearChanged() { changed = false; }
    virtual bool hasChanged() { return changed; }
    virtual int countObservers();

private:
    bool changed;
    JPointer<JVector> observerList;
};
