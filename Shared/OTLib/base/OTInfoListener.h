#pragma once
// Base of objects that want to hear from an OTInformManager: the listener enters itself with
// its manager for its whole life.

class OTInfoListener;

// Keeps the listeners that register with it.
class OTInformManager
{
public:
    virtual ~OTInformManager() = default;
    virtual void registerListener(OTInfoListener* listener) = 0;
    virtual void unregisterListener(OTInfoListener* listener) = 0;
};

class OTInfoListener
{
public:
    // Registers with the manager (a null manager is allowed: nothing is registered).
    explicit OTInfoListener(OTInformManager* manager);
    OTInfoListener(const OTInfoListener&) = delete;
    OTInfoListener& operator=(const OTInfoListener&) = delete;
    virtual ~OTInfoListener() = 0;

    OTInformManager* getInformManager() const { return informManager; }

private:
    OTInformManager* informManager;
};
