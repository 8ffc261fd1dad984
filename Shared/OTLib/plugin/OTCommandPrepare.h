#pragma once
// Hook the undo manager calls for every new command on the object that owns it.

class OTCommandBase;

class OTCommandPrepare {
public:
    virtual ~OTCommandPrepare() = default;
    virtual void prepareCommand(OTCommandBase* command) {}
};
