#pragma once
// A yes/no question a widget asks on every idle: a button shows its answer as its state, a
// display refreshes its text while it answers yes. Owned by the widget that holds it.

class OTCondition {
public:
    virtual ~OTCondition() = default;
    virtual bool isTrue() = 0;
};
