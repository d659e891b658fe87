#include "JObservable.h"

JObservable::JObservable() : changed(false) {}

JObservable::JObservable(const HashCode& identity) : JObject(identity), changed(false) {}

JObservable::~JObservable() = default;

void JObservable::addObserver(JObserver* o) {
    if (!o) return;
    if (observerList.isNull()) observerList = new JVector(5, 5);
    if (!observerList->contains(o)) observerList->addElement(o);
}

void JObservable::deleteObserver(JObserver* o) {
    if (observerList.isValid()) observerList->removeElement(o);
}

JEnumeration* JObservable::observers() {
    return observerList.isNull() ? nullptr : observerList->elements();
}

void JObservable::notifyObservers() {
    if (observerList.isNull() || !hasChanged()) return;
    // The size is read again at every step: observers added during an update run
    // in this same pass.
    for (int i = 0; observerList.isValid() && i < observerList->size(); ++i) {
        JObserver* o = dynamic_cast<JObserver*>(observerList->elementAtRef(i));
        if (o) o->update(this);
    }
    clearChanged();
}

void JObservable::deleteObservers() {
    if (observerList.isNull()) return;
    JPointer<JVector> v = observerList;   // keeps the list alive while its elements go
    observerList.release();
    v->removeAllElements();
}

int JObservable::countObservers() { return observerList.isNull() ? 0 : observerList->size(); }
